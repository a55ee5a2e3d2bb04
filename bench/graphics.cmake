# The drawing context: one typical tile's drawing work.
if(TARGET graphics)
  tessaline_add_bench(bench_graphics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graphics/TileDrawBench.cpp
                      LIBS graphics)
  # The SVG codecs side by side on the default theme's symbols.
  tessaline_add_bench(bench_svg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/graphics/SvgSymbolsBench.cpp LIBS graphics)
  target_compile_definitions(bench_svg PRIVATE
    TESSALINE_CARTO_ICONS_DIR="${TESSALINE_CARTO_ICONS}"
    TESSALINE_IMAGE_LIST="${PROJECT_SOURCE_DIR}/gui/resources/images.txt"
    TESSALINE_PROJECT_IMAGES_DIR="${PROJECT_SOURCE_DIR}/gui/resources")
endif()
