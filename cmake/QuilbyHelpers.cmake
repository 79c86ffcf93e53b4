# quilby_add_test(<name> LABEL <unit|gui|x11|e2e|wayland> SOURCES <files...> [LIBRARIES <targets...>] [TIMEOUT <s>]
#                 [RUNNER <program>])
#
# Adds the test executable tst_<name> and registers it with CTest. Every test runs with a
# UTF-8 locale; gui tests render on the offscreen platform; x11 and e2e tests need the
# Xvfb + openbox display that scripts/test provides and share it one at a time, since
# they move the focus of the same window manager. wayland tests start a compositor of
# their own and run one at a time, so two compositors never compete for the two cores.
function(quilby_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;RUNNER" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_LABEL MATCHES "^(unit|gui|x11|e2e|wayland)$")
        message(FATAL_ERROR "quilby_add_test(${name}): LABEL must be unit, gui, x11, e2e or wayland")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(target tst_${name})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt6::Test ${ARG_LIBRARIES})
    # A runner, when given, starts the test executable (its first argument) itself.
    add_test(NAME ${name} COMMAND ${ARG_RUNNER} $<TARGET_FILE:${target}>)
    set(env "LANG=C.UTF-8" "LC_ALL=C.UTF-8")
    if(ARG_LABEL STREQUAL "gui")
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    elseif(ARG_LABEL STREQUAL "x11" OR ARG_LABEL STREQUAL "e2e")
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11-display)
    elseif(ARG_LABEL STREQUAL "wayland")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wayland-compositor)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# quilby_forbid_dependencies(<target> LIBRARIES <patterns...> HEADERS <patterns...>)
#
# Fails the configure step when <target> links a forbidden library or one of its source
# files includes a forbidden header.
function(quilby_forbid_dependencies target)
    cmake_parse_arguments(ARG "" "" "LIBRARIES;HEADERS" ${ARGN})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface_links)
        foreach(pattern IN LISTS ARG_LIBRARIES)
            string(FIND "${link}" "${pattern}" found)
            if(NOT found EQUAL -1)
                message(FATAL_ERROR "${target} must not depend on ${link}")
            endif()
        endforeach()
    endforeach()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${source_dir}/${source}")
        endif()
        # Code generated into the build tree (Wayland protocols) is not ours to layer.
        string(FIND "${source}" "${PROJECT_BINARY_DIR}/" generated)
        if(generated EQUAL 0)
            continue()
        endif()
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            foreach(pattern IN LISTS ARG_HEADERS)
                string(FIND "${line}" "<${pattern}" angle)
                string(FIND "${line}" "\"${pattern}" quote)
                if(NOT angle EQUAL -1 OR NOT quote EQUAL -1)
                    message(FATAL_ERROR "${source} (${target}) must not include ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

# quilby_add_benchmark(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Adds the Google Benchmark executable bench_<name>. Benchmarks are built with the rest
# but are not part of the test pass; run them by hand from build/bench/. Their main() is
# bench/QtBenchmarkMain.cpp.
function(quilby_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(bench_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/QtBenchmarkMain.cpp)
    target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_LIBRARIES})
endfunction()
