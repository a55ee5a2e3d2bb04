# The tool dialogs: opening the track statistics window for the line file of the test data,
# and opening the online-map chooser, the settings dialog and the about box.
if(TARGET dialogs)
  tessaline_add_bench(bench_dialogs
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/dialogs/PreferenceDialogsBench.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialogs/TrackStatisticsBench.cpp
    LIBS dialogs Qt5::Widgets)
  target_compile_definitions(bench_dialogs PRIVATE TESSALINE_VERSION="${PROJECT_VERSION}")
endif()
