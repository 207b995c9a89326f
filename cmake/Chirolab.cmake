# Build rules shared by every folder of the project.

set(CHIROLAB_WARNINGS -Wall -Wextra)
if(CHIROLAB_WERROR)
    list(APPEND CHIROLAB_WARNINGS -Werror)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:CXX,C>:${CHIROLAB_WARNINGS}>")

if(CHIROLAB_SANITIZE OR CHIROLAB_FUZZ)
    set(CHIROLAB_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    add_compile_options(${CHIROLAB_SAN_FLAGS})
    add_link_options(${CHIROLAB_SAN_FLAGS})
endif()
if(CHIROLAB_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "CHIROLAB_FUZZ needs clang (CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_custom_target(fuzzers)
endif()

find_package(Threads REQUIRED)
if(CHIROLAB_TESTS)
    find_package(GTest REQUIRED)
endif()

set(CHIROLAB_TEST_BIN ${CMAKE_BINARY_DIR}/tests/bin)
set(CHIROLAB_FUZZ_RUNS 20000 CACHE STRING "Executions of each fuzz target in the test run")

# chirolab_add_gtest(NAME n SOURCES ... [LIBS ...] [LABELS unit|gui|e2e ...] [TIMEOUT s] [ENV k=v ...]
#                   [OWN_DISPLAY])
# One CTest test per GoogleTest executable; labels choose where scripts/test runs it.
# OWN_DISPLAY runs it on an X server of its own (tests/e2e/isolated.sh), for a test that
# reads the screen back, where the windows of tests running beside it would lie over its own.
function(chirolab_add_gtest)
    cmake_parse_arguments(T "OWN_DISPLAY" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(CHIROLAB_FUZZ OR NOT CHIROLAB_TESTS)
        return()
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                                            GTest::gmock Threads::Threads)
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CHIROLAB_TEST_BIN})
    target_compile_definitions(${T_NAME} PRIVATE
        CHIROLAB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        CHIROLAB_BINARY_DIR="${CMAKE_BINARY_DIR}"
        CHIROLAB_DATA_DIR="${CHIROLAB_DATA_DIR}")
    if(T_OWN_DISPLAY)
        add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/isolated.sh
                                        $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    if(T_ENV)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
endfunction()

# chirolab_add_fuzzer(NAME n SOURCES ... [LIBS ...] CORPUS dir [MAX_LEN bytes])
# With CHIROLAB_FUZZ: a libFuzzer executable and a bounded run of it as a test.
# Otherwise: the same entry point driven over the committed corpus, as a plain unit test.
function(chirolab_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
    if(NOT CHIROLAB_TESTS)
        return()
    endif()
    if(NOT F_MAX_LEN)
        set(F_MAX_LEN 65536)
    endif()
    if(CHIROLAB_FUZZ)
        add_executable(${F_NAME} ${F_SOURCES})
        target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CHIROLAB_TEST_BIN})
        add_dependencies(fuzzers ${F_NAME})
        # New inputs go to the build folder; the committed corpus is only read.
        set(grown ${CMAKE_BINARY_DIR}/fuzz-corpus/${F_NAME})
        file(MAKE_DIRECTORY ${grown})
        add_test(NAME ${F_NAME}
                 COMMAND ${F_NAME} -runs=${CHIROLAB_FUZZ_RUNS} -max_len=${F_MAX_LEN}
                         -rss_limit_mb=4096 -timeout=30 ${grown} ${F_CORPUS})
        set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 900)
    else()
        add_executable(${F_NAME}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
        target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
        set_target_properties(${F_NAME}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CHIROLAB_TEST_BIN})
        add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${F_CORPUS})
        set_tests_properties(${F_NAME}_replay PROPERTIES LABELS unit TIMEOUT 300)
    endif()
endfunction()

# chirolab_add_benchmark(NAME n SOURCES ... [LIBS ...] [ARGS ...])
# Benchmarks print figures; CTest runs them only under the label "bench".
function(chirolab_add_benchmark)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS;ARGS" ${ARGN})
    if(CHIROLAB_FUZZ OR NOT CHIROLAB_TESTS)
        return()
    endif()
    find_package(benchmark REQUIRED)
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_compile_definitions(${B_NAME} PRIVATE
        CHIROLAB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        CHIROLAB_BINARY_DIR="${CMAKE_BINARY_DIR}"
        CHIROLAB_DATA_DIR="${CHIROLAB_DATA_DIR}")
    add_test(NAME ${B_NAME} COMMAND ${B_NAME} ${B_ARGS})
    set_tests_properties(${B_NAME} PROPERTIES LABELS bench TIMEOUT 1800)
endfunction()

# A configure message said once, however many folders run into the same fact.
function(chirolab_status_once)
    string(CONCAT text ${ARGN})
    get_property(said GLOBAL PROPERTY CHIROLAB_STATUS_SAID)
    if(NOT text IN_LIST said)
        message(STATUS "${text}")
        set_property(GLOBAL APPEND PROPERTY CHIROLAB_STATUS_SAID "${text}")
    endif()
endfunction()

# chirolab_find_assimp(): sets CHIROLAB_ASSIMP_FOUND in the caller when assimp::assimp
# can be linked. assimp serves only the tests that read our 3D Studio files with an
# independent importer, so a missing or broken assimp leaves those tests out and
# nothing else. Debian's CMake package of assimp names libz.so, which zlib1g-dev brings
# and libassimp-dev does not: found is not enough, a program must link with it.
function(chirolab_find_assimp)
    set(CHIROLAB_ASSIMP_FOUND OFF PARENT_SCOPE)
    find_package(assimp CONFIG QUIET)
    if(NOT TARGET assimp::assimp)
        chirolab_status_once("assimp not found: the cross-checks against its 3D Studio "
                             "importer are left out")
        return()
    endif()
    if(NOT CHIROLAB_ASSIMP_LINKS)
        set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/chirolab_assimp_probe.cpp)
        file(WRITE ${probe} "#include <assimp/Importer.hpp>\n"
                            "int main() { Assimp::Importer importer; return importer.GetErrorString()[0]; }\n")
        try_compile(links ${CMAKE_BINARY_DIR}/CMakeFiles/chirolab_assimp_probe SOURCES ${probe}
                    LINK_LIBRARIES assimp::assimp CXX_STANDARD 17 OUTPUT_VARIABLE output)
        if(NOT links)
            string(REGEX MATCH "No rule to make target '[^']*'|cannot find -l[^ \n]*" reason "${output}")
            chirolab_status_once("assimp found but a program does not link with it (${reason}): "
                                 "the cross-checks against its 3D Studio importer are left out")
            return()
        endif()
        # Only success is remembered: a fixed installation is seen at the next configure.
        set(CHIROLAB_ASSIMP_LINKS ON CACHE INTERNAL "a program links with assimp::assimp")
    endif()
    set(CHIROLAB_ASSIMP_FOUND ON PARENT_SCOPE)
endfunction()
