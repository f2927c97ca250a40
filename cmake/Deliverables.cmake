# The deliverables: every plug-in the product ships, as one table, and the rules that turn a row
# into a plug-in target.
#
# JUCE's modules and all of the product's code are compiled once, into the static libraries
# unspiller_juce, unspiller_dsp, unspiller_processor and unspiller_editor. What sets one deliverable
# apart is only its configuration: the JucePlugin_* settings JUCE's format wrappers are compiled
# with, and the processor's GetDeliverableConfiguration() (name and channel pairs), generated here.
# So each configuration compiles three JUCE sources (the VST3 wrapper, the VST 2.4 wrapper and the
# wrapper utilities) and one generated file, and links the shared libraries into one module per
# format. The VST 2.4 module puts our entry layer in front of JUCE's wrapper (cmake/vst2); the VST3
# module compiles JUCE's wrapper against a corrected header (cmake/Vst3WrapperPatch.cmake).
#
# Options:
#   UNSPILLER_CONFIGURATION               build only this configuration (e.g. Unspiller_x64_Stereo)
#   UNSPILLER_INSTALL_ALL_CONFIGURATIONS  install all six Linux configurations, not only the x64 ones
#   UNSPILLER_INSTALL_PREFIX              empty: ~/.vst3 and ~/.vst; else <prefix>/lib/vst3 and
#                                         <prefix>/lib/vst (system-wide, e.g. /usr/local)
#
# For tests (set in the including scope, the top level):
#   UNSPILLER_CONFIGURATIONS   names of the configurations built
#   UNSPILLER_VST3_BUNDLES     their VST3 bundle folders, in the same order
#   UNSPILLER_VST2_LIBRARIES   their VST 2.4 shared objects, in the same order
#   unspiller_get_plugin_binary(<configuration> <VST3|VST2> <out-var>): the shared object to dlopen
#   unspiller_plugins          custom target that builds every plug-in

include("${CMAKE_CURRENT_LIST_DIR}/vst2/Vst2Interface.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/Vst3WrapperPatch.cmake")

# --------------------------------------------------------------------------------------------------
# Settings shared by every deliverable

set(UNSPILLER_MANUFACTURER "Aldercott Audio")
set(UNSPILLER_MANUFACTURER_CODE "Aldc")
set(UNSPILLER_DESCRIPTION "Aldercott Audio Unspiller")
set(UNSPILLER_VERSION "${PROJECT_VERSION}")           # 1.2.0
set(UNSPILLER_VST3_CATEGORY "Fx")
set(UNSPILLER_VST2_CATEGORY "kPlugCategEffect")
set(UNSPILLER_VST3_CAN_REPLACE_VST2 ON)

# --------------------------------------------------------------------------------------------------
# The deliverables table
#
#  deliverable                 | format | platform     | variant | channels (in/out) | name                 | code
set(UNSPILLER_DELIVERABLES
    "Unspiller_x64-AAX           | AAX    | Windows x64  | generic | 4/2               | Unspiller_x64        | QA6S"
    "Unspiller_x64_Mono-AAX      | AAX    | Windows x64  | Mono    | 1/1               | Unspiller_x64_Mono   | QS61"
    "Unspiller_Stereo-AAX        | AAX    | Windows x86  | Stereo  | 2/2               | Unspiller_Stereo     | QAS2"
    "Unspiller-AAX-mac           | AAX    | macOS x86_64 | generic | 4/2               | Unspiller            | QASB"
    "Unspiller_x64_Mono-VST3     | VST3   | Windows x64  | Mono    | 1/1               | Unspiller_x64_Mono   | QS61"
    "Unspiller_x64-VST3          | VST3   | Windows x64  | generic | 4/2               | Unspiller_x64        | QA6S"
    "Unspiller_x64_Stereo-VST3   | VST3   | Windows x64  | Stereo  | 2/2               | Unspiller_x64_Stereo | QS62"
    "Unspiller_Stereo-VST3       | VST3   | Windows x86  | Stereo  | 2/2               | Unspiller_Stereo     | QAS2"
    "Unspiller-VST3              | VST3   | Windows x86  | generic | 4/2               | Unspiller            | QASB"
    "Unspiller_Mono-VST3         | VST3   | Windows x86  | Mono    | 1/1               | Unspiller_Mono       | QAS1"
    "Unspiller_x64_Stereo-VST2   | VST2   | Windows x64  | Stereo  | 2/2               | Unspiller_x64_Stereo | QS62"
    "Unspiller_x64-VST2          | VST2   | Windows x64  | generic | 4/2               | Unspiller_x64        | QA6S"
    "Unspiller_x64_Mono-VST2     | VST2   | Windows x64  | Mono    | 1/1               | Unspiller_x64_Mono   | QS61"
    "Unspiller-VST2              | VST2   | Windows x86  | generic | 4/2               | Unspiller            | QASB"
    "Unspiller_Stereo-VST2       | VST2   | Windows x86  | Stereo  | 2/2               | Unspiller_Stereo     | QAS2"
    "Unspiller_Mono-VST2         | VST2   | Windows x86  | Mono    | 1/1               | Unspiller_Mono       | QAS1"
    "Unspiller-AU-i386           | AU     | macOS i386   | generic | 4/2, 2/2, 1/1     | Unspiller            | QASB"
    "Unspiller-AU-x86_64         | AU     | macOS x86_64 | generic | 4/2, 2/2, 1/1     | Unspiller            | QASB")

set(UNSPILLER_CONFIGURATION "" CACHE STRING
    "Build only this plug-in configuration (e.g. Unspiller_x64_Stereo); empty builds all")
option(UNSPILLER_INSTALL_ALL_CONFIGURATIONS
    "Install all plug-in configurations, not only the three x64-named ones" OFF)
set(UNSPILLER_INSTALL_PREFIX "" CACHE PATH
    "Empty: install into ~/.vst3 and ~/.vst; otherwise into <prefix>/lib/vst3 and <prefix>/lib/vst")
set(UNSPILLER_AAX_SDK_PATH "" CACHE PATH "AAX SDK folder; the AAX rows are skipped without it")

# Splits a row into <prefix>_DELIVERABLE, _FORMAT, _PLATFORM, _VARIANT, _CHANNELS, _NAME, _CODE.
function(_unspiller_parse_deliverable row prefix)
    string(REPLACE "|" ";" fields "${row}")
    set(keys DELIVERABLE FORMAT PLATFORM VARIANT CHANNELS NAME CODE)
    foreach(key IN LISTS keys)
        list(POP_FRONT fields value)
        string(STRIP "${value}" value)
        set(${prefix}_${key} "${value}" PARENT_SCOPE)
    endforeach()
endfunction()

# "4/2, 2/2" -> "{ 4, 2 }, { 2, 2 }" (C++ initialisers) and "{4,2},{2,2}" (JUCE's macro).
function(_unspiller_channel_pairs channels cxx_var macro_var)
    string(REPLACE "," ";" pairs "${channels}")
    set(cxx "")
    set(macro "")
    foreach(pair IN LISTS pairs)
        string(STRIP "${pair}" pair)
        if(NOT pair MATCHES "^([0-9]+)/([0-9]+)$")
            message(FATAL_ERROR "Deliverables table: bad channel pair '${pair}'")
        endif()
        list(APPEND cxx "{ ${CMAKE_MATCH_1}, ${CMAKE_MATCH_2} }")
        list(APPEND macro "{${CMAKE_MATCH_1},${CMAKE_MATCH_2}}")
    endforeach()
    string(JOIN ", " cxx ${cxx})
    string(JOIN "," macro ${macro})
    set(${cxx_var} "${cxx}" PARENT_SCOPE)
    set(${macro_var} "${macro}" PARENT_SCOPE)
endfunction()

# A four-character code as the integer literal JUCE expects ('Aldc' -> 0x416c6463).
function(_unspiller_four_cc code out_var)
    string(LENGTH "${code}" length)
    if(NOT length EQUAL 4)
        message(FATAL_ERROR "Four-character code expected, got '${code}'")
    endif()
    string(HEX "${code}" hex)
    set(${out_var} "0x${hex}" PARENT_SCOPE)
endfunction()

# "1.2.0" -> 0x10200, one byte each for major, minor and patch.
function(_unspiller_version_code version out_var)
    string(REPLACE "." ";" parts "${version}")
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    math(EXPR code "(${major} << 16) + (${minor} << 8) + ${patch}" OUTPUT_FORMAT HEXADECIMAL)
    set(${out_var} "${code}" PARENT_SCOPE)
endfunction()

# The VST 2.4 version number hosts show: the version code's bytes read as decimal digits,
# (byte 3 x 1000) + (byte 2 x 100) + (byte 1 x 10) + byte 0; 0x10200 gives 120.
function(_unspiller_vst2_version version out_var)
    string(REPLACE "." ";" parts "${version}")
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 patch)
    math(EXPR number "${major} * 100 + ${minor} * 10 + ${patch}")
    set(${out_var} "${number}" PARENT_SCOPE)
endfunction()

# --------------------------------------------------------------------------------------------------
# The configurations this platform builds: (name, code, channels) of every row of a format built
# here, checked for agreement between the rows that share a name.

set(_unspiller_linux_formats VST3 VST2)
set(UNSPILLER_CONFIGURATIONS "")
set(_unspiller_skipped "")

foreach(row IN LISTS UNSPILLER_DELIVERABLES)
    _unspiller_parse_deliverable("${row}" row)
    if(row_FORMAT IN_LIST _unspiller_linux_formats)
        set(config "${row_NAME}")
        if(config IN_LIST UNSPILLER_CONFIGURATIONS)
            if(NOT _unspiller_${config}_CODE STREQUAL row_CODE
               OR NOT _unspiller_${config}_CHANNELS STREQUAL row_CHANNELS)
                message(FATAL_ERROR "Deliverables table: rows named ${config} disagree")
            endif()
        else()
            list(APPEND UNSPILLER_CONFIGURATIONS "${config}")
            set(_unspiller_${config}_CODE "${row_CODE}")
            set(_unspiller_${config}_CHANNELS "${row_CHANNELS}")
            set(_unspiller_${config}_FORMATS "")
        endif()
        list(APPEND _unspiller_${config}_FORMATS "${row_FORMAT}")
        list(REMOVE_DUPLICATES _unspiller_${config}_FORMATS)
    else()
        # Audio Unit builds need macOS, AAX builds the AAX SDK and Windows or macOS.
        list(APPEND _unspiller_skipped "${row_DELIVERABLE}")
    endif()
endforeach()

if(UNSPILLER_AAX_SDK_PATH OR APPLE)
    message(WARNING "Audio Unit and AAX deliverables are not built by this tree (Linux only)")
endif()
string(JOIN ", " _unspiller_skipped_text ${_unspiller_skipped})
message(STATUS "Deliverables not built on this platform: ${_unspiller_skipped_text}")

if(UNSPILLER_CONFIGURATION)
    if(NOT UNSPILLER_CONFIGURATION IN_LIST UNSPILLER_CONFIGURATIONS)
        string(JOIN ", " _known ${UNSPILLER_CONFIGURATIONS})
        message(FATAL_ERROR "UNSPILLER_CONFIGURATION must be one of: ${_known}")
    endif()
    set(UNSPILLER_CONFIGURATIONS "${UNSPILLER_CONFIGURATION}")
endif()

# --------------------------------------------------------------------------------------------------
# The rules that turn a configuration into plug-in targets

set(UNSPILLER_PLUGINS_DIR "${CMAKE_BINARY_DIR}/plugins")
if(DEFINED JUCE_TARGET_ARCHITECTURE)
    set(_unspiller_vst3_arch "${JUCE_TARGET_ARCHITECTURE}")
else()
    set(_unspiller_vst3_arch "${CMAKE_SYSTEM_PROCESSOR}")
endif()

if(UNSPILLER_INSTALL_PREFIX)
    set(_unspiller_vst3_install_dir "${UNSPILLER_INSTALL_PREFIX}/lib/vst3")
    set(_unspiller_vst2_install_dir "${UNSPILLER_INSTALL_PREFIX}/lib/vst")
else()
    set(_unspiller_vst3_install_dir "$ENV{HOME}/.vst3")
    set(_unspiller_vst2_install_dir "$ENV{HOME}/.vst")
endif()

_unspiller_four_cc("${UNSPILLER_MANUFACTURER_CODE}" _unspiller_manufacturer_code)
_unspiller_version_code("${UNSPILLER_VERSION}" _unspiller_version_code)
_unspiller_vst2_version("${UNSPILLER_VERSION}" _unspiller_vst2_version)

# JUCE's plug-in formats; a wrapper is compiled with its own format's flag set and all others clear.
# The table's formats are named as the deliverables are (VST2); JUCE calls that one VST.
set(_unspiller_juce_formats AU AUv3 AAX Standalone Unity VST VST3 LV2)
function(_unspiller_format_flags target visibility)
    set(wanted ${ARGN})
    list(TRANSFORM wanted REPLACE "^VST2$" "VST")
    foreach(format IN LISTS _unspiller_juce_formats)
        if(format IN_LIST wanted)
            target_compile_definitions(${target} ${visibility} JucePlugin_Build_${format}=1)
        else()
            target_compile_definitions(${target} ${visibility} JucePlugin_Build_${format}=0)
        endif()
    endforeach()
endfunction()

# The product's code as a plug-in carries it: the processor and, once it exists, the editor, with
# the JUCE library. Also for test libraries that run the processor as a plug-in does.
function(unspiller_link_product target)
    if(TARGET unspiller_editor)
        # The processor creates the editor and the editor drives the processor: listing the
        # processor first puts it both before and after the editor on the link line.
        target_link_libraries(${target} PRIVATE unspiller_processor unspiller_editor)
    else()
        target_link_libraries(${target} PRIVATE unspiller_processor)
    endif()
    target_link_libraries(${target} PRIVATE unspiller_juce)
endfunction()

function(_unspiller_plugin_module target config kind)
    add_library(${target} MODULE)
    set(juce_wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_${kind}.cpp")
    if(kind STREQUAL "VST2")
        # JUCE's VST wrapper behind the entry layer of cmake/vst2.
        unspiller_add_vst2_entry_layer(${target} "${juce_wrapper}" ${config}_Settings)
        unspiller_link_product(${target}_JuceWrapper)
        _unspiller_format_flags(${target}_JuceWrapper PRIVATE VST2)
    else()
        target_sources(${target} PRIVATE "${juce_wrapper}")
        # Without the per-block allocation of JUCE's buffer mapping.
        unspiller_use_patched_vst3_wrapper(${target})
    endif()
    target_link_libraries(${target} PRIVATE
        ${config}_SharedCode ${config}_Settings unspiller_vst2_interface)
    unspiller_link_product(${target})
    # A missing symbol fails the link, not the host's scan; and nothing from the static libraries
    # is exported, so that two of our plug-ins in one host never bind to each other's code.
    target_link_options(${target} PRIVATE "-Wl,--no-undefined" "-Wl,--exclude-libs,ALL")
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${config}"
        SUFFIX ".so"
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden)
    add_dependencies(unspiller_plugins ${target})
endfunction()

function(unspiller_add_plugin_configuration config)
    set(code "${_unspiller_${config}_CODE}")
    set(formats "${_unspiller_${config}_FORMATS}")
    _unspiller_channel_pairs("${_unspiller_${config}_CHANNELS}" pairs_cxx pairs_macro)
    _unspiller_four_cc("${code}" code_literal)

    # The processor's view of the configuration, compiled into this configuration only.
    set(UNSPILLER_CONFIG_NAME "${config}")
    set(UNSPILLER_CONFIG_PAIRS "${pairs_cxx}")
    set(generated "${CMAKE_BINARY_DIR}/deliverables/${config}/DeliverableConfiguration.cpp")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/DeliverableConfiguration.cpp.in" "${generated}" @ONLY)

    # The wrappers' view: the settings of the JUCE plug-in project, as JUCE's CMake API would set them.
    add_library(${config}_Settings INTERFACE)
    target_compile_definitions(${config}_Settings INTERFACE
        JucePlugin_Name="${config}"
        JucePlugin_Desc="${UNSPILLER_DESCRIPTION}"
        JucePlugin_Manufacturer="${UNSPILLER_MANUFACTURER}"
        JucePlugin_ManufacturerWebsite="${UNSPILLER_MAKER_URL}"
        JucePlugin_ManufacturerEmail=""
        JucePlugin_ManufacturerCode=${_unspiller_manufacturer_code}
        JucePlugin_PluginCode=${code_literal}
        JucePlugin_IsSynth=0
        JucePlugin_WantsMidiInput=0
        JucePlugin_ProducesMidiOutput=0
        JucePlugin_IsMidiEffect=0
        JucePlugin_EditorRequiresKeyboardFocus=0
        JucePlugin_Version=${UNSPILLER_VERSION}
        JucePlugin_VersionString="${UNSPILLER_VERSION}"
        JucePlugin_VersionCode=${_unspiller_version_code}
        JucePlugin_VSTUniqueID=JucePlugin_PluginCode
        JucePlugin_VSTCategory=${UNSPILLER_VST2_CATEGORY}
        # AEffect::version: JUCE would put the version code (0x10200) there; hosts expect 120.
        JucePlugin_VSTChunkStructureVersion=${_unspiller_vst2_version}
        JucePlugin_Vst3Category="${UNSPILLER_VST3_CATEGORY}"
        JucePlugin_Enable_ARA=0
        "JucePlugin_PreferredChannelConfigurations=${pairs_macro}"
        JUCE_VST3_CAN_REPLACE_VST2=$<BOOL:${UNSPILLER_VST3_CAN_REPLACE_VST2}>)

    # The wrapper utilities serve both formats; compiled once per configuration.
    add_library(${config}_SharedCode OBJECT
        "${generated}"
        "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp")
    target_link_libraries(${config}_SharedCode PRIVATE
        ${config}_Settings unspiller_juce unspiller_processor)
    _unspiller_format_flags(${config}_SharedCode PRIVATE ${formats})
    set_target_properties(${config}_SharedCode PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden)

    set(install_wanted OFF)
    if(UNSPILLER_INSTALL_ALL_CONFIGURATIONS OR config MATCHES "_x64")
        set(install_wanted ON)
    endif()

    if(VST3 IN_LIST formats)
        set(target "${config}-VST3")
        set(bundle "${UNSPILLER_PLUGINS_DIR}/VST3/${config}.vst3")
        _unspiller_plugin_module(${target} ${config} VST3)
        _unspiller_format_flags(${target} PRIVATE VST3)
        # VST3 parameter IDs are the parameter indices 0 to 10 (JUCE's own Bypass follows as 11),
        # as a host replacing the VST 2.4 plug-in maps them; JUCE 7 would hash the index strings.
        # Sessions store these IDs: never change them.
        target_compile_definitions(${target} PRIVATE JUCE_FORCE_USE_LEGACY_PARAM_IDS=1)
        set_target_properties(${target} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/${_unspiller_vst3_arch}-linux")
        set_property(GLOBAL APPEND PROPERTY UNSPILLER_VST3_BUNDLES "${bundle}")
        set_property(GLOBAL PROPERTY UNSPILLER_${config}_VST3_BINARY
            "${bundle}/Contents/${_unspiller_vst3_arch}-linux/${config}.so")
        if(install_wanted)
            install(DIRECTORY "${bundle}" DESTINATION "${_unspiller_vst3_install_dir}"
                    USE_SOURCE_PERMISSIONS COMPONENT plugins)
        endif()
    endif()

    if(VST2 IN_LIST formats)
        set(target "${config}-VST2")
        _unspiller_plugin_module(${target} ${config} VST2)
        _unspiller_format_flags(${target} PRIVATE VST2)
        set_target_properties(${target} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY "${UNSPILLER_PLUGINS_DIR}/VST")
        set_property(GLOBAL APPEND PROPERTY UNSPILLER_VST2_LIBRARIES
            "${UNSPILLER_PLUGINS_DIR}/VST/${config}.so")
        set_property(GLOBAL PROPERTY UNSPILLER_${config}_VST2_BINARY
            "${UNSPILLER_PLUGINS_DIR}/VST/${config}.so")
        if(install_wanted)
            install(TARGETS ${target} LIBRARY DESTINATION "${_unspiller_vst2_install_dir}"
                    COMPONENT plugins)
        endif()
    endif()
endfunction()

function(unspiller_get_plugin_binary config format out_var)
    get_property(binary GLOBAL PROPERTY UNSPILLER_${config}_${format}_BINARY)
    if(NOT binary)
        message(FATAL_ERROR "No ${format} plug-in is built for configuration '${config}'")
    endif()
    set(${out_var} "${binary}" PARENT_SCOPE)
endfunction()

add_custom_target(unspiller_plugins)
if(TARGET unspiller_processor)
    foreach(config IN LISTS UNSPILLER_CONFIGURATIONS)
        unspiller_add_plugin_configuration(${config})
    endforeach()
else()
    message(STATUS "No processor target yet: the plug-ins are not built")
    set(UNSPILLER_CONFIGURATIONS "")
endif()
get_property(UNSPILLER_VST3_BUNDLES GLOBAL PROPERTY UNSPILLER_VST3_BUNDLES)
get_property(UNSPILLER_VST2_LIBRARIES GLOBAL PROPERTY UNSPILLER_VST2_LIBRARIES)

# --------------------------------------------------------------------------------------------------
# A second JUCE library for tests that host the built plug-ins through JUCE's own VST3 and VST 2.4
# hosting classes, compiled against the same corrected VST 2.4 interface.

if(UNSPILLER_BUILD_TESTS)
    unspiller_add_juce_library(unspiller_juce_hosting
        DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=1)
    target_link_libraries(unspiller_juce_hosting PRIVATE unspiller_vst2_interface)
endif()
