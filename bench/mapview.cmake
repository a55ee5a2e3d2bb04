# The map view engine: overlay pictures and hit tests.
if(TARGET mapview)
  tessaline_add_bench(bench_mapview_overlays
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/OverlayBench.cpp
    LIBS mapview)
endif()
