# Registers a GoogleTest executable's tests with CTest.
#
#   unspiller_discover_tests(<target> LABELS <label>... [ON_DISPLAY] [TIMEOUT <seconds>]
#                            [FILTER <gtest filter>] [FAIL_REGEX <regular expression>])
#
# LABELS: the suite's name, plus "thread" or "address" to run the tests in that checking build as
# well (the target then joins check_thread or check_address). ON_DISPLAY runs the listing and each
# test on an X server of its own (tests/support/on-own-x-server.sh), so tests that run side by side
# share no keyboard focus and no server; the tests are then listed when ctest runs, not at build time.
# FAIL_REGEX fails a test whose output matches, even when the program itself passed it.
#
# A list of labels does not survive gtest_discover_tests' PROPERTIES (each label would become a
# property name of its own), so they are set by a script that CTest runs after the discovery.
function(unspiller_discover_tests target)
    cmake_parse_arguments(ARG "ON_DISPLAY" "TIMEOUT;FILTER;FAIL_REGEX" "LABELS" ${ARGN})

    set(options TEST_LIST ${target}_tests DISCOVERY_TIMEOUT 120)
    if(ARG_ON_DISPLAY)
        list(APPEND options DISCOVERY_MODE PRE_TEST)
        # gtest_discover_tests puts a target's emulator before the listing and every test command.
        set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                     bash "${PROJECT_SOURCE_DIR}/tests/support/on-own-x-server.sh")
    endif()
    if(ARG_FILTER)
        list(APPEND options TEST_FILTER "${ARG_FILTER}")
    endif()
    if(ARG_FAIL_REGEX)
        list(APPEND options PROPERTIES FAIL_REGULAR_EXPRESSION "${ARG_FAIL_REGEX}")
    endif()
    gtest_discover_tests(${target} ${options})

    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
    set(timeout "")
    if(ARG_TIMEOUT)
        set(timeout " TIMEOUT ${ARG_TIMEOUT}")
    endif()
    file(WRITE "${script}"
        "if(${target}_tests)\n"
        "  set_tests_properties(\${${target}_tests} PROPERTIES LABELS \"${ARG_LABELS}\"${timeout})\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")

    foreach(sanitizer thread address)
        if(sanitizer IN_LIST ARG_LABELS)
            add_dependencies(check_${sanitizer} ${target})
        endif()
    endforeach()
endfunction()
