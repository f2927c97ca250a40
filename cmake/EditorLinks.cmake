# The info window's two web links and the version it shows, taken from the build settings
# UNSPILLER_MAKER_URL and UNSPILLER_DESIGN_FIRM_URL and written into a small generated header for
# the editor's sources (editor/EditorLinks.h.in).

set(UNSPILLER_EDITOR_LINKS_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/../editor/EditorLinks.h.in")

# "https://www.example.org/" -> "www.example.org": the links show the bare host name.
function(unspiller_bare_host url out)
    string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" host "${url}")
    string(REGEX REPLACE "/+$" "" host "${host}")
    if(host STREQUAL "")
        message(FATAL_ERROR "EditorLinks: '${url}' holds no host name")
    endif()
    set(${out} "${host}" PARENT_SCOPE)
endfunction()

# Writes the header and hands its folder to the editor library.
function(unspiller_write_editor_links)
    unspiller_bare_host("${UNSPILLER_MAKER_URL}" UNSPILLER_EDITOR_MAKER_HOST)
    unspiller_bare_host("${UNSPILLER_DESIGN_FIRM_URL}" UNSPILLER_EDITOR_DESIGN_FIRM_HOST)
    set(dir "${CMAKE_BINARY_DIR}/generated/editor")
    configure_file("${UNSPILLER_EDITOR_LINKS_TEMPLATE}" "${dir}/EditorLinks.h" @ONLY)
    target_include_directories(unspiller_editor PRIVATE "${dir}")
endfunction()

unspiller_write_editor_links()
