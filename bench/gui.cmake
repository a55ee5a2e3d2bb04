# The application: process start to the first complete frame of the main window, and the
# map widget's paint handler while panning; the main window's map and track commands.
if(TARGET gui)
  tessaline_add_bench(bench_gui_app
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/AppBench.cpp
    LIBS gui Qt5::Widgets)
  tessaline_add_bench(bench_gui_commands
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/MainWindowCommandsBench.cpp
    LIBS gui Qt5::Widgets)
endif()

# The track editor with a 10,000-point track: a point added by a click, one removed.
if(TARGET gui)
  tessaline_add_bench(bench_gui_track_editor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/TrackEditorBench.cpp
    LIBS gui Qt5::Widgets)
endif()

# Reading a place-search reply of 1,000 places.
if(TARGET gui)
  tessaline_add_bench(bench_gui_location_query
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/LocationQueryBench.cpp
    LIBS gui)
endif()

# An elevation reply for 10,000 edited points, read and applied.
if(TARGET gui)
  tessaline_add_bench(bench_gui_elevation_reply
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui/ElevationReplyBench.cpp
    LIBS gui Qt5::Widgets)
endif()
