# The map view: its tile caches (memory-cache hits and puts, disk-cache puts and reads of
# real tiles, memory over many puts into full caches), composing the frame buffer from
# cached tiles, whole frames of a real map from opening the file to the last tile, cold
# and warm, and after a pan; overlay pictures and hit tests. Beside them the embedding
# facade: vector and SQLite tiles one at a time, and a facade's lifetime.
if(TARGET mapview)
  include("${PROJECT_SOURCE_DIR}/tests/support/ThemeResources.cmake")
  tessaline_theme_resources(_bench_mapview_theme_rcc)
  tessaline_add_bench(bench_mapview_caches
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mapview/TileCacheBench.cpp
    LIBS mapview Qt5::Core Qt5::Gui)
  target_compile_definitions(bench_mapview_caches PRIVATE TESSALINE_THEME_RCC="${_bench_mapview_theme_rcc}")
  tessaline_add_bench(bench_mapview_facade
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mapview/FacadeBench.cpp
    LIBS mapview Qt5::Core Qt5::Gui)
  target_compile_definitions(bench_mapview_facade PRIVATE TESSALINE_THEME_RCC="${_bench_mapview_theme_rcc}")
  tessaline_add_bench(bench_mapview_view
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mapview/MapViewBench.cpp
    LIBS mapview Qt5::Core Qt5::Gui)
  target_compile_definitions(bench_mapview_view PRIVATE TESSALINE_THEME_RCC="${_bench_mapview_theme_rcc}")
  if(TARGET rendertheme_test_resources)
    add_dependencies(bench_mapview_caches rendertheme_test_resources)
    add_dependencies(bench_mapview_facade rendertheme_test_resources)
    add_dependencies(bench_mapview_view rendertheme_test_resources)
  endif()

  tessaline_add_bench(bench_mapview_overlays
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/OverlayBench.cpp
    LIBS mapview)

  # The tile job queue as one redraw fills it, up to a 4K view at the scale factor 0.1,
  # and as the worker drains it.
  tessaline_add_bench(bench_mapview_jobqueue
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/JobQueueBench.cpp
    LIBS mapview)
endif()

# The zoom animation and keyboard panning steps on a 1920 x 1080 view of a real map.
if(TARGET mapview)
  include("${PROJECT_SOURCE_DIR}/tests/support/ThemeResources.cmake")
  tessaline_theme_resources(_bench_motion_theme_rcc)
  tessaline_add_bench(bench_mapview_motion
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mapview/MotionBench.cpp
    LIBS mapview Qt5::Core Qt5::Gui)
  target_compile_definitions(bench_mapview_motion PRIVATE TESSALINE_THEME_RCC="${_bench_motion_theme_rcc}")
  if(TARGET rendertheme_test_resources)
    add_dependencies(bench_mapview_motion rendertheme_test_resources)
  endif()

  # Raster maps: online tiles through the four download channels from a loopback tile
  # server that the benchmark starts itself.
  tessaline_add_bench(bench_mapview_raster
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/RasterBench.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpServer.cpp
    LIBS mapview Qt5::Core Qt5::Gui Qt5::Network)
  set_target_properties(bench_mapview_raster PROPERTIES AUTOMOC ON)

  # Closing an online map with 8 MiB of downloaded tiles waiting for the disk cache: the GUI
  # thread's wait in MapView::destroy.
  tessaline_add_bench(bench_mapview_close
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mapview/CloseBench.cpp
    LIBS mapview Qt5::Core Qt5::Gui)
endif()
