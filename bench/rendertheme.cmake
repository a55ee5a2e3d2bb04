if(TARGET mapreader)
  tessaline_add_bench(bench_rendertheme
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rendertheme/MatchingBench.cpp
    LIBS rendertheme mapreader)
endif()
