# Shared build helpers: one static library per folder, one test executable per library.

# The project's own folder (this file is in its cmake/), also when the project is built as part of
# another CMake project.
get_filename_component(AO_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(ao_apply_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -ffp-contract=off -fno-fast-math)
  if(AO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 reports false bounds overflows inside libstdc++'s vector insert at -O2; keep them
    # visible but not fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow
                                               -Wno-error=stringop-overread -Wno-error=restrict)
    endif()
  endif()
  if(AO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# ao_add_library(name SOURCES ... DEPS ... [QT])
function(ao_add_library name)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS" ${ARGN})
  # The library graph, for the layer check (tests/layers): "name folder dep;dep..." per library.
  file(RELATIVE_PATH _folder ${AO_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" "," _deps "${A_DEPS}")
  set_property(GLOBAL APPEND PROPERTY AO_LIBRARY_GRAPH "${name} ${_folder} ${_deps}")
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${AO_ROOT})
    # Consumers outside this project need the language level of the headers too.
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    ao_apply_flags(${name})
    if(A_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${AO_ROOT})
    target_compile_features(${name} INTERFACE cxx_std_20)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# The tests of an X server test binary each run on an X server of their own (see
# tests/support/qt_main/own_x_server.sh), so that they can run side by side; without Xvfb they use
# the display they are given.
find_program(AO_XVFB Xvfb)
set(AO_OWN_X_SERVER "${AO_ROOT}/tests/support/qt_main/own_x_server.sh")
function(ao_on_own_x_server target)
  if(AO_XVFB)
    # ctest's entries of the target (add_test, gtest_discover_tests) run through it.
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${AO_OWN_X_SERVER}")
  endif()
endfunction()

# ao_add_test(name SOURCES ... DEPS ... [LABELS l1 l2] [QT])
# QT: the test's main() runs with QT_QPA_PLATFORM=offscreen (see tests/support/qt_test_main.cpp).
# Label "xvfb": run under an X server by `make test`.
function(ao_add_test name)
  cmake_parse_arguments(A "QT;SERIAL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${AO_ROOT})
  if(A_QT)
    target_link_libraries(${name} PRIVATE ${A_DEPS} ao_qt_test_main GTest::gmock)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  endif()
  ao_apply_flags(${name})
  target_compile_definitions(${name} PRIVATE AO_SOURCE_DIR="${AO_ROOT}")
  set(properties)
  if(A_LABELS)
    list(APPEND properties LABELS "${A_LABELS}")
  endif()
  if("xvfb" IN_LIST A_LABELS)
    ao_on_own_x_server(${name})
    # AO_TEST_DISPLAY: the Qt test main keeps the X server's platform.
    list(APPEND properties ENVIRONMENT AO_TEST_DISPLAY=1)
  endif()
  # SERIAL: runs alone (real-time media that other tests' load would disturb).
  if(A_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# ao_add_benchmark(name SOURCES ... DEPS ...)
function(ao_add_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  ao_apply_flags(${name})
  target_compile_definitions(${name} PRIVATE AO_SOURCE_DIR="${AO_ROOT}")
  set_property(GLOBAL APPEND PROPERTY AO_BENCHMARKS ${name})
endfunction()

# ao_add_fuzzer(name SOURCES ... DEPS ...): libFuzzer target, built with -DAO_FUZZ=ON and clang.
function(ao_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # address and undefined come from the global fuzz flags (CMake drops repeated options, so
  # repeating them here would undo the -fno-sanitize=function that follows them there).
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY AO_FUZZERS ${name})
endfunction()

include(GoogleTest)

# Writes the library graph that ao_add_library gathered; called once, after every folder is added.
function(ao_write_library_graph path)
  get_property(_graph GLOBAL PROPERTY AO_LIBRARY_GRAPH)
  list(JOIN _graph "\n" _text)
  file(CONFIGURE OUTPUT ${path} CONTENT "${_text}\n" @ONLY)
endfunction()
