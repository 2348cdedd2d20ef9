# Plug-in targets on the shared JUCE build.
#
#   kelm_add_plugin(<target> <juce_add_plugin arguments...>)
#   target_link_libraries(<target> PRIVATE <the library that defines createPluginFilter>)
#
# adds a JUCE plug-in whose JUCE modules come from kelm_juce (they are never compiled a second
# time): the shared-code target <target> links kelm_juce; JUCE's format clients are compiled
# into the format targets (<target>_VST3, <target>_VST), each from a patched copy (see
# kelm_patch_plugin_client below). The VST2 interface is ours, in formats/vst2compat.
# `cmake --install` copies the modules, stripped, to KELM_VST3_INSTALL_DIR and KELM_VST_INSTALL_DIR.

include_guard(GLOBAL)

set(KELM_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts VST3 bundles")
set(KELM_VST_INSTALL_DIR "$ENV{HOME}/.vst" CACHE PATH "Where `cmake --install` puts VST2 modules")

# Our VST2 interface headers: fst's definitions with what JUCE's VST2 code needs on top.
cmake_path(SET vst2_interface_dir NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../formats/vst2compat")
set(KELM_VST2_INTERFACE_DIR "${vst2_interface_dir}" CACHE INTERNAL "Our VST2 interface headers")
if(NOT TARGET juce_vst2_sdk)
  juce_set_vst2_sdk_path("${KELM_VST2_INTERFACE_DIR}")
  # fst marks the values it does not know as deprecated, and JUCE's VST2 code names some of
  # them; fst also carries #warning notes to its own authors, which GCC 12 cannot silence from
  # a header. The VST2 interface reaches only JUCE's client code of the plug-in targets.
  set_property(TARGET juce_vst2_sdk APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
    -Wno-cpp -Wno-deprecated-declarations)
endif()

# Two of JUCE's format clients are compiled from patched copies, so that every plug-in of this
# build uses the patched clients and the installed package stays untouched:
# - VST3 (formats/patches/vst3-wrapper.patch): the client trusts the lengths stored in every
#   state a host gives it (the private-data trailer at its end, the VST2-compatible headers at
#   its start), so a corrupted project crashes the host inside JUCE; the patch bounds them. It
#   also lets a plug-in build the client without its own program-change parameter
#   (KELM_VST3_PROGRAM_CHANGE_PARAMETER=0, below), and keeps the client's buffer mapping from
#   allocating on every process call.
# - VST2 (formats/patches/vst2-wrapper.patch): the client keeps a new sample rate or block size
#   until the next resume, and hosts built on JUCE's plug-in hosting announce them while the
#   plug-in runs, with no suspend and resume; the patch prepares the plug-in again at once,
#   under the callback lock and without touching what a block reads before that lock. It also
#   asks the host for the time before a block takes the callback lock, so that no host callback
#   runs while the plug-in holds it; and it counts a host that processes on its user thread
#   (Audacity applying an effect) as rendering offline.
# - Both (formats/patches/plugin-message-thread.patch): the plug-in's own message thread, which
#   serves until the host lends its own, connected to the X display as it started, when the
#   plug-in was loaded; with the patch a plug-in that only renders never connects, and the
#   connection is made when something first needs the display (an editor).
#
#   kelm_patch_plugin_client(<kind> <patch> <client source> <wrapper folder> <file>...)
#
# kind: JUCE's name of the format (the client target is juce_audio_plugin_client_<kind>);
# patch: in formats/patches/; client source: the client's file in juce_audio_plugin_client/,
# which includes the wrapper; wrapper folder: the wrapper's folder there; files: what the patch
# changes, as paths under JUCE's modules folder, each copied into the wrapper folder (a file of
# another JUCE module then sits beside the wrapper, which includes it from there).
function(kelm_patch_plugin_client kind patch_name client_source wrapper_folder)
  set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
  set(message_thread juce_audio_plugin_client/utility/juce_LinuxMessageThread.h)
  set(files "juce_audio_plugin_client/${client_source}" "juce_audio_plugin_client/${client_source}"
    ${message_thread} ${message_thread})
  foreach(file IN LISTS ARGN)
    get_filename_component(file_name "${file}" NAME)
    list(APPEND files "${file}" "juce_audio_plugin_client/${wrapper_folder}/${file_name}")
  endforeach()
  kelm_stage_patched_juce(${kind} PATCHES ${patch_name} plugin-message-thread.patch FILES ${files})

  set_property(TARGET juce_audio_plugin_client_${kind} PROPERTY INTERFACE_SOURCES
    "${KELM_PATCHED_JUCE_DIR}/juce_audio_plugin_client/${client_source}")
  # The wrapper's "../utility/..." includes reach the installed files through the wrapper's
  # folder, all but the patched message thread, which sits beside the copied wrapper and is
  # found first.
  set_property(TARGET juce_audio_plugin_client_${kind} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
    "SHELL:-iquote \"${module}/${wrapper_folder}\"")
endfunction()

kelm_patch_plugin_client(VST3 vst3-wrapper.patch juce_audio_plugin_client_VST3.cpp VST3
  juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp juce_audio_processors/format_types/juce_VST3Common.h)
kelm_patch_plugin_client(VST vst2-wrapper.patch juce_audio_plugin_client_VST2.cpp VST
  juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp)

# A module shares the host's process with other plug-ins, perhaps built on another JUCE or another
# version of our code: it offers them its format's entry points and nothing else. Hidden
# visibility (set for the whole build) keeps our code and JUCE's inside; the export list in
# formats/ also covers what visibility cannot reach, and --exclude-libs keeps the symbols of
# static libraries built elsewhere local.
function(kelm_export_entry_points_only format_target export_list_name)
  set(export_list "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../formats/${export_list_name}")
  cmake_path(NORMAL_PATH export_list)
  target_link_options(${format_target} PRIVATE
    "LINKER:--version-script=${export_list}" "LINKER:--exclude-libs,ALL")
  set_property(TARGET ${format_target} APPEND PROPERTY LINK_DEPENDS "${export_list}")
endfunction()

# Installed modules are stripped; their debug information stays in the build folder, in
# debug/, where gdb finds it by build id (set debug-file-directory <build>/debug).
# from: the folder installed (a VST3 bundle, or the module's folder); to: where it went.
function(kelm_strip_installed_module format_target from to)
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/StripInstalledModule.cmake")
  cmake_path(NORMAL_PATH script)
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\"
      \"-DMODULE=$<TARGET_FILE:${format_target}>\" -DNAME=${format_target} \"-DFROM=${from}\" \"-DTO=\$ENV{DESTDIR}${to}\"
      \"-DDEBUG_DIR=${CMAKE_BINARY_DIR}/debug\" \"-DOBJCOPY=${CMAKE_OBJCOPY}\" \"-DREADELF=${CMAKE_READELF}\"
      -P \"${script}\" COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

function(kelm_add_plugin target)
  juce_add_plugin(${target} ${ARGN})

  # The JUCE modules come from kelm_juce; linking a juce:: module target here would compile
  # it again. The shared-code target needs the module headers and configuration, which
  # kelm_juce re-exports, and JUCE re-exports them to the format targets.
  target_link_libraries(${target} PRIVATE kelm_juce)

  # JUCE's plug-in target defines JUCE_STANDALONE_APPLICATION itself (to 0 unless the
  # Standalone format is built); kelm_juce defines it to 0 as well. Keep kelm_juce's.
  foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(definitions ${target} ${property})
    list(FILTER definitions EXCLUDE REGEX "^JUCE_STANDALONE_APPLICATION=")
    set_target_properties(${target} PROPERTIES ${property} "${definitions}")
  endforeach()

  get_target_property(format_targets ${target} JUCE_ACTIVE_PLUGIN_TARGETS)
  foreach(format_target IN LISTS format_targets)
    # The clients see the modules' configuration and compiler flags directly.
    target_link_libraries(${format_target} PRIVATE kelm_juce)
    get_target_property(kind ${format_target} JUCE_TARGET_KIND_STRING)
    get_target_property(artefact ${format_target} JUCE_PLUGIN_ARTEFACT_FILE)
    if(kind STREQUAL "VST3")
      # The product chooses its programs through a parameter of its own, "Program", and VST3
      # hosts can use a program list only through the client's program-change parameter, which
      # JUCE would add under the same name as soon as the wrapper reports more than one host
      # program (the preset library's entries): the VST3 module offers neither. Hosts keep whole settings in their
      # projects and presets (the state), and the editor reaches the preset library.
      target_compile_definitions(${format_target} PRIVATE KELM_VST3_PROGRAM_CHANGE_PARAMETER=0)
      kelm_export_entry_points_only(${format_target} vst3-entry-points.map)
      install(DIRECTORY "${artefact}" DESTINATION "${KELM_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
      get_filename_component(bundle_name "${artefact}" NAME)
      kelm_strip_installed_module(${format_target} "${artefact}" "${KELM_VST3_INSTALL_DIR}/${bundle_name}")
    elseif(kind STREQUAL "VST")
      set_target_properties(${format_target} PROPERTIES PREFIX "") # <product>.so, as hosts list it
      kelm_export_entry_points_only(${format_target} vst2-entry-points.map)
      install(TARGETS ${format_target} LIBRARY DESTINATION "${KELM_VST_INSTALL_DIR}")
      kelm_strip_installed_module(${format_target} "$<TARGET_FILE_DIR:${format_target}>" "${KELM_VST_INSTALL_DIR}")
    endif()
  endforeach()
endfunction()
