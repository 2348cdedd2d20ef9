# A part of the product whose folder holds no code is missing, not optional: stop the configure
# rather than build a product without it.
function(kelm_require_sources name folder)
  set(sources ${ARGN})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    message(FATAL_ERROR "${name}: no source files in ${folder}/")
  endif()
endfunction()

# One static library per source folder; its sources are every .cpp below the folder, so adding a
# file needs no edit here.
function(kelm_add_library name folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${ARG_EXCLUDE}/")
  endif()
  kelm_require_sources(${name} "${folder}" ${sources})
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC kelm_options ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# One test executable per library, from every *Test.cpp below tests/<folder>; EXCLUDE leaves
# out a subfolder (given from the repository root) that has an executable of its own. ALONE names
# test suites that must run while no other test runs: those that need the keyboard focus of the
# shared test display, which any other test's window could take from them.
function(kelm_add_tests name folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "LIBS;ALONE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${ARG_EXCLUDE}/")
  endif()
  kelm_require_sources(${name} "tests/${folder}" ${sources})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES KELM_TEST_CODE ON)
  # The files of a test folder are compiled as one: most of a test file's compile time goes to
  # what it shares with its neighbours (GoogleTest, JUCE, our headers), which this pays once a
  # folder (the cold test run builds in two thirds less time). So the file-local names of one
  # folder's files must differ: a file whose helpers would share a name with a neighbour's keeps
  # them in a namespace named after the file (kelm::audio::fdn_reverb_test).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(source IN LISTS sources)
    get_filename_component(folder_of_source "${source}" DIRECTORY)
    file(RELATIVE_PATH group "${PROJECT_SOURCE_DIR}/tests" "${folder_of_source}")
    string(MAKE_C_IDENTIFIER "${group}" group)
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${group}")
  endforeach()
  # Under the sanitizers the leak checker leaves alone what system libraries keep until the
  # process ends (the list names no code of ours).
  set(environment "")
  if(KELM_SANITIZE)
    set(environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/LeakSanitizerSuppressions.txt")
  endif()
  if(ARG_ALONE)
    list(TRANSFORM ARG_ALONE APPEND ".*" OUTPUT_VARIABLE alone_filters)
    string(JOIN ":" alone_filter ${alone_filters})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${alone_filter}"
      PROPERTIES LABELS ${folder} ${environment})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${alone_filter}"
      PROPERTIES LABELS ${folder} RUN_SERIAL TRUE ${environment})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder} ${environment})
  endif()
endfunction()
