# Strips an installed plug-in module and keeps its debug information in the build folder.
# Run at install time: cmake -DMODULE=... -DNAME=... -DFROM=... -DTO=... -DDEBUG_DIR=...
# -DOBJCOPY=... -DREADELF=... -P <this>
#   MODULE     the module as built, with its debug information
#   NAME       names the debug file, DEBUG_DIR/NAME.debug (replaced at every install)
#   FROM, TO   the folder the module was installed from and the one it went to (the VST3
#              bundle, or the VST2 module's folder), which locate the installed copy
#   DEBUG_DIR  receives the debug file, and a link to it as .build-id/<xx>/<rest>.debug, where
#              debuggers look it up by the module's build id:
#              gdb -iex 'set debug-file-directory DEBUG_DIR' ...
#
# Hosts load what is installed, and that is what a user ships in a project: the symbols and the
# debug information (with the build folder's paths in it) make a module some fourteen times
# larger and give away our file system. The build tree's module keeps everything, for the tests
# and for debugging.
foreach(variable MODULE NAME FROM TO DEBUG_DIR OBJCOPY READELF)
  if(NOT ${variable})
    message(FATAL_ERROR "StripInstalledModule: ${variable} not given")
  endif()
endforeach()

file(RELATIVE_PATH inside "${FROM}" "${MODULE}")
set(installed "${TO}/${inside}")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "StripInstalledModule: ${installed} was not installed")
endif()

execute_process(COMMAND "${READELF}" --notes "${MODULE}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "StripInstalledModule: ${MODULE} has no build id")
endif()
set(debug_file "${DEBUG_DIR}/${NAME}.debug")
set(build_id_link "${DEBUG_DIR}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY "${DEBUG_DIR}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${MODULE}" "${debug_file}" COMMAND_ERROR_IS_FATAL ANY)

# The links of earlier builds point at files that now hold another build's information.
file(GLOB_RECURSE old_links LIST_DIRECTORIES false "${DEBUG_DIR}/.build-id/*.debug")
foreach(link IN LISTS old_links)
  file(READ_SYMLINK "${link}" target)
  if(target STREQUAL "../../${NAME}.debug")
    file(REMOVE "${link}")
  endif()
endforeach()
get_filename_component(link_folder "${build_id_link}" DIRECTORY)
file(MAKE_DIRECTORY "${link_folder}")
file(CREATE_LINK "../../${NAME}.debug" "${build_id_link}" SYMBOLIC)

# --strip-unneeded keeps the dynamic symbols (the entry points hosts look up) and drops the rest.
execute_process(COMMAND "${OBJCOPY}" --strip-unneeded "${installed}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Stripped: ${installed} (debug information: ${debug_file})")
