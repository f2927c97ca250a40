# JUCE 7.0.5's VST3 wrapper maps the host's channel buffers into a juce::AudioBuffer at every block,
# and on the way copies the channel mapping of every input bus by value. The mapping holds a
# std::vector, so each block costs one heap allocation and release per input bus on the audio
# thread: time, and a possible wait on the allocator's lock. At configure time we derive a copy of
# the header that holds this code into the build folder, with the copy made a const reference (the
# loop only reads it), and put that folder first on the include path of the VST3 modules. The
# wrapper includes the header as <juce_audio_processors/format_types/juce_VST3Common.h>, so it
# compiles against the copy; nothing else in the plug-ins includes it, and JUCE's own files stay
# untouched.
#
# Result: unspiller_use_patched_vst3_wrapper(<target>) for each VST3 module.

set(_vst3_common_relative "juce_audio_processors/format_types/juce_VST3Common.h")
set(_vst3_common_source "${JUCE_MODULES_DIR}/${_vst3_common_relative}")
set(UNSPILLER_VST3_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce-vst3-patched")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vst3_common_source}")

file(READ "${_vst3_common_source}" _vst3_common_text)

# The line must be there exactly once, so that another JUCE version stops the configure step here
# instead of building an unpatched or wrongly patched wrapper.
set(_vst3_copying_line "const auto mapping = map[busIndex];")
set(_vst3_reading_line "const auto& mapping = map[busIndex];")
string(REPLACE "${_vst3_copying_line}" "" _vst3_without "${_vst3_common_text}")
string(LENGTH "${_vst3_common_text}" _vst3_length_with)
string(LENGTH "${_vst3_without}" _vst3_length_without)
string(LENGTH "${_vst3_copying_line}" _vst3_line_length)
math(EXPR _vst3_occurrences "(${_vst3_length_with} - ${_vst3_length_without}) / ${_vst3_line_length}")
if(NOT _vst3_occurrences EQUAL 1)
    message(FATAL_ERROR "${_vst3_common_source} changed (the per-block copy of the input bus mapping "
                        "was found ${_vst3_occurrences} times, expected once): "
                        "update cmake/Vst3WrapperPatch.cmake")
endif()
string(REPLACE "${_vst3_copying_line}" "${_vst3_reading_line}" _vst3_common_text "${_vst3_common_text}")

# Written only when it changes, so that a new configure run does not rebuild every VST3 module.
set(_vst3_patched_file "${UNSPILLER_VST3_PATCHED_DIR}/${_vst3_common_relative}")
file(WRITE "${_vst3_patched_file}.new" "${_vst3_common_text}")
configure_file("${_vst3_patched_file}.new" "${_vst3_patched_file}" COPYONLY)
file(REMOVE "${_vst3_patched_file}.new")

function(unspiller_use_patched_vst3_wrapper target)
    target_include_directories(${target} BEFORE PRIVATE "${UNSPILLER_VST3_PATCHED_DIR}")
endfunction()
