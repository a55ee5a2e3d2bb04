# The sample theme's images are reached through "jar:" sources, that is through the
# embedded resources. A binary resource file built from the shared test data folder stands
# in for the application's; nothing is copied into the project. Tests and benchmarks that
# load the sample theme share it.
#
# tessaline_theme_resources(<variable>) sets <variable> to the path of that file, or to an
# empty text when the test data or Qt's resource compiler is missing. Targets that read the
# file depend on the target rendertheme_test_resources.
function(tessaline_theme_resources out_var)
  set(_theme_dir "${TESSALINE_TESTDATA}/rendertheme-osmarender")
  set(_theme_rcc "${CMAKE_BINARY_DIR}/theme_resources/osmarender_images.rcc")
  if(NOT TARGET rendertheme_test_resources AND EXISTS "${_theme_dir}/osmarender.xml" AND TARGET Qt5::rcc)
    set(_qrc_file "${CMAKE_BINARY_DIR}/theme_resources/osmarender_images.qrc")
    file(GLOB _theme_images RELATIVE "${_theme_dir}" "${_theme_dir}/symbols/*" "${_theme_dir}/patterns/*")
    set(_qrc "<RCC>\n<qresource prefix=\"/\">\n")
    set(_theme_image_paths "")
    foreach(_image IN LISTS _theme_images)
      string(APPEND _qrc "<file alias=\"${_image}\">${_theme_dir}/${_image}</file>\n")
      list(APPEND _theme_image_paths "${_theme_dir}/${_image}")
    endforeach()
    string(APPEND _qrc "</qresource>\n</RCC>\n")
    file(WRITE "${_qrc_file}" "${_qrc}")
    add_custom_command(OUTPUT "${_theme_rcc}"
      COMMAND Qt5::rcc --binary -o "${_theme_rcc}" "${_qrc_file}"
      DEPENDS ${_theme_image_paths} "${_qrc_file}"
      COMMENT "Building the embedded resources of the sample theme")
    add_custom_target(rendertheme_test_resources DEPENDS "${_theme_rcc}")
  endif()
  if(TARGET rendertheme_test_resources)
    set(${out_var} "${_theme_rcc}" PARENT_SCOPE)
  else()
    set(${out_var} "" PARENT_SCOPE)
  endif()
endfunction()
