# The JUCE modules, compiled once into one static library that every target shares.
# Module targets are linked PRIVATE (linking them PUBLIC would compile them again in every
# consumer); their include folders and definitions are re-exported as INTERFACE.
add_library(kelm_juce STATIC)
target_link_libraries(kelm_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_audio_basics juce::juce_audio_processors
    juce::juce_recommended_warning_flags
  PUBLIC
    juce::juce_recommended_config_flags)
target_compile_definitions(kelm_juce PUBLIC
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
  JUCE_INCLUDE_JPEGLIB_CODE=0 JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_STANDALONE_APPLICATION=0 JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_VST3_CAN_REPLACE_VST2=1
  # The VST3 module replaces the VST2 one in a host's project, whose automation addresses
  # parameters by index: with legacy ids a parameter's VST3 id is its index ("Program" 0,
  # "Mix" 1), so both formats name a parameter by the same number. Hosts store these ids in
  # their projects: never change them.
  JUCE_FORCE_USE_LEGACY_PARAM_IDS=1)
target_include_directories(kelm_juce INTERFACE $<TARGET_PROPERTY:kelm_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(kelm_juce INTERFACE $<TARGET_PROPERTY:kelm_juce,COMPILE_DEFINITIONS>)
set_target_properties(kelm_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Debian's JUCE leaves out its copies of libjpeg, libpng and zlib: link the system ones.
pkg_check_modules(KELM_JUCE_SYSTEM REQUIRED IMPORTED_TARGET libpng libjpeg zlib freetype2 fontconfig)
target_link_libraries(kelm_juce PUBLIC PkgConfig::KELM_JUCE_SYSTEM ${CMAKE_DL_LIBS} Threads::Threads)
