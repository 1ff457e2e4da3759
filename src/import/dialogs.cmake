# The import dialogs above the engine: the settings dialog with its vocoder
# keyboard, the preset-name dialog, the bandwidth label and the progress of a run.
add_library(vocalith_import_dialogs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/add_preset_dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/analysis_progress_dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/import_dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/value_label.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vocoder_page.cpp)
target_include_directories(vocalith_import_dialogs PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vocalith_import_dialogs PUBLIC vocalith_import vocalith_settings vocalith_ui Qt6::Widgets)
