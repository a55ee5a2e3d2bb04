# The tool dialogs: opening the track statistics window for the line file of the test data.
if(TARGET dialogs)
  tessaline_add_bench(bench_dialogs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs/TrackStatisticsBench.cpp
    LIBS dialogs Qt5::Widgets)
endif()
