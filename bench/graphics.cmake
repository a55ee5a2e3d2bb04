# The drawing context: one typical tile's drawing work.
if(TARGET graphics)
  tessaline_add_bench(bench_graphics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graphics/TileDrawBench.cpp
                      LIBS graphics)
endif()
