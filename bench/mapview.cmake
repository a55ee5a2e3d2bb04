# Raster maps: online tiles through the four download channels from a loopback tile server
# that the benchmark starts itself.
if(TARGET mapview)
  tessaline_add_bench(bench_mapview_raster
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/RasterBench.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp
    LIBS mapview Qt5::Core Qt5::Gui Qt5::Network)
  set_target_properties(bench_mapview_raster PROPERTIES AUTOMOC ON)
endif()
