# Sources of a folder: every .cpp under it, picked up when files are added.
function(cb_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A GoogleTest program made of every .cpp in the current folder.
function(cb_test_program name)
  cb_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # The host's exports must be in the process even when a test names none of its symbols.
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    CB_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CB_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    CB_BIN_DIR="${CB_BIN}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CB_BIN}
    PROPERTIES ENVIRONMENT "CB_BIN_DIR=${CB_BIN}")
endfunction()
