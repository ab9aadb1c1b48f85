# The thread-sanitizer configuration (OXEL_TSAN, a build folder of its own):
# one program made of the tests that run code on several threads - the log
# writer, notifications, threads and timers, timing, sockets, the texture
# manager, the background blob extraction, the cloth workers, the smoke solver,
# the particle cloud's worker, the stage automation's receiver, the mask
# blending's worker, the MIDI input module's latch, the simulated MIDI ports'
# replay, the Art-Net node's worker with the mapping manager's queues and the
# simulated audio device's clock - linked
# with only the areas they reach, so the folder compiles a part of the
# framework instead of all of it. The 3D editor's notification queue is tested
# in the sanitizer build only: reaching it would compile the scene graph and the
# toolkit here, more than half of this folder's compile time.
set(OXEL_THREADED_TEST_SOURCES
  oxel/root/log_manager_test.cpp
  oxel/root/log_stream_test.cpp
  oxel/root/duration_log_test.cpp
  oxel/root/notification_test.cpp
  oxel/root/singleton_test.cpp
  oxel/root/callback_list_test.cpp
  oxel/gl/tex_manager_test.cpp
  oxel/vision/blob_extraction_async_test.cpp
  oxel/vision/lt_analyzer_test.cpp
  oxel/physics/cloth_test.cpp
  oxel/media/fx/fluid_solver_test.cpp
  oxel/media/fx/particle_cloud_test.cpp
  oxel/sg/automation_receiver_test.cpp
  oxel/sg/mask_blending_worker_test.cpp
  oxel/graph/graph_midi_input_latch_test.cpp
  oxel/device/midi_replay_test.cpp
  oxel/device/artnet_node_test.cpp
  oxel/device/artnet_controller_test.cpp
  oxel/device/panasonic_camera_test.cpp
  platform/asio_simulated_device_test.cpp)
file(GLOB _threaded_folders CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/oxel/threading/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/oxel/timing/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/oxel/socket/*.cpp)
list(TRANSFORM OXEL_THREADED_TEST_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
list(APPEND OXEL_THREADED_TEST_SOURCES ${_threaded_folders})
# The smoke effect's solver, the particle cloud's worker and the stage
# automation receiver alone, without the rest of their areas.
list(APPEND OXEL_THREADED_TEST_SOURCES ${PROJECT_SOURCE_DIR}/oxel/media/fx/fluid_solver.cpp
     ${PROJECT_SOURCE_DIR}/oxel/media/fx/particle_cloud.cpp
     ${PROJECT_SOURCE_DIR}/oxel/sg/automation.cpp ${PROJECT_SOURCE_DIR}/oxel/sg/automation_axis.cpp
     ${PROJECT_SOURCE_DIR}/oxel/sg/automation_protocols.cpp ${PROJECT_SOURCE_DIR}/oxel/sg/automation_protocol_names.cpp
     ${PROJECT_SOURCE_DIR}/oxel/sg/stage_automation_plugins.cpp
     # The mapping manager's side that the receiver reports to, without the toolkit.
     ${PROJECT_SOURCE_DIR}/oxel/mapping/mappable_object.cpp ${PROJECT_SOURCE_DIR}/oxel/mapping/mapping_events.cpp
     ${PROJECT_SOURCE_DIR}/oxel/mapping/mapping_defs.cpp ${PROJECT_SOURCE_DIR}/oxel/mapping/mapping_forms.cpp
     ${PROJECT_SOURCE_DIR}/oxel/mapping/mapping_manager.cpp
     # The mask blending's worker and CPU stages, without its scene and GPU parts.
     ${PROJECT_SOURCE_DIR}/oxel/blending/mask_blending.cpp ${PROJECT_SOURCE_DIR}/oxel/blending/mask_blending_cpu.cpp
     ${PROJECT_SOURCE_DIR}/oxel/blending/blending_tools.cpp
     # The MIDI input module's latch and the MIDI interface that feeds it from an input's thread.
     ${PROJECT_SOURCE_DIR}/oxel/graph/graph_base_module/graph_midi_input_module.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/midi_interface.cpp ${PROJECT_SOURCE_DIR}/oxel/io/defs.cpp
     # Without its page (no toolkit here).
     ${CMAKE_CURRENT_SOURCE_DIR}/support/midi_panel_without_toolkit.cpp
     # The MIDI interface is an I/O module.
     ${PROJECT_SOURCE_DIR}/oxel/io/io_module.cpp ${PROJECT_SOURCE_DIR}/oxel/io/io_device_finder.cpp
     # The Art-Net node's worker with its fixture list, without the fixture panel
     # and without its page (no toolkit here).
     ${PROJECT_SOURCE_DIR}/oxel/io/artnet.cpp ${PROJECT_SOURCE_DIR}/oxel/io/artnet_packets.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/artnet_socket.cpp ${PROJECT_SOURCE_DIR}/oxel/io/artnet_ports.cpp
     ${PROJECT_SOURCE_DIR}/tests/support/artnet_without_toolkit.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/dmx/dmx_value.cpp ${PROJECT_SOURCE_DIR}/oxel/io/dmx/artnet_fixture.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/dmx/artnet_fixture_manager.cpp ${PROJECT_SOURCE_DIR}/oxel/io/dmx/fixture_template.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/dmx/fixture_dmx_output.cpp ${PROJECT_SOURCE_DIR}/oxel/io/dmx/fixture_file_forms.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/dmx/artnet_fixture_manager_xml.cpp ${PROJECT_SOURCE_DIR}/oxel/io/artnet_saved_form.cpp
     ${PROJECT_SOURCE_DIR}/oxel/io/dmx/panasonic_camera.cpp ${PROJECT_SOURCE_DIR}/oxel/io/dmx/http_request.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/support/fixture_panel_without_toolkit.cpp)

# The areas those tests reach; each brings the areas it declares it uses.
set(OXEL_THREADED_TEST_AREAS oxel_base oxel_monitoring oxel_system oxel_socket oxel_gl oxel_vision oxel_physics oxel_graph
  platform_midi platform_asio)

set(exe test_threaded)
oxel_test_main(${exe} main)
list(APPEND OXEL_THREADED_TEST_SOURCES ${main})
add_executable(${exe} ${OXEL_THREADED_TEST_SOURCES})
target_link_libraries(${exe} PRIVATE ${OXEL_THREADED_TEST_AREAS}
  GTest::gtest GTest::gmock Threads::Threads CURL::libcurl)
target_compile_options(${exe} PRIVATE ${OXEL_TEST_CXX_FLAGS})
oxel_unity_target(${exe} threaded ${OXEL_TEST_BATCH_SIZE} ${OXEL_THREADED_TEST_SOURCES})
target_compile_definitions(${exe} PRIVATE OXEL_TEST_DETECT_LEAKS="0")
set(work ${CMAKE_BINARY_DIR}/test_work/threaded)
file(MAKE_DIRECTORY ${work})
# Reports in system libraries we do not own are suppressed in tsan.supp.
set(OXEL_TSAN_ENV
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/sanitizers/tsan.supp")
oxel_gtest_suites(${exe} threaded ${work} 180 "${OXEL_TSAN_ENV}")
