# The VST 2.4 interface that JUCE's VST wrapper (and, for the tests, JUCE's VST host) compile
# against. Debian's fst-dev declares the interface from clean-room work; the values it could not
# identify it numbers 100000 + its own line number (bit flags: 0). Built as they stand, the plug-ins
# would never see a host's bypass or tail-size request and would announce a new latency with a
# number no host knows. At configure time we therefore derive a copy of fst.h into the build folder
# with each such value replaced by the number of the published VST 2.4 binary interface, and two
# record layouts completed. The folder pluginterfaces/vst2.x/ beside this file forwards JUCE's
# includes to that copy and adds our own vstfxstore.h.
#
# Result: INTERFACE target unspiller_vst2_interface (the include folders), and the function
# unspiller_add_vst2_entry_layer (end of this file) that builds a VST 2.4 module's entry points.

find_path(UNSPILLER_FST_INCLUDE_DIR pluginterfaces/fst/fst.h
    DOC "Folder holding pluginterfaces/fst/fst.h (Debian package fst-dev)")
if(NOT UNSPILLER_FST_INCLUDE_DIR)
    message(FATAL_ERROR "pluginterfaces/fst/fst.h not found: install Debian's fst-dev")
endif()

set(_vst2_source "${UNSPILLER_FST_INCLUDE_DIR}/pluginterfaces/fst/fst.h")
set(UNSPILLER_VST2_GENERATED_DIR "${CMAKE_BINARY_DIR}/vst2-interface")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vst2_source}")

# Published values, as "<fst macro kind>|<name>|<value>". Sources: the opcode, speaker, time-info
# and pin-flag tables of the VST 2.4 interface as public code and documentation list them, for
# example the vst2-sys crate's documentation on docs.rs (host and effect opcodes) and OpenMPT's
# OpCodes.h (the effect opcodes in numeric order).
set(_vst2_published_values
    # host opcodes (plug-in -> host)
    "HOST_OPCODE|Idle|3"
    "HOST_OPCODE|PinConnected|4"
    "HOST_OPCODE|SetTime|9"
    "HOST_OPCODE|GetNumAutomatableParameters|11"
    "HOST_OPCODE|GetParameterQuantization|12"
    "HOST_OPCODE|IOChanged|13"
    "HOST_OPCODE|NeedIdle|14"
    "HOST_OPCODE|GetInputLatency|18"
    "HOST_OPCODE|GetOutputLatency|19"
    "HOST_OPCODE|GetPreviousPlug|20"
    "HOST_OPCODE|GetNextPlug|21"
    "HOST_OPCODE|WillReplaceOrAccumulate|22"
    "HOST_OPCODE|GetAutomationState|24"
    "HOST_OPCODE|OfflineStart|25"
    "HOST_OPCODE|OfflineRead|26"
    "HOST_OPCODE|OfflineWrite|27"
    "HOST_OPCODE|OfflineGetCurrentPass|28"
    "HOST_OPCODE|OfflineGetCurrentMetaPass|29"
    "HOST_OPCODE|SetOutputSampleRate|30"
    "HOST_OPCODE|GetOutputSpeakerArrangement|31"
    "HOST_OPCODE|VendorSpecific|35"
    "HOST_OPCODE|SetIcon|36"
    "HOST_OPCODE|GetLanguage|38"
    "HOST_OPCODE|OpenWindow|39"
    "HOST_OPCODE|CloseWindow|40"
    "HOST_OPCODE|GetDirectory|41"
    "HOST_OPCODE|UpdateDisplay|42"
    "HOST_OPCODE|OpenFileSelector|45"
    "HOST_OPCODE|CloseFileSelector|46"
    "HOST_OPCODE|EditFile|47"
    "HOST_OPCODE|GetChunkFile|48"
    "HOST_OPCODE|GetInputSpeakerArrangement|49"
    # effect opcodes (host -> plug-in)
    "EFFECT_OPCODE|EditDraw|16"
    "EFFECT_OPCODE|EditMouse|17"
    "EFFECT_OPCODE|EditTop|20"
    "EFFECT_OPCODE|EditSleep|21"
    "EFFECT_OPCODE|ConnectInput|31"
    "EFFECT_OPCODE|ConnectOutput|32"
    "EFFECT_OPCODE|SetBypass|44"
    "EFFECT_OPCODE|GetTailSize|52"
    "EFFECT_OPCODE|Idle|53"
    "EFFECT_OPCODE|KeysRequired|57"
    "EFFECT_OPCODE|BeginSetProgram|67"
    "EFFECT_OPCODE|EndSetProgram|68"
    "EFFECT_OPCODE|GetNumMidiInputChannels|78"
    "EFFECT_OPCODE|GetNumMidiOutputChannels|79"
    # speaker arrangements
    "SPEAKER|ArrStereoSurround|2"
    "SPEAKER|ArrStereoCenter|3"
    "SPEAKER|ArrStereoSide|4"
    "SPEAKER|ArrStereoCLfe|5"
    "SPEAKER|Arr30Cine|6"
    "SPEAKER|Arr30Music|7"
    "SPEAKER|Arr31Cine|8"
    "SPEAKER|Arr31Music|9"
    "SPEAKER|Arr40Cine|10"
    "SPEAKER|Arr40Music|11"
    "SPEAKER|Arr41Cine|12"
    "SPEAKER|Arr41Music|13"
    "SPEAKER|Arr50|14"
    "SPEAKER|Arr51|15"
    "SPEAKER|Arr60Cine|16"
    "SPEAKER|Arr60Music|17"
    "SPEAKER|Arr61Cine|18"
    "SPEAKER|Arr61Music|19"
    "SPEAKER|Arr70Cine|20"
    "SPEAKER|Arr70Music|21"
    "SPEAKER|Arr71Cine|22"
    "SPEAKER|Arr71Music|23"
    "SPEAKER|Arr80Cine|24"
    "SPEAKER|Arr80Music|25"
    "SPEAKER|Arr81Cine|26"
    "SPEAKER|Arr81Music|27"
    # speakers
    "SPEAKER|C|3"
    "SPEAKER|Lfe|4"
    "SPEAKER|Ls|5"
    "SPEAKER|Rs|6"
    "SPEAKER|Lc|7"
    "SPEAKER|Rc|8"
    "SPEAKER|S|9"
    "SPEAKER|Sl|10"
    "SPEAKER|Sr|11"
    "SPEAKER|Tm|12"
    "SPEAKER|Tfl|13"
    "SPEAKER|Tfc|14"
    "SPEAKER|Tfr|15"
    "SPEAKER|Trl|16"
    "SPEAKER|Trc|17"
    "SPEAKER|Trr|18"
    "SPEAKER|Lfe2|19"
    "SPEAKER|Undefined|0x7fffffff"
    # time-info flags and pin-property flags (bit numbers)
    "FLAG|AutomationWriting|6"
    "FLAG|AutomationReading|7"
    "FLAG|PinIsActive|0"
    "FLAG|PinIsStereo|1"
    "FLAG|PinUseSpeaker|2"
    # a state, not a flag: audioMasterGetAutomationState's answer for "no automation"
    "FLAG_VALUE|AutomationUnsupported|0"
    # plain constants
    "CONSTANT|Smpte24fps|0"
    "CONSTANT|Smpte25fps|1"
    "CONSTANT|Smpte2997fps|2"
    "CONSTANT|Smpte30fps|3"
    "CONSTANT|Smpte2997dfps|4"
    "CONSTANT|Smpte30dfps|5"
    "CONSTANT|SmpteFilm16mm|6"
    "CONSTANT|SmpteFilm35mm|7"
    "CONSTANT|Smpte239fps|10"
    "CONSTANT|Smpte249fps|11"
    "CONSTANT|Smpte599fps|12"
    "CONSTANT|Smpte60fps|13"
    "CONSTANT|ProcessLevelUser|1"
    "CONSTANT|LangEnglish|1")

file(READ "${_vst2_source}" _vst2_text)

foreach(_entry IN LISTS _vst2_published_values)
    string(REPLACE "|" ";" _fields "${_entry}")
    list(GET _fields 0 _kind)
    list(GET _fields 1 _name)
    list(GET _fields 2 _value)
    set(_known "FST_${_kind}(${_name}, ${_value})")
    if(_kind STREQUAL "FLAG")
        set(_unknown "FST_FLAG_UNKNOWN(${_name})")
    elseif(_kind STREQUAL "FLAG_VALUE")
        set(_unknown "FST_FLAG_UNKNOWN(${_name})")
        set(_known "FST_CONSTANT(${_name}, ${_value})")
    else()
        set(_unknown "FST_${_kind}_UNKNOWN(${_name})")
    endif()
    string(FIND "${_vst2_text}" "${_unknown}" _at)
    if(_at EQUAL -1)
        # A newer fst-dev knows this one already (or spells it differently): nothing to correct.
        continue()
    endif()
    string(REPLACE "${_unknown}" "${_known}" _vst2_text "${_vst2_text}")
endforeach()

# Record layouts, replaced as whole lines so that a changed fst.h stops the configure step instead
# of silently keeping a wrong layout.
function(_unspiller_vst2_replace_line text_var old new what)
    string(FIND "${${text_var}}" "${old}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "fst.h changed: cannot correct ${what}; update cmake/vst2/Vst2Interface.cmake")
    endif()
    string(REPLACE "${old}" "${new}" _result "${${text_var}}")
    set(${text_var} "${_result}" PARENT_SCOPE)
endfunction()

# VstTimeInfo: after the time signature come the SMPTE offset and frame rate, then the samples to
# the next clock and the flags (88 bytes in all). fst.h has two unnamed fields there and the SMPTE
# pair after the flags, beyond the end of the record a host hands over.
_unspiller_vst2_replace_line(_vst2_text
    "  int FST_UNKNOWN(currentBar), FST_UNKNOWN(magic); /* we just made these fields up, as their values seem to be neither flags nor smtp* */"
    "  int smpteOffset;\n  int smpteFrameRate;"
    "the SMPTE fields of VstTimeInfo")
_unspiller_vst2_replace_line(_vst2_text
    "  FST_UNKNOWN(int) smpteFrameRate; /* int32 // ? */\n  FST_UNKNOWN(int) smpteOffset; /* int32 // ? */\n"
    ""
    "the SMPTE fields of VstTimeInfo")
# VstPinProperties ends with 48 reserved bytes; JUCE's wrapper writes one byte past the short label.
_unspiller_vst2_replace_line(_vst2_text
    "  char shortLabel[8];\n"
    "  char shortLabel[8];\n  char future[48];\n"
    "the size of VstPinProperties")
# VstSpeakerArrangement holds eight speaker records; hosts and JUCE's wrapper allocate and copy it at
# that size, so an open array here makes them write past the end of their copies.
_unspiller_vst2_replace_line(_vst2_text
    "  t_fstSpeakerProperties speakers[];\n"
    "  t_fstSpeakerProperties speakers[8];\n"
    "the size of VstSpeakerArrangement")
# The buffers a plug-in hands the host for its name and vendor hold 64 characters.
_unspiller_vst2_replace_line(_vst2_text
    "FST_CONSTANT_EXPERIMENTAL(MaxProductStrLen, 128)"
    "FST_CONSTANT(MaxProductStrLen, 64)"
    "kVstMaxProductStrLen")
_unspiller_vst2_replace_line(_vst2_text
    "FST_CONSTANT_EXPERIMENTAL(MaxVendorStrLen, 128)"
    "FST_CONSTANT(MaxVendorStrLen, 64)"
    "kVstMaxVendorStrLen")

# fst.h's reminders to its own authors ("# warning document origin of ...") would print on every
# compile of a wrapper.
string(REGEX REPLACE "\n# *warning ([^\n]*)" "\n/* \\1 */" _vst2_text "${_vst2_text}")

# Whatever is still made up is reported here; the deliverables tests fail if JUCE uses any of it.
string(REGEX MATCHALL
    "\n[^#\n]*FST_(HOST_OPCODE|EFFECT_OPCODE|EFFECT_CATEGORY|SPEAKER|CONSTANT|FLAG|ENUM)_UNKNOWN\\([A-Za-z0-9_]+\\)"
    _vst2_still_unknown "${_vst2_text}")
if(_vst2_still_unknown)
    string(REGEX REPLACE "[\n ]+" " " _vst2_still_unknown "${_vst2_still_unknown}")
    message(WARNING "VST 2.4 values still unidentified in fst.h: ${_vst2_still_unknown}")
endif()

set(_vst2_header "/* Generated at configure time from ${_vst2_source}\n"
                 " * by cmake/vst2/Vst2Interface.cmake: the values fst-dev could not identify are\n"
                 " * replaced by those of the published VST 2.4 binary interface. Do not edit. */\n")
string(JOIN "" _vst2_text ${_vst2_header} "${_vst2_text}")
file(WRITE "${UNSPILLER_VST2_GENERATED_DIR}/vst2_interface.h.new" "${_vst2_text}")
configure_file("${UNSPILLER_VST2_GENERATED_DIR}/vst2_interface.h.new"
               "${UNSPILLER_VST2_GENERATED_DIR}/vst2_interface.h" COPYONLY)

add_library(unspiller_vst2_interface INTERFACE)
target_include_directories(unspiller_vst2_interface INTERFACE
    "${CMAKE_CURRENT_LIST_DIR}"
    "${UNSPILLER_VST2_GENERATED_DIR}")

unset(_vst2_source)
unset(_vst2_text)
unset(_vst2_header)

# --------------------------------------------------------------------------------------------------
# The VST 2.4 entry layer (Vst2EntryLayer.cpp): the plug-ins' entry points VSTPluginMain and main
# are ours and lead to JUCE's VST wrapper, whose own two are renamed in its compiled object
# (JuceVSTPluginMain, JuceVSTMain) so that JUCE's sources stay as they are. Only our two are
# exported (Vst2Exports.map).
#
# unspiller_add_vst2_entry_layer(<module> <wrapper source> <targets the wrapper compiles with>...)

function(unspiller_add_vst2_entry_layer module wrapper_source)
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "objcopy (binutils) is needed to build the VST 2.4 plug-ins")
    endif()
    set(wrapper "${module}_JuceWrapper")
    add_library(${wrapper} OBJECT "${wrapper_source}")
    target_link_libraries(${wrapper} PRIVATE ${ARGN} unspiller_vst2_interface)
    set_target_properties(${wrapper} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden)

    set(renamed "${CMAKE_CURRENT_BINARY_DIR}/vst2-entry/${module}/juce_VST_wrapper.o")
    add_custom_command(OUTPUT "${renamed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/vst2-entry/${module}"
        COMMAND "${CMAKE_OBJCOPY}"
                --redefine-sym VSTPluginMain=JuceVSTPluginMain
                --redefine-sym main=JuceVSTMain
                "$<TARGET_OBJECTS:${wrapper}>" "${renamed}"
        DEPENDS ${wrapper} "$<TARGET_OBJECTS:${wrapper}>"
        COMMENT "Renaming the entry points of JUCE's VST wrapper for ${module}"
        VERBATIM)
    set_source_files_properties("${renamed}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

    set(exports "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst2Exports.map")
    target_sources(${module} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst2EntryLayer.cpp" "${renamed}")
    target_link_libraries(${module} PRIVATE unspiller_vst2_interface)
    target_link_options(${module} PRIVATE "-Wl,--version-script=${exports}")
    set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS "${exports}")
endfunction()
