# One static library per source folder, so that a folder under work does not
# stop the others from building, and a wrong include fails to link.
#   cellars_module(<target> DIR <folder> [DEPS <targets>...])
function(cellars_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${M_DIR}/*.cpp ${M_DIR}/*.h)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    # Batches of sources compile as one (the libraries' headers are shared and
    # heavy), which keeps a clean build on two cores short.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${CELLARS_UNITY} UNITY_BUILD_BATCH_SIZE 8)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# One GoogleTest program per test folder.
#   cellars_tests(<name> DIR <folder> LIBS <targets>... [LABELS ...] [ENVIRONMENT VAR=value...])
function(cellars_tests name)
  cmake_parse_arguments(T "" "DIR" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # The ThreadSanitizer build runs only the tests of concurrent code.
  if(CELLARS_SANITIZE STREQUAL "tsan" AND NOT "concurrency" IN_LIST T_LABELS)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} cellars_testkit GTest::gtest GTest::gtest_main GTest::gmock)
  # Test files keep their fixtures in anonymous namespaces, so they are not
  # batched; the test framework's headers are precompiled instead.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_definitions(${name} PRIVATE
    CELLARS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CELLARS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Empty values would shift the property pairs: only the given ones are passed.
  set(props)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

#   cellars_bench(<name> SOURCES <files> LIBS <targets>...)
function(cellars_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
