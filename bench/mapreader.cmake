tessaline_add_bench(bench_mapreader
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mapreader/ReadTilesBench.cpp
  LIBS mapreader)
