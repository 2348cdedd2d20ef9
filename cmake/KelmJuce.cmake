# The JUCE builds: the modules compiled into a static library that every target of that build
# shares. kelm_juce serves the plug-in and our libraries; tools/plugin-host adds a second build
# configured for hosting plug-ins.

# Debian's JUCE leaves out its copies of libjpeg, libpng and zlib: link the system ones.
pkg_check_modules(KELM_JUCE_SYSTEM REQUIRED IMPORTED_TARGET libpng libjpeg zlib freetype2 fontconfig)

# The modules and the configuration that every JUCE build of ours shares. Whether the build is a
# standalone application differs, so each build sets JUCE_STANDALONE_APPLICATION itself.
set(KELM_JUCE_MODULES
  juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
  juce::juce_gui_basics juce::juce_audio_basics juce::juce_audio_processors)
set(KELM_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
  JUCE_INCLUDE_JPEGLIB_CODE=0 JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

#   kelm_add_juce_build(<target> [MODULES <more juce:: modules...>] [DEFINITIONS <more definitions...>])
#
# adds a static library holding the shared JUCE modules (and any more given) with the shared
# configuration (and any more definitions given). Module targets are linked PRIVATE (linking
# them PUBLIC would compile them again in every consumer); their include folders and definitions
# are re-exported as INTERFACE.
function(kelm_add_juce_build target)
  cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
  add_library(${target} STATIC)
  # JUCE's recommended optimisation flags are the JUCE build's own: passed on, they would come
  # after our targets' options and override them (the sanitized code's -O1).
  target_link_libraries(${target}
    PRIVATE
      ${KELM_JUCE_MODULES} ${ARG_MODULES} juce::juce_recommended_warning_flags
      juce::juce_recommended_config_flags)
  target_compile_definitions(${target} PUBLIC ${KELM_JUCE_DEFINITIONS} ${ARG_DEFINITIONS})
  target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_link_libraries(${target} PUBLIC PkgConfig::KELM_JUCE_SYSTEM ${CMAKE_DL_LIBS} Threads::Threads)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

kelm_add_juce_build(kelm_juce DEFINITIONS
  JUCE_STANDALONE_APPLICATION=0
  JUCE_VST3_CAN_REPLACE_VST2=1
  # The VST3 module replaces the VST2 one in a host's project, whose automation addresses
  # parameters by index: with legacy ids a parameter's VST3 id is its index ("Program" 0,
  # "Mix" 1), so both formats name a parameter by the same number. Hosts store these ids in
  # their projects: never change them.
  JUCE_FORCE_USE_LEGACY_PARAM_IDS=1)

# Some of JUCE's files are compiled from patched copies in the build folder (the patches are in
# formats/patches/; the installed package stays untouched):
#
#   kelm_stage_patched_juce(<name> PATCHES <patch>... FILES <file> <place>...)
#
# copies each <file> (a path under JUCE's modules folder) to <place> (a path under
# <build>/kelm-juce-patched/<name>) and applies the patches there (-p1: they name the places).
# Only files that changed are written, so that a re-configure rebuilds nothing, and anything else
# in that folder is removed, so that no stale copy shadows an installed file. Sets
# KELM_PATCHED_JUCE_DIR in the caller to the folder.
function(kelm_stage_patched_juce name)
  cmake_parse_arguments(ARG "" "" "PATCHES;FILES" ${ARGN})
  set(stage "${CMAKE_BINARY_DIR}/kelm-juce-patched/${name}-stage")
  set(copy "${CMAKE_BINARY_DIR}/kelm-juce-patched/${name}")
  find_program(KELM_PATCH_PROGRAM patch REQUIRED)
  file(REMOVE_RECURSE "${stage}")

  set(originals "")
  set(stamp "${ARG_FILES}")
  set(files ${ARG_FILES})
  while(files)
    list(POP_FRONT files file place)
    list(APPEND originals "${JUCE_MODULES_DIR}/${file}")
    get_filename_component(folder "${stage}/${place}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${JUCE_MODULES_DIR}/${file}" "${stage}/${place}")
  endwhile()

  foreach(patch_name IN LISTS ARG_PATCHES)
    set(patch_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../formats/patches/${patch_name}")
    cmake_path(NORMAL_PATH patch_file)
    list(APPEND originals "${patch_file}")
    file(SHA256 "${patch_file}" patch_hash)
    string(APPEND stamp " ${patch_name} ${patch_hash}")
    execute_process(
      COMMAND "${KELM_PATCH_PROGRAM}" --batch --forward --silent -p1 -d "${stage}" -i "${patch_file}"
      RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
      message(FATAL_ERROR "Could not apply ${patch_file} to JUCE's files in ${JUCE_MODULES_DIR}:\n${patch_output}")
    endif()
  endforeach()

  # ccache's direct mode cannot tell that a new copy now shadows an installed file, and would
  # give the unpatched object for an unchanged source: every copy ends with a mark of its
  # stage's patches and files, so that a new set compiles anew.
  string(SHA256 stamp "${stamp}")
  file(GLOB_RECURSE staged RELATIVE "${stage}" "${stage}/*")
  foreach(file IN LISTS staged)
    file(APPEND "${stage}/${file}" "\n// Patched copy ${stamp}\n")
  endforeach()
  file(GLOB_RECURSE copied RELATIVE "${copy}" "${copy}/*")
  foreach(file IN LISTS copied)
    if(NOT file IN_LIST staged)
      file(REMOVE "${copy}/${file}")
    endif()
  endforeach()
  foreach(file IN LISTS staged)
    get_filename_component(folder "${copy}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${stage}/${file}" "${copy}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${stage}")

  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${originals})
  set(KELM_PATCHED_JUCE_DIR "${copy}" PARENT_SCOPE)
endfunction()

# kelm_juce compiles JUCE's windowing for X11 from a patched copy (formats/patches/x11-display.patch;
# the host tool's JUCE build uses it as installed). In a plug-in the process is the host's: the
# patch connects to a display only when DISPLAY names one (JUCE would try ":0"), keeps a broken
# connection (the display's server gone) from ending the process, and starts no process
# (gsettings, dconf) to read the desktop's settings. When it connects is the plug-in clients'
# choice (see cmake/KelmPlugin.cmake): only once something needs the display.
#
#   kelm_patch_juce_module(<target> <module> <patch> <file>...)
#
# compiles <module> for <target> from a copy of its source file in the build folder, beside the
# files the patch changes (paths under the module); everything else it includes is the installed
# module's.
function(kelm_patch_juce_module target module patch_name)
  set(original "${JUCE_MODULES_DIR}/${module}")
  set(files "${module}/${module}.cpp" "${module}/${module}.cpp")
  foreach(file IN LISTS ARGN)
    list(APPEND files "${module}/${file}" "${module}/${file}")
  endforeach()
  kelm_stage_patched_juce(${module} PATCHES ${patch_name} FILES ${files})
  set(copy "${KELM_PATCHED_JUCE_DIR}/${module}")

  set_source_files_properties("${original}/${module}.cpp" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${copy}/${module}.cpp")
  # The copy's own includes find the patched files beside it first, then the installed module.
  set_source_files_properties("${copy}/${module}.cpp" TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_OPTIONS "-iquote;${original}")
endfunction()

kelm_patch_juce_module(kelm_juce juce_gui_basics x11-display.patch native/x11/juce_linux_XWindowSystem.cpp)
