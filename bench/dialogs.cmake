# The tool dialogs: opening the track statistics window for the line file of the test data,
# opening the online-map chooser, the settings dialog and the about box, and opening the
# mobile database manager on a database of 1,000 tracks.
if(TARGET dialogs)
  tessaline_add_bench(bench_dialogs
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/dialogs/MobileDatabaseBench.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialogs/PreferenceDialogsBench.cpp
      ${CMAKE_CURRENT_LIST_DIR}/dialogs/TrackStatisticsBench.cpp
    LIBS dialogs Qt5::Widgets)
  target_compile_definitions(bench_dialogs PRIVATE TESSALINE_VERSION="${PROJECT_VERSION}")
endif()
