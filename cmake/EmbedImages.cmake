# The editor's pictures, compiled in: each PNG of resources/ becomes a byte array in a source unit
# generated for its owning class, with the class's static members <stem>_png and <stem>_pngSize.
# A film strip, named <stem>:<columns>x<rows>/<frames per piece>, is cut into pieces of neighbouring
# frames of a row, one PNG each, and becomes the EmbeddedFilm member <stem>_film, so that the
# editor decodes only the pieces it shows.
# The owners' headers (editor/<Owner>.h) declare the members. A changed PNG regenerates its unit.

set(UNSPILLER_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")

# Owner class, then the stems of its pictures (a film's with its grid of frames).
set(unspiller_image_owners
    PluginEditor_Skeuomorphic AldercottKnob GateLight Button2Way EnableButton Button4Way
    AboutButton AldercottUnspillerAdvCtrls AboutAldercottUnspiller)
set(unspiller_images_PluginEditor_Skeuomorphic unspiller_background)
# Pieces of 5 frames: about as small as the whole films (neighbouring frames are alike), and a
# frame shown costs the decoding of 5.
set(unspiller_images_AldercottKnob
    knob_1_all:10x20/5 knob_2_all:10x20/5 knob_3_all:10x20/5 knob_4_all:10x20/5 knob_5_all:10x20/5
    knob_6_all:10x20/5)
set(unspiller_images_GateLight led_on_glow)
set(unspiller_images_Button2Way knee_hard knee_soft)
set(unspiller_images_EnableButton unspiller_on unspiller_off)
set(unspiller_images_Button4Way aud_out_ext_out aud_out_ext_in aud_in_ext_out aud_in_ext_in)
set(unspiller_images_AboutButton info_button_in info_button_out)
set(unspiller_images_AldercottUnspillerAdvCtrls info_window_plus_sign)
set(unspiller_images_AboutAldercottUnspiller advCtrl fenmoorAudioShield100x60 ac_icon)

# A small host tool writes the units: far quicker than hex conversion in CMake, and it cuts the
# films into frames with libpng.
find_package(PNG REQUIRED)
add_executable(unspiller_embed_png "${PROJECT_SOURCE_DIR}/tools/artwork/EmbedPng.cpp")
target_link_libraries(unspiller_embed_png PRIVATE PNG::PNG unspiller_warnings)

set(unspiller_images_dir "${CMAKE_BINARY_DIR}/generated/images")
file(MAKE_DIRECTORY "${unspiller_images_dir}")

set(unspiller_image_sources)
foreach(owner IN LISTS unspiller_image_owners)
    set(pngs)
    foreach(picture IN LISTS unspiller_images_${owner})
        string(REGEX REPLACE ":.*" "" stem "${picture}")
        list(APPEND pngs "${UNSPILLER_RESOURCES_DIR}/${stem}.png")
    endforeach()
    set(unit "${unspiller_images_dir}/${owner}_png.cpp")
    add_custom_command(
        OUTPUT "${unit}"
        COMMAND unspiller_embed_png "${unit}" ${owner} "${UNSPILLER_RESOURCES_DIR}"
                ${unspiller_images_${owner}}
        DEPENDS unspiller_embed_png ${pngs}
        COMMENT "Embedding the pictures of ${owner}"
        VERBATIM)
    list(APPEND unspiller_image_sources "${unit}")
endforeach()

add_library(unspiller_images STATIC ${unspiller_image_sources})
target_include_directories(unspiller_images PUBLIC "${PROJECT_SOURCE_DIR}/editor")
# The owners' headers include JUCE and the skin's header beside them.
target_link_libraries(unspiller_images PUBLIC unspiller_juce PRIVATE unspiller_warnings)
