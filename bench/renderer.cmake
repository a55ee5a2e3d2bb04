# Whole vector tiles of a real map with the sample theme, whose images come from the same
# resource file as in the tests, and with the application's default theme.
if(TARGET renderer AND TARGET gui)
  include("${PROJECT_SOURCE_DIR}/tests/support/ThemeResources.cmake")
  tessaline_theme_resources(_bench_theme_rcc)
  tessaline_add_bench(bench_renderer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer/RenderBench.cpp
    LIBS renderer gui Qt5::Core Qt5::Gui)
  target_compile_definitions(bench_renderer PRIVATE TESSALINE_THEME_RCC="${_bench_theme_rcc}")
  if(TARGET rendertheme_test_resources)
    add_dependencies(bench_renderer rendertheme_test_resources)
  endif()
endif()
