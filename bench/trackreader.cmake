tessaline_add_bench(bench_trackreader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackFilesBench.cpp
  LIBS trackreader)

tessaline_add_bench(bench_track_database
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackDatabaseBench.cpp
  LIBS trackreader)
