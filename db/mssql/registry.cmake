# The SQL Server driver's message registry, built apart until the driver's
# module takes its source: a small library on MSDBLIB3 and its unit tests.
add_library(mss_registry STATIC ${CMAKE_CURRENT_LIST_DIR}/mss_registry.cpp)
target_include_directories(mss_registry PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(mss_registry PUBLIC msdblib3 win16)

qs_add_test(mss_registry_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mss_registry_test.cpp
  LIBS mss_registry sim win16)
