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
# Test and benchmark sources leave out the three checks that cost most to
# compile there (every pointer use and member call of GoogleTest's expanded
# macros at -O0 gets one): they take 45 % of such a source's compile time. The
# framework keeps every check; memory errors are still caught in the tests.
# Their memory checks are calls into the runtime rather than inline code: the
# same checks, in about 8 % less compile time of a test batch (the tests' own
# code is seldom where their time goes).
set(OXEL_DRIVER_SANITIZE_FLAGS)
if(OXEL_SANITIZE)
  set(OXEL_DRIVER_SANITIZE_FLAGS -fno-sanitize=vptr,alignment,null
    "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
endif()

# lld links the sanitized test programs in half the time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld OXEL_HAVE_LLD)
if(OXEL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The sanitizer build compiles most areas without optimisation: instrumented
# code takes the optimiser more than twice as long as the rest of the compile,
# while the tests spend their CPU in the display driver and in a few
# compute-heavy areas. Those, OXEL_OPTIMISED_AREAS, keep the build type's flags.
set(OXEL_OPTIMISED_AREAS prores prores_kernels prores_tables oxel_video oxel_picture
  oxel_math oxel_font oxel_calibration_core platform_cg platform_cuda cuda_kernels CACHE STRING "Areas the sanitizer build still optimises")
# A libFuzzer build is the other way round: it compiles once and then runs
# the readers for hours, so every area keeps the build type's flags.
set(OXEL_UNOPTIMISED_AREA_FLAGS)
if(OXEL_SANITIZE AND NOT OXEL_LIBFUZZER)
  set(OXEL_UNOPTIMISED_AREA_FLAGS -O0)
endif()
# OXEL_OPTIMISED_SOURCES (paths from the checkout) are the hot spots of the
# unoptimised areas: each compiles alone with the build type's optimisation.
# The half-edge mesh of the model library's built-in shapes is built once in
# every process that makes an application model (the program at each of the
# program tests' starts, most test programs): unoptimised it took 0.8 CPU-s.
# The model fits (the surface sampler, the warp, the sparse ICP) run in the
# editor's program test on meshes of hundreds of vertices and 10000 samples:
# unoptimised the warp alone took 25 CPU-s there, optimised about 5.
# The spline warp evaluates a dense grid of up to millions of vertices at
# each change of a device's or an effect's lattice; a cloth links some 300 000
# particle pairs at each change of its grid; the smoke's solver takes its
# first step on a new effect's whole grid (unoptimised some 6 CPU-s).
# The Art-Net node's receive path runs once per datagram, some 10 000 a
# second from a controller: unoptimised it falls behind a test's sender.
# The simulated camera draws every picture it takes from its scene, pixel by
# pixel, and works out the map of what the projectors light at each start:
# in the demo's program tests it runs in every copy, and unoptimised it took
# some 40 % of a calibration run's CPU time. Its optics (the light each
# pixel of each picture takes through the lens) and its sensor (each frame's
# exposure, bands and noise at every pixel) are on the same path, and so is
# the camera's view that its optics cut into sub-cells (made once per view,
# then read at each sub-cell of each picture).
# The auto-calibration judges every camera picture it takes (its light,
# noise and change against the code), fits planes to each code window of
# every decode and reprojects its pairs at each solve, in loops over
# pictures and pairs whose every element access and sort step is a call
# of its own when unoptimised: optimised, the engine's solves on the 3D box
# take a sixth less CPU time (85 to 71 CPU-s) and the demo's calibration
# runs through the program some 5 to 10 % less. The program's check of
# which outputs' rows a tracking camera watches and the interface's search
# for an item by name run at every frame of every copy of the program.
# A plain variable, not a cached one: a build folder configured before a
# source joined the list takes it at its next configure, as a fresh one does.
set(OXEL_OPTIMISED_SOURCES oxel/sg/mesh_model.cpp oxel/sg/builtin_shapes.cpp oxel/sg/model_library.cpp
  oxel/sg/mesh_warp.cpp oxel/sg/mesh_sampler.cpp oxel/vision/sparse_icp_impl.cpp
  oxel/gl/splines/warp.cpp oxel/physics/cloth.cpp oxel/media/fx/fluid_solver.cpp oxel/io/artnet_packets.cpp
  oxel/io/artnet_socket.cpp platform/camera_library/camera_library.cpp platform/camera_library/camera_optics.cpp
  platform/camera_library/camera_sensor.cpp platform/camera_library/lit_surfaces.cpp
  platform/camera_library/camera_view.cpp platform/camera_library/camera_view_cache.cpp
  oxel/calibration_tools/slac_code_windows.cpp oxel/calibration_tools/slac_picture_checks.cpp
  oxel/calibration_tools/slac_sequence_checks.cpp oxel/calibration_tools/slac_agreeing_pairs.cpp
  oxel/calibration_tools/calibration_3d_interface.cpp
  oxel/calibration_tools/structured_light_auto_calibration_acquisition.cpp
  oxel/gl/ui/oglui/container_lookup.cpp source/watched_outputs.cpp)
set(OXEL_OPTIMISED_SOURCE_FLAGS)
if(OXEL_SANITIZE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _oxel_config)
  string(REGEX MATCH "-O[0-9sgz]" OXEL_OPTIMISED_SOURCE_FLAGS "${CMAKE_CXX_FLAGS_${_oxel_config}}")
endif()
# OXEL_UNINSTRUMENTED_SOURCES, among the hot spots above, compile in the
# sanitizer test build without the sanitizers' checks, at -O2. The simulated
# camera's optics (the lens's blur and each pixel's footprint over the
# sub-cells of every picture) are nothing but loops over arrays whose bounds
# the camera's view fixes: instrumented, they took a quarter of the CPU time of
# the engine's solves on the 3D box and a tenth of the demo's calibration runs
# through the program. The fuzz build keeps every check on them (the camera
# script's entry takes a picture of each script it accepts), as do the
# camera's script reader, its sensor and its view.
set(OXEL_UNINSTRUMENTED_SOURCES platform/camera_library/camera_optics.cpp)
set(OXEL_UNINSTRUMENTED_SOURCE_FLAGS)
if(OXEL_SANITIZE AND NOT OXEL_LIBFUZZER)
  set(OXEL_UNINSTRUMENTED_SOURCE_FLAGS -O2 -fno-sanitize=address,undefined)
endif()

# Unity builds: a library area or a test program compiles its sources in
# batches, one translation unit per batch, so the shared headers are parsed and
# their inline code instrumented once per batch instead of once per file.
option(OXEL_UNITY_AREAS "Compile the sources of each library area in batches" ON)
set(OXEL_AREA_BATCH_SIZE 32 CACHE STRING "Library sources per unity batch")
# OXEL_UNBATCHED lists sources (full paths) that must compile alone (the
# areas' OXEL_OPTIMISED_SOURCES join it).
set(OXEL_UNBATCHED)

# Every batch parses the same standard headers again, about a sixth of an
# unoptimised batch's compile time. In the sanitizer builds an area of at least
# OXEL_AREA_PCH_MIN_BATCHES translation units parses them once, into a
# precompiled header of its own (its own flags, so it fits each of its
# batches); a smaller area would spend more on the header than it saves. The
# other builds leave it out, so they still show a source that misses one of
# these includes. <iostream> stays out: it adds a static initialiser to every
# translation unit.
set(OXEL_STD_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable>
  <cstdint> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <iomanip> <istream>
  <limits> <list> <map> <memory> <mutex> <optional> <ostream> <set> <sstream> <string>
  <string_view> <thread> <tuple> <unordered_map> <utility> <vector>)
set(OXEL_AREA_PCH_MIN_BATCHES 3 CACHE STRING "Translation units from which an area precompiles the standard headers")
set(OXEL_AREA_PCH OFF)
if((OXEL_SANITIZE OR OXEL_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(OXEL_AREA_PCH ON)
endif()

# oxel_unity_batches(<prefix> <size> <sources...>): puts the sources into
# batches of at most <size> files such that no two files of a batch declare the
# same name at the top of the file (helpers of anonymous namespaces, which files
# repeat freely: "press", "nan", a fixture's name, "log_channel") or define the
# same macro. A declaration the scan misses shows as a redefinition error; a
# new top-level line of the file in the usual form lets the scan see it, a
# rename inside the file's anonymous namespace mends it too.
# Two exceptions keep files together that would otherwise compile alone:
# - lines inside raw string literals (shader texts) are text, not declarations;
# - a type or namespace alias written the same way in two files
#   ("using v3 = vector<3, double>;", "namespace fs = std::filesystem;") may be
#   declared twice; should the same text name different types in two files,
#   the batch fails to compile with "redefinition with different types".
function(_oxel_top_level_names file out out_aliases)
  # The lines that start a declaration, and those that may open or close a raw
  # string literal.
  file(STRINGS ${file} lines REGEX "^[A-Za-z#]|^\\[\\[|R\"[A-Za-z_0-9]*\\(|\\)[A-Za-z_0-9]*\"")
  set(names)
  set(aliases)
  set(in_raw FALSE)
  foreach(line IN LISTS lines)
    if(in_raw)
      string(FIND "${line}" ")${raw_end}\"" at)
      if(at GREATER -1)
        set(in_raw FALSE)
      endif()
      continue()
    endif()
    if(line MATCHES "R\"([A-Za-z_0-9]*)\\((.*)$")
      set(raw_end "${CMAKE_MATCH_1}")
      string(FIND "${CMAKE_MATCH_2}" ")${raw_end}\"" at)
      if(at EQUAL -1)
        set(in_raw TRUE)
      endif()
    endif()
    # A declaration that starts with an attribute ("[[noreturn]] void fail(")
    # declares the name that follows it.
    string(REGEX REPLACE "^\\[\\[[^]]*\\]\\] *" "" line "${line}")
    if(NOT line MATCHES "^[A-Za-z#]")
      continue()
    endif()
    if(line MATCHES "^#define +([A-Za-z_0-9]+)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^namespace +([A-Za-z_0-9]+) *=")  # a namespace alias
      string(MD5 text "${line}")
      list(APPEND aliases "${CMAKE_MATCH_1}|${text}")
    elseif(line MATCHES "^(#|TEST|TYPED_TEST|INSTANTIATE|namespace|using namespace|extern|template)"
           OR line MATCHES "^using [^=]*$")  # a using-declaration may repeat
    elseif(line MATCHES "^(struct|class|enum class|enum|union) +([A-Za-z_0-9]+)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using +([A-Za-z_0-9]+) *=")
      string(MD5 text "${line}")
      list(APPEND aliases "${CMAKE_MATCH_1}|${text}")
    elseif(line MATCHES "^[^(=;{]*::~?[A-Za-z_0-9]+ *[(={;[]")
      # The definition of a class member or of a name declared elsewhere
      # ("void tcp_client::send(", "int area::count = 0;"): its own scope keeps
      # it apart.
    elseif(line MATCHES "([A-Za-z_][A-Za-z_0-9]*) *[(={;[]")
      set(name ${CMAKE_MATCH_1})
      if(NOT name MATCHES "^(PrintTo|operator|main)$")
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
  set(${out_aliases} ${aliases} PARENT_SCOPE)
endfunction()
function(oxel_unity_batches prefix size)
  set(count 0)
  foreach(src IN LISTS ARGN)
    if(src IN_LIST OXEL_UNBATCHED)
      continue()
    endif()
    _oxel_top_level_names(${src} names aliases)
    set(alias_names)
    foreach(alias IN LISTS aliases)
      string(REGEX REPLACE "[|].*" "" alias_name "${alias}")
      list(APPEND alias_names ${alias_name})
    endforeach()
    # Names of the folder's own headers the file includes: they must not meet
    # the other files' own names (two files may share a header).
    get_filename_component(dir ${src} DIRECTORY)
    file(STRINGS ${src} includes REGEX "^#include \"")
    set(header_names)
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        foreach(candidate ${dir}/${header} ${CMAKE_SOURCE_DIR}/${header})
          if(candidate MATCHES "/tests/" AND EXISTS ${candidate})
            _oxel_top_level_names(${candidate} found found_aliases)
            list(APPEND header_names ${found})
            foreach(alias IN LISTS found_aliases)
              string(REGEX REPLACE "[|].*" "" alias_name "${alias}")
              list(APPEND header_names ${alias_name})
            endforeach()
            break()
          endif()
        endforeach()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    # The first batch with room and none of the names, else a new one.
    set(chosen -1)
    set(i 0)
    while(i LESS count AND chosen EQUAL -1)
      if(batch_${i}_size LESS size)
        set(free TRUE)
        foreach(name IN LISTS names alias_names)
          if(name IN_LIST batch_${i}_names OR name IN_LIST batch_${i}_header_names)
            set(free FALSE)
            break()
          endif()
        endforeach()
        foreach(name IN LISTS names header_names)
          if(name IN_LIST batch_${i}_alias_names)
            set(free FALSE)
            break()
          endif()
        endforeach()
        # The same alias name is fine only when written the same way.
        foreach(alias IN LISTS aliases)
          string(REGEX REPLACE "[|].*" "" alias_name "${alias}")
          if(alias_name IN_LIST batch_${i}_alias_names AND NOT alias IN_LIST batch_${i}_aliases)
            set(free FALSE)
            break()
          endif()
        endforeach()
        foreach(name IN LISTS header_names)
          if(name IN_LIST batch_${i}_names)
            set(free FALSE)
            break()
          endif()
        endforeach()
        if(free)
          set(chosen ${i})
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(chosen EQUAL -1)
      set(chosen ${count})
      set(batch_${chosen}_size 0)
      set(batch_${chosen}_names)
      set(batch_${chosen}_header_names)
      set(batch_${chosen}_aliases)
      set(batch_${chosen}_alias_names)
      math(EXPR count "${count} + 1")
    endif()
    math(EXPR batch_${chosen}_size "${batch_${chosen}_size} + 1")
    list(APPEND batch_${chosen}_names ${names})
    list(APPEND batch_${chosen}_header_names ${header_names})
    list(APPEND batch_${chosen}_aliases ${aliases})
    list(APPEND batch_${chosen}_alias_names ${alias_names})
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${prefix}_${chosen})
  endforeach()
  set(OXEL_UNITY_BATCH_COUNT ${count} PARENT_SCOPE)
endfunction()


# oxel_unity_target(<target> <prefix> <size> <sources...>): compiles the
# target's sources in batches of at most <size> (oxel_unity_batches).
function(oxel_unity_target target prefix size)
  oxel_unity_batches(${prefix} ${size} ${ARGN})
  set(OXEL_UNITY_BATCH_COUNT ${OXEL_UNITY_BATCH_COUNT} PARENT_SCOPE)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A batch includes the source files, which GCC then takes for headers and
  # warns of classes deriving from types of their anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# oxel_area(<target> DIRS <folders...> [EXCLUDE <files...>] [INCLUDES <folders...>]
#           [USES <areas/libraries...>])
# One static library made of the .cpp files directly inside the folders (an
# INTERFACE library when they hold headers only). INCLUDES names folders (from
# the checkout) that join the include path of the area and of everything that
# uses it, for an area whose public headers live under an include folder of
# their own; the layers check resolves includes against them too. USES names
# every area and library the area calls: an area may include and call only what its USES
# reach, directly or through the areas it uses, and the areas form layers
# without cycles. The link check (one program per area that links the whole
# area with only what it declares) fails on an undeclared call; the layers
# check (scripts/check_layers.py, run by CTest) fails on an undeclared include
# and on any cycle. A new area is one oxel_area line.
function(oxel_area name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;INCLUDES;USES" ${ARGN})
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
    if(OXEL_UNOPTIMISED_AREA_FLAGS AND OXEL_OPTIMISED_SOURCE_FLAGS AND NOT name IN_LIST OXEL_OPTIMISED_AREAS)
      list(TRANSFORM OXEL_UNINSTRUMENTED_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE uninstrumented)
      foreach(hot IN LISTS OXEL_OPTIMISED_SOURCES)
        set(hot ${CMAKE_SOURCE_DIR}/${hot})
        if(hot IN_LIST srcs)
          list(APPEND OXEL_UNBATCHED ${hot})
          # After the area's own flags: the last -O wins.
          set(flags ${OXEL_OPTIMISED_SOURCE_FLAGS})
          if(OXEL_UNINSTRUMENTED_SOURCE_FLAGS AND hot IN_LIST uninstrumented)
            set(flags ${OXEL_UNINSTRUMENTED_SOURCE_FLAGS})
          endif()
          set_source_files_properties(${hot} PROPERTIES COMPILE_OPTIONS "${flags}")
        endif()
      endforeach()
    endif()
    list(LENGTH srcs units)
    if(OXEL_UNITY_AREAS)
      oxel_unity_target(${name} ${name} ${OXEL_AREA_BATCH_SIZE} ${srcs})
      set(units ${OXEL_UNITY_BATCH_COUNT})
      # A source with flags of its own compiles without the header below.
      foreach(src IN LISTS srcs)
        get_source_file_property(own_options ${src} COMPILE_OPTIONS)
        if(src IN_LIST OXEL_UNBATCHED AND NOT own_options)
          math(EXPR units "${units} + 1")
        endif()
      endforeach()
    endif()
    if(OXEL_AREA_PCH AND units GREATER_EQUAL OXEL_AREA_PCH_MIN_BATCHES)
      target_precompile_headers(${name} PRIVATE ${OXEL_STD_PCH_HEADERS})
      # Without the time stamp the compiler cache can use the header.
      target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
      # A source with flags of its own would not match the header's.
      foreach(src IN LISTS srcs)
        get_source_file_property(own_options ${src} COMPILE_OPTIONS)
        if(own_options)
          set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
    endif()
    target_link_libraries(${name} PUBLIC Threads::Threads)
    if(OXEL_UNOPTIMISED_AREA_FLAGS AND NOT name IN_LIST OXEL_OPTIMISED_AREAS)
      target_compile_options(${name} PRIVATE ${OXEL_UNOPTIMISED_AREA_FLAGS})
    endif()
    set_property(GLOBAL APPEND PROPERTY OXEL_STATIC_AREAS ${name})
  else()
    add_library(${name} INTERFACE)
    set_property(GLOBAL APPEND PROPERTY OXEL_INTERFACE_AREAS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY OXEL_AREAS ${name})
  set_property(GLOBAL PROPERTY OXEL_AREA_DIRS_${name} ${A_DIRS})
  set_property(GLOBAL PROPERTY OXEL_AREA_INCLUDES_${name} ${A_INCLUDES})
  foreach(dir IN LISTS A_INCLUDES)
    if(srcs)
      target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${dir})
    else()
      target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/${dir})
    endif()
  endforeach()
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

  # One line per area: <target>|<folders>|<areas it uses>|<include folders>.
  set(map "# Written by CMake from the oxel_area declarations; read by scripts/check_layers.py.\n")
  foreach(area IN LISTS areas)
    get_property(dirs GLOBAL PROPERTY OXEL_AREA_DIRS_${area})
    get_property(includes GLOBAL PROPERTY OXEL_AREA_INCLUDES_${area})
    get_property(uses GLOBAL PROPERTY OXEL_AREA_USES_${area})
    set(area_uses)
    foreach(used IN LISTS uses)
      if(used IN_LIST areas)
        list(APPEND area_uses ${used})
      endif()
    endforeach()
    list(JOIN dirs "," dirs_text)
    list(JOIN area_uses "," uses_text)
    list(JOIN includes "," includes_text)
    string(APPEND map "${area}|${dirs_text}|${uses_text}|${includes_text}\n")
  endforeach()
  set(OXEL_AREA_MAP ${CMAKE_BINARY_DIR}/oxel_areas.txt PARENT_SCOPE)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/oxel_areas.txt CONTENT "${map}")

  if(OXEL_LINK_CHECK)
    # The whole archive of the area, then only what its USES bring: a call
    # into an area it does not declare is an undefined reference here.
    add_custom_target(oxel_link_check ALL)
    # One compiled main serves every area's check.
    add_library(oxel_link_check_main OBJECT ${CMAKE_SOURCE_DIR}/cmake/link_check_main.cpp)
    foreach(area IN LISTS static_areas)
      add_executable(${area}_link_check $<TARGET_OBJECTS:oxel_link_check_main>)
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
