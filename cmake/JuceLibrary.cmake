# JUCE's modules compiled once into a static library that the processor, the editor, every
# deliverable and every test link. The module targets are INTERFACE libraries whose sources compile
# into whatever links them, so they are linked privately here and their include paths and
# definitions are re-exported.

# Debian's JUCE leaves out its bundled image and compression libraries; the system's are linked.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)

function(unspiller_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_graphics
            juce::juce_gui_basics
            juce::juce_audio_basics
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags
            PNG::PNG
            JPEG::JPEG
            ZLIB::ZLIB)
    target_compile_definitions(${target}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_MODAL_LOOPS_PERMITTED=0
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            ${ARG_DEFINITIONS})
    target_include_directories(${target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden)
endfunction()

# What the plug-ins carry: no plug-in hosting.
unspiller_add_juce_library(unspiller_juce)
