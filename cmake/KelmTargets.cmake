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
# out a subfolder (given from the repository root) that has an executable of its own.
function(kelm_add_tests name folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${ARG_EXCLUDE}/")
  endif()
  kelm_require_sources(${name} "tests/${folder}" ${sources})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${folder})
endfunction()
