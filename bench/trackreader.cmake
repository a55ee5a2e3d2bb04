tessaline_add_bench(bench_trackreader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackFilesBench.cpp
  LIBS trackreader)

tessaline_add_bench(bench_track_database
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackDatabaseBench.cpp
  LIBS trackreader)

# The track display: showing a long track, its overlay redraw after a pan, and adding one
# point to an edited track.
tessaline_add_bench(bench_track_display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackDisplayBench.cpp
  LIBS trackreader)
