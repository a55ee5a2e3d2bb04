tessaline_add_bench(bench_trackreader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trackreader/TrackFilesBench.cpp
  LIBS trackreader)
