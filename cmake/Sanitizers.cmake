# A checking build instruments every target, JUCE included, so that a race or a bad read in the
# framework's part of a call shows up too.
if(UNSPILLER_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
elseif(UNSPILLER_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g -O1)
    add_link_options(-fsanitize=address,undefined)
    # JUCE's own leak detector, which otherwise runs only in debug builds; its report goes through
    # the assertion log, which the tests that check for it fail on.
    add_compile_definitions(JUCE_CHECK_MEMORY_LEAKS=1 JUCE_LOG_ASSERTIONS=1)
elseif(UNSPILLER_SANITIZER STREQUAL "fuzz")
    # libFuzzer's coverage hooks everywhere, AddressSanitizer and UBSan as in the address build;
    # the fuzz targets in fuzz/ link libFuzzer's main.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzing build needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g -O1)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT UNSPILLER_SANITIZER STREQUAL "")
    message(FATAL_ERROR "UNSPILLER_SANITIZER must be thread, address, fuzz or empty")
endif()
