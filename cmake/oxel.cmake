# Build helpers shared by every folder of the project.

# Source paths in assertion messages are relative to the checkout, whether the
# compiler sees them absolute or (through ccache's base folder) relative to the build.
file(RELATIVE_PATH _oxel_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" _oxel_source_from_build "${_oxel_source_from_build}")
add_compile_options(-Wall -Wextra
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=
  -fmacro-prefix-map=${_oxel_source_from_build}/=)
include_directories(${CMAKE_SOURCE_DIR})

# CI builds with -Werror: the code stays free of -Wall -Wextra warnings.
option(OXEL_WERROR "Treat compiler warnings as errors" OFF)
if(OXEL_WERROR)
  add_compile_options(-Werror)
endif()

# OXEL_TSAN builds the threaded tests alone with ThreadSanitizer (a build folder
# of its own: it cannot be combined with AddressSanitizer).
option(OXEL_TSAN "Build the threaded tests with ThreadSanitizer" OFF)
if(OXEL_SANITIZE AND OXEL_TSAN)
  message(FATAL_ERROR "OXEL_SANITIZE and OXEL_TSAN need separate build folders")
endif()
if(OXEL_SANITIZE)
  set(_oxel_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(OXEL_TSAN)
  set(_oxel_san -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(_oxel_san)
  add_compile_options(${_oxel_san})
  add_link_options(${_oxel_san})
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# oxel_area(<target> DIRS <folders...> [EXCLUDE <files...>] [USES <areas/libraries...>])
# One static library made of the .cpp files directly inside the folders (an
# INTERFACE library when they hold headers only). USES names every area and
# library the area calls: an area may include and call only what its USES
# reach, directly or through the areas it uses, and the areas form layers
# without cycles. The link check (one program per area that links the whole
# area with only what it declares) fails on an undeclared call; the layers
# check (scripts/check_layers.py, run by CTest) fails on an undeclared include
# and on any cycle. A new area is one oxel_area line.
function(oxel_area name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;USES" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC Threads::Threads)
    set_property(GLOBAL APPEND PROPERTY OXEL_STATIC_AREAS ${name})
  else()
    add_library(${name} INTERFACE)
    set_property(GLOBAL APPEND PROPERTY OXEL_INTERFACE_AREAS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY OXEL_AREAS ${name})
  set_property(GLOBAL PROPERTY OXEL_AREA_DIRS_${name} ${A_DIRS})
  if(A_USES)
    oxel_area_uses(${name} ${A_USES})
  endif()
endfunction()

# oxel_area_uses(<target> <areas/libraries...>): more of what an area calls,
# for libraries found after the area was declared.
function(oxel_area_uses name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
  set_property(GLOBAL APPEND PROPERTY OXEL_AREA_USES_${name} ${ARGN})
endfunction()

# oxel_framework_areas(): after the last area. Makes `oxel_framework`, one
# target that links every area (for the program, the tests and the benches),
# writes the map of areas for the layers check and adds the link check.
option(OXEL_LINK_CHECK "Link each area alone with what it declares" ON)
function(oxel_framework_areas)
  get_property(areas GLOBAL PROPERTY OXEL_AREAS)
  get_property(static_areas GLOBAL PROPERTY OXEL_STATIC_AREAS)
  add_library(oxel_framework INTERFACE)
  target_link_libraries(oxel_framework INTERFACE ${areas} Threads::Threads)

  # One line per area: <target>|<folders>|<areas it uses>.
  set(map "# Written by CMake from the oxel_area declarations; read by scripts/check_layers.py.\n")
  foreach(area IN LISTS areas)
    get_property(dirs GLOBAL PROPERTY OXEL_AREA_DIRS_${area})
    get_property(uses GLOBAL PROPERTY OXEL_AREA_USES_${area})
    set(area_uses)
    foreach(used IN LISTS uses)
      if(used IN_LIST areas)
        list(APPEND area_uses ${used})
      endif()
    endforeach()
    list(JOIN dirs "," dirs_text)
    list(JOIN area_uses "," uses_text)
    string(APPEND map "${area}|${dirs_text}|${uses_text}\n")
  endforeach()
  set(OXEL_AREA_MAP ${CMAKE_BINARY_DIR}/oxel_areas.txt PARENT_SCOPE)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/oxel_areas.txt CONTENT "${map}")

  if(OXEL_LINK_CHECK)
    # The whole archive of the area, then only what its USES bring: a call
    # into an area it does not declare is an undefined reference here.
    add_custom_target(oxel_link_check ALL)
    foreach(area IN LISTS static_areas)
      add_executable(${area}_link_check ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
      target_link_libraries(${area}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${area}>")
      set_target_properties(${area}_link_check PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
      add_dependencies(oxel_link_check ${area}_link_check)
    endforeach()
  endif()
endfunction()

# oxel_generated_folder(<folder> <dir> <target>): <target> writes files of the
# install folder <folder> into the build folder <dir>; staging copies them
# after assets/<folder>. Declared before oxel_stage_install_tree.
function(oxel_generated_folder folder dir target)
  set_property(GLOBAL APPEND PROPERTY OXEL_GENERATED_FOLDERS "${folder}|${dir}|${target}")
endfunction()

# The install folders the program expects beside its executable, filled from
# assets/ and from the generated folders.
set(OXEL_INSTALL_FOLDERS bin32 skin fonts fx assets config slac content logs models plugins tmp)
function(oxel_stage_install_tree target)
  set(bin ${CMAKE_BINARY_DIR}/bin)
  set(cmds)
  set(generators)
  foreach(folder IN LISTS OXEL_INSTALL_FOLDERS)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder})
    if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${folder})
      list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_directory
        ${CMAKE_SOURCE_DIR}/assets/${folder} ${bin}/${folder})
    endif()
  endforeach()
  get_property(generated GLOBAL PROPERTY OXEL_GENERATED_FOLDERS)
  foreach(entry IN LISTS generated)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 dir)
    list(GET parts 2 generator)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${bin}/${folder})
    list(APPEND generators ${generator})
  endforeach()
  add_custom_target(${target}_install_tree ${cmds} VERBATIM)
  if(generators)
    add_dependencies(${target}_install_tree ${generators})
  endif()
  add_dependencies(${target} ${target}_install_tree)
endfunction()
