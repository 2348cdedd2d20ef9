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
