# Data built into the program. The fonts come from Debian's font packages at build time and are
# never committed.
set(KELM_FONT_AWESOME "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")
set(KELM_ROBOTO_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF")
foreach(font "${KELM_FONT_AWESOME}" "${KELM_ROBOTO_DIR}/Roboto-Regular.ttf" "${KELM_ROBOTO_DIR}/Roboto-Bold.ttf")
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Missing font ${font}: run scripts/setup")
  endif()
endforeach()

file(GLOB ui_images CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/images/ui/*")
juce_add_binary_data(kelm_resources_ui
  HEADER_NAME UiResources.h
  NAMESPACE UiResources
  SOURCES "${KELM_FONT_AWESOME}" "${KELM_ROBOTO_DIR}/Roboto-Regular.ttf" "${KELM_ROBOTO_DIR}/Roboto-Bold.ttf" ${ui_images})
set_target_properties(kelm_resources_ui PROPERTIES POSITION_INDEPENDENT_CODE ON)

file(GLOB editor_images CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/images/editor/*")
set(KELM_EDITOR_RESOURCES "")
if(editor_images)
  juce_add_binary_data(kelm_resources_editor HEADER_NAME EditorResources.h NAMESPACE EditorResources
    SOURCES ${editor_images})
  set_target_properties(kelm_resources_editor PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(KELM_EDITOR_RESOURCES kelm_resources_editor)
endif()

file(GLOB program_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/programs/*.xml")
set(KELM_PROGRAM_RESOURCES "")
if(program_files)
  juce_add_binary_data(kelm_resources_programs HEADER_NAME ProgramResources.h NAMESPACE ProgramResources
    SOURCES ${program_files})
  set_target_properties(kelm_resources_programs PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(KELM_PROGRAM_RESOURCES kelm_resources_programs)
endif()
