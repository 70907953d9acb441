# Driver modules and their tests, one build at a time.
#
# qs_driver_module(BUILD build MODULE NAME SOURCES... CLIENT target
#                  FACE face MASKING rules
#                  [DEFINE_PREFIX P] [DEFINITIONS def...] [LIBS target...]
#                  [ABSENT "name|name..."] [TARGET target] [TEST_SUFFIX suffix])
#   BUILD        the build's name, also its output folder: "ora73"
#   MODULE       the module name of the deliverable: "QSORA7"; the file is
#                build/modules/<build>/<module in lower case>.so
#   SOURCES      the driver's sources, compiled once into <build>_objects,
#                which both the module and the build's tests link
#   CLIENT       the client-library target the build is compiled against
#   FACE         the client front the build uses, for the command-line host
#   MASKING      the password-masking rules of its SQL dialect, likewise
#   DEFINE_PREFIX  prefix of the definitions the sources and tests read:
#                <P>_MODULE_NAME (the module name) for the objects and
#                <P>_MODULE_PATH (the module's file) for the tests
#                (default QS_DRIVER)
#   DEFINITIONS  further compile definitions of the build ("ORA_CLIENT_VERSION=72")
#   LIBS         further libraries the objects need (a module it links)
#   ABSENT       client calls (an extended regular expression of names) that
#                the build must not import; checked with nm by the test
#                <build>.module_leaves_out_what_its_client_lacks
#   TARGET       the module's CMake target (default <module lower>_<build>)
#   TEST_SUFFIX  ending of the build's test executables when it is not the
#                first build of qs_driver_tests (default _<build>)
# The module binds its own symbols to itself, as a Windows library does,
# and links with nothing left undefined.  Each call registers the build for
# the command-line host in global properties: QS_DRIVER_BUILDS (the list of
# builds) and QS_DRIVER_<build>_TARGET, _FILE (relative to build/modules:
# "ora73/qsora7.so"), _FACE and _MASKING.
#
# qs_driver_tests(name BUILDS build... SOURCES... [LIBS target...])
#   One GoogleTest executable per build, each linking that build's objects:
#   <name> for the first build, <name><TEST_SUFFIX> for the others, whose
#   test names are prefixed "<build>.".  <P>_MODULE_PATH is the build's
#   module file, which the tests that load it through the host's loader use.

find_program(QS_NM nm)

function(qs_driver_module)
  cmake_parse_arguments(D "" "BUILD;MODULE;CLIENT;FACE;MASKING;DEFINE_PREFIX;ABSENT;TARGET;TEST_SUFFIX"
    "SOURCES;DEFINITIONS;LIBS" ${ARGN})
  foreach(required BUILD MODULE SOURCES CLIENT FACE MASKING)
    if(NOT D_${required})
      message(FATAL_ERROR "qs_driver_module: ${required} is missing")
    endif()
  endforeach()
  if(NOT D_DEFINE_PREFIX)
    set(D_DEFINE_PREFIX QS_DRIVER)
  endif()
  string(TOLOWER ${D_MODULE} file_name)
  if(NOT D_TARGET)
    set(D_TARGET ${file_name}_${D_BUILD})
  endif()
  if(NOT D_TEST_SUFFIX)
    set(D_TEST_SUFFIX _${D_BUILD})
  endif()

  set(objects ${D_BUILD}_objects)
  add_library(${objects} OBJECT ${D_SOURCES})
  target_include_directories(${objects} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${objects} PUBLIC ${D_DEFINE_PREFIX}_MODULE_NAME="${D_MODULE}" ${D_DEFINITIONS})
  target_link_libraries(${objects} PUBLIC db_common qs_contract qshostvm win16 ${D_CLIENT} ${D_LIBS})

  add_library(${D_TARGET} SHARED)
  target_link_libraries(${D_TARGET} PRIVATE ${objects} db_common)
  set_target_properties(${D_TARGET} PROPERTIES
    OUTPUT_NAME ${file_name} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules/${D_BUILD})
  target_link_options(${D_TARGET} PRIVATE -Wl,-Bsymbolic)
  # Under QS_FUZZ (clang) the sanitizer's runtime is in the executable only;
  # under QS_SANITIZE gcc links the runtimes into the module as well.
  if(NOT QS_FUZZ)
    target_link_options(${D_TARGET} PRIVATE -Wl,--no-undefined)
  endif()

  if(D_ABSENT AND QS_NM)
    add_test(NAME ${D_BUILD}.module_leaves_out_what_its_client_lacks
      COMMAND sh -c "! ${QS_NM} -D --undefined-only $<TARGET_FILE:${D_TARGET}> | grep -wE '${D_ABSENT}'")
  endif()

  set_property(GLOBAL APPEND PROPERTY QS_DRIVER_BUILDS ${D_BUILD})
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_TARGET ${D_TARGET})
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_FILE ${D_BUILD}/${file_name}.so)
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_FACE ${D_FACE})
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_MASKING ${D_MASKING})
  # For qs_driver_tests only.
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_DEFINE_PREFIX ${D_DEFINE_PREFIX})
  set_property(GLOBAL PROPERTY QS_DRIVER_${D_BUILD}_TEST_SUFFIX ${D_TEST_SUFFIX})
endfunction()

function(qs_driver_tests name)
  cmake_parse_arguments(T "" "" "BUILDS;SOURCES;LIBS" ${ARGN})
  if(NOT T_BUILDS OR NOT T_SOURCES)
    message(FATAL_ERROR "qs_driver_tests(${name}): BUILDS and SOURCES are needed")
  endif()
  list(GET T_BUILDS 0 first)
  foreach(build ${T_BUILDS})
    get_property(module GLOBAL PROPERTY QS_DRIVER_${build}_TARGET)
    if(NOT module)
      message(FATAL_ERROR "qs_driver_tests(${name}): no qs_driver_module for build ${build}")
    endif()
    get_property(define_prefix GLOBAL PROPERTY QS_DRIVER_${build}_DEFINE_PREFIX)
    if(build STREQUAL first)
      set(target ${name})
      set(prefix "")
    else()
      get_property(suffix GLOBAL PROPERTY QS_DRIVER_${build}_TEST_SUFFIX)
      set(target ${name}${suffix})
      set(prefix "${build}.")
    endif()
    qs_add_test(${target} PREFIX "${prefix}" SOURCES ${T_SOURCES} LIBS ${build}_objects db_common sim ${T_LIBS})
    target_compile_definitions(${target} PRIVATE ${define_prefix}_MODULE_PATH="$<TARGET_FILE:${module}>")
    add_dependencies(${target} ${module})
  endforeach()
endfunction()
