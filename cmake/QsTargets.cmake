# The kinds of executable the tree builds besides its libraries: GoogleTest
# executables, fuzz targets (QS_FUZZ) and benchmarks (QS_BENCH).  Fuzz
# targets and benchmarks are listed in <build>/fuzz/targets.txt and
# <build>/bench/targets.txt, which scripts/fuzz and scripts/bench read, so
# that a driver's folder is the one place that names its own.

include(GoogleTest)

option(QS_FUZZ "Build the fuzz targets: clang with libFuzzer and AddressSanitizer" OFF)
option(QS_BENCH "Build the benchmarks when Google Benchmark is found (they are run by scripts/bench)" ON)

if(QS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QS_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Everything a fuzz target calls is instrumented; only the targets link
  # libFuzzer's main.
  add_compile_options(-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address)
  add_link_options(-fsanitize=address)
endif()

if(QS_BENCH)
  find_package(benchmark CONFIG QUIET)
  if(NOT benchmark_FOUND OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    message(STATUS "No 32-bit Google Benchmark: the benchmarks are not built")
  endif()
endif()

# qs_add_test(name [PREFIX p] SOURCES... LIBS...): one GoogleTest
# executable; PREFIX keeps apart the test names of several builds.
function(qs_add_test name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 TEST_PREFIX "${T_PREFIX}")
endfunction()

# qs_fuzz_target(name SOURCES... LIBS... CORPUS dir DICT file): a libFuzzer
# executable <build>/fuzz/<name>, built only under QS_FUZZ.  CORPUS holds
# the seed inputs and DICT the libFuzzer dictionary, relative to the
# calling folder.
function(qs_fuzz_target name)
  if(NOT QS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY QS_FUZZ_LINES
    "${name}\t${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}\t${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT}")
endfunction()

# qs_benchmark(name SOURCES... LIBS...): a Google Benchmark executable
# <build>/bench/<name>, built under QS_BENCH when the library is found.
function(qs_benchmark name)
  if(NOT QS_BENCH OR NOT benchmark_FOUND OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY QS_BENCH_LINES "${name}")
endfunction()

# Writes the lists of fuzz targets ("name<TAB>corpus<TAB>dictionary") and
# benchmarks (one name a line); called once, after every folder was read.
function(qs_write_target_lists)
  foreach(kind FUZZ BENCH)
    string(TOLOWER ${kind} folder)
    get_property(lines GLOBAL PROPERTY QS_${kind}_LINES)
    list(JOIN lines "\n" text)
    if(text)
      string(APPEND text "\n")
    endif()
    file(WRITE ${CMAKE_BINARY_DIR}/${folder}/targets.txt "${text}")
  endforeach()
endfunction()
