# The fonts folder of the install tree: the DejaVu faces of Debian's
# fonts-dejavu-core, the sans-serif one also as "default_font.ttf", the face
# the toolkit writes in.
find_path(OXEL_DEJAVU_FOLDER DejaVuSans.ttf
  PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)
set(OXEL_FONT_FILES DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf
  DejaVuSansMono-Bold.ttf DejaVuSerif.ttf DejaVuSerif-Bold.ttf)

set(_oxel_fonts_dir ${CMAKE_BINARY_DIR}/generated/fonts)
set(_oxel_font_sources)
set(_oxel_font_outputs ${_oxel_fonts_dir}/default_font.ttf)
set(_oxel_font_copies)
foreach(file IN LISTS OXEL_FONT_FILES)
  list(APPEND _oxel_font_sources ${OXEL_DEJAVU_FOLDER}/${file})
  list(APPEND _oxel_font_outputs ${_oxel_fonts_dir}/${file})
  list(APPEND _oxel_font_copies COMMAND ${CMAKE_COMMAND} -E copy ${OXEL_DEJAVU_FOLDER}/${file} ${_oxel_fonts_dir}/${file})
endforeach()
add_custom_command(OUTPUT ${_oxel_font_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_oxel_fonts_dir}
  ${_oxel_font_copies}
  COMMAND ${CMAKE_COMMAND} -E copy ${OXEL_DEJAVU_FOLDER}/DejaVuSans.ttf ${_oxel_fonts_dir}/default_font.ttf
  DEPENDS ${_oxel_font_sources}
  COMMENT "Copying the DejaVu fonts"
  VERBATIM)
add_custom_target(font_files DEPENDS ${_oxel_font_outputs})
oxel_generated_folder(fonts ${_oxel_fonts_dir} font_files)
