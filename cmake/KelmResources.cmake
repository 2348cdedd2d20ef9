# Data built into the program. The fonts come from Debian's font packages at build time and are
# never committed.
set(KELM_FONT_AWESOME "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")
set(KELM_ROBOTO_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF")
foreach(font "${KELM_FONT_AWESOME}" "${KELM_ROBOTO_DIR}/Roboto-Regular.ttf" "${KELM_ROBOTO_DIR}/Roboto-Bold.ttf")
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Missing font ${font}: run scripts/setup")
  endif()
endforeach()

# Every image and program the product shows or loads is built in: a folder without them is a
# configure error, not a product without its artwork or its programs.
function(kelm_add_resources target header namespace pattern)
  file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${pattern}")
  if(NOT files)
    message(FATAL_ERROR "${target}: no files match ${pattern}")
  endif()
  juce_add_binary_data(${target} HEADER_NAME ${header} NAMESPACE ${namespace} SOURCES ${ARGN} ${files})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

kelm_add_resources(kelm_resources_ui UiResources.h UiResources "resources/images/ui/*"
  "${KELM_FONT_AWESOME}" "${KELM_ROBOTO_DIR}/Roboto-Regular.ttf" "${KELM_ROBOTO_DIR}/Roboto-Bold.ttf")
kelm_add_resources(kelm_resources_editor EditorResources.h EditorResources "resources/images/editor/*")
kelm_add_resources(kelm_resources_programs ProgramResources.h ProgramResources "resources/programs/*.xml")
