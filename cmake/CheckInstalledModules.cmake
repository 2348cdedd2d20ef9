# Installs the build into a scratch folder (DESTDIR) and fails when an installed module carries
# debug sections or a path of the source or build folder, or when its debug information was not
# kept in the build folder. Run as a test:
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DREADELF=... -P <this>
foreach(variable BUILD_DIR SOURCE_DIR READELF)
  if(NOT ${variable})
    message(FATAL_ERROR "CheckInstalledModules: ${variable} not given")
  endif()
endforeach()

set(scratch "${BUILD_DIR}/installed-modules-check")
file(REMOVE_RECURSE "${scratch}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${scratch}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB_RECURSE modules LIST_DIRECTORIES false "${scratch}/*.so")
list(LENGTH modules count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected the VST3 and the VST2 module in ${scratch}, found: ${modules}")
endif()

set(faults "")
foreach(module IN LISTS modules)
  file(RELATIVE_PATH name "${scratch}" "${module}")
  execute_process(COMMAND "${READELF}" --wide --section-headers --notes "${module}"
    OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\.z?debug_[a-z_.]+" debug_sections "${headers}")
  if(debug_sections)
    list(REMOVE_DUPLICATES debug_sections)
    list(JOIN debug_sections " " text)
    list(APPEND faults "${name}: debug sections ${text}")
  endif()
  if(headers MATCHES " \\.symtab ")
    list(APPEND faults "${name}: a full symbol table (.symtab)")
  endif()

  foreach(folder "${SOURCE_DIR}" "${BUILD_DIR}")
    string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" pattern "${folder}")
    file(STRINGS "${module}" paths REGEX "${pattern}" LIMIT_COUNT 3)
    if(paths)
      list(JOIN paths "\n      " text)
      list(APPEND faults "${name}: names ${folder}:\n      ${text}")
    endif()
  endforeach()

  if(NOT headers MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    list(APPEND faults "${name}: no build id")
  elseif(NOT EXISTS "${BUILD_DIR}/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
    list(APPEND faults "${name}: its debug information is not in ${BUILD_DIR}/debug/.build-id")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Installed modules:\n  ${text}")
endif()
message(STATUS "${count} installed modules: stripped, no build paths, debug information kept")
