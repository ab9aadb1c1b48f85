# The effect plug-ins the effect tests load: one source, five variants, each a
# shared object named "<variant>.pfx" in build/test/test_plugins.
set(OXEL_TEST_PLUGIN_FOLDER ${CMAKE_BINARY_DIR}/test_plugins)
set(_plugin_variants complete no_render failing_second oversized_text no_instance)
set(_plugin_targets)
list(LENGTH _plugin_variants _count)
math(EXPR _last "${_count} - 1")
foreach(i RANGE ${_last})
  list(GET _plugin_variants ${i} variant)
  set(target test_plugin_${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_plugin.cpp)
  target_compile_definitions(${target} PRIVATE TEST_PLUGIN_VARIANT=${i})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE OpenGL::GL)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant} SUFFIX ".pfx"
                                             LIBRARY_OUTPUT_DIRECTORY ${OXEL_TEST_PLUGIN_FOLDER}
                                             CXX_VISIBILITY_PRESET hidden)
  list(APPEND _plugin_targets ${target})
endforeach()
foreach(user test_oxel_media_fx test_app)
  if(TARGET ${user})
    target_compile_definitions(${user}_objects PRIVATE OXEL_TEST_PLUGIN_FOLDER="${OXEL_TEST_PLUGIN_FOLDER}")
    add_dependencies(${user} ${_plugin_targets})
  endif()
endforeach()

# The graph-module plug-ins the graph tests load: "noise.pgr" complete and
# "unbindable.pgr" lacking one entry point, in build/test/test_graph_plugins.
set(OXEL_TEST_GRAPH_PLUGIN_FOLDER ${CMAKE_BINARY_DIR}/test_graph_plugins)
set(_graph_plugin_targets)
foreach(variant IN ITEMS noise:0 unbindable:1)
  string(REPLACE ":" ";" parts "${variant}")
  list(GET parts 0 name)
  list(GET parts 1 number)
  set(target graph_test_plugin_${name})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/graph_test_plugin.cpp)
  target_compile_definitions(${target} PRIVATE GRAPH_TEST_PLUGIN_VARIANT=${number})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name} SUFFIX ".pgr"
                                             LIBRARY_OUTPUT_DIRECTORY ${OXEL_TEST_GRAPH_PLUGIN_FOLDER}
                                             CXX_VISIBILITY_PRESET hidden)
  list(APPEND _graph_plugin_targets ${target})
endforeach()
foreach(user test_oxel_graph test_app)
  if(TARGET ${user})
    target_compile_definitions(${user}_objects PRIVATE OXEL_TEST_GRAPH_PLUGIN_FOLDER="${OXEL_TEST_GRAPH_PLUGIN_FOLDER}")
    add_dependencies(${user} ${_graph_plugin_targets})
  endif()
endforeach()
