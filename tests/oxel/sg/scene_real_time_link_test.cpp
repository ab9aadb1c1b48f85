// The scene's side of the tracked cameras: which cameras keep their pose
// from their beacons, and a received pose reaching a camera's view and the
// views of the projectors below it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/pt_packet.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/math/rotation.h"
#include "oxel/timing/clock.h"
#include "oxel/vision/lt_id_manager.h"
#include "platform/camera_library/camera_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/scene_real_time_link.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "tests/support/eventually.h"

namespace oxel::sg {
namespace {

using matrix4 = math::matrix<4, 4, double>;
using vector3 = math::vector<3, double>;

// A tracked camera with a projector below it and a beacon object it is
// calibrated against, all in the current scene state.
class real_time_scene : public ::testing::Test {
 protected:
  // The scene is built so that one camera meets the conditions for tracking and the other does
  // not. Tests change single parts of this setup, so its ids, key and state entries must agree
  // with each other.
  void SetUp() override {
    camera_ = scene_.add_primitive("Camera", nullptr);
    projector_ = scene_.add_primitive("Projector", camera_);
    beacons_ = scene_.add_primitive("Object", nullptr);
    untracked_ = scene_.add_primitive("Camera", nullptr);
    ASSERT_NE(camera_, nullptr);
    ASSERT_NE(beacons_, nullptr);
    // Beacon positions are given in the object's own coordinates. The translation two lines below
    // moves them, so beacon 22 ends at (1, 2, 0) in the world.
    beacons_->add_ps_item({21, {0.0, 0.0, 0.0}});
    beacons_->add_ps_item({22, {1.0, 0.0, 0.0}});
    beacons_->set_translation({0.0, 2.0, 0.0}, true);
    dynamic_cast<virtual_camera*>(camera_)->set_linked_camera_data_id(9);
    key_ = camera_->get_current_projector_key();
    ASSERT_NE(key_, nullptr);
    key_->fix_rt_calib = true;
    // The view refers to the beacon object by id. A received pose must name the same reference in
    // vc_ref_id, otherwise it is refused.
    key_->get_current_view()->set_prim_ref_id(beacons_->get_id());
    // Powers of two such as 0.125 and 0.0625 have exact binary forms, so the tests can compare
    // them with EXPECT_EQ.
    key_->get_current_view()->get_calib_interface().p_err = 0.125;
    scene_state_key* state = scene_.get_scene_presets().get_current_scene_preset();
    ASSERT_NE(state, nullptr);
    // The state is rebuilt from nothing, with one entry for each primitive that names its current
    // key. The tracked camera comes first, and a test below relies on that when it erases the
    // first entry.
    state->get_entries().clear();
    for (primitive* p : {camera_, projector_, beacons_, untracked_})
      state->add_entry({p->get_id(), p->get_animation_keys().current_id, -1});
  }

  // A pose addressed to the tracked camera, its current key and the view's reference; a test
  // alters one of these three at a time to get a wrong address. It reads members filled by SetUp.
  calibration::pt_packet packet(double x) const {
    calibration::pt_packet p;
    p.sg_id = camera_->get_id();
    p.pak_id = key_->id;
    p.vc_ref_id = beacons_->get_id();
    // The pose holds a rotation as well as a shift, so an inverse that only negated the
    // translation would not pass for the right one.
    p.pt_m = matrix4(math::rotation_y(0.1), vector3(x, 0.0, 0.0));
    p.pe = 0.0625;
    return p;
  }

  // The scene is declared before the link built on it, so it is constructed first and destroyed
  // last. The raw pointers below refer to primitives and a key of this scene.
  scene_graph scene_;
  scene_real_time_link link_{scene_};
  primitive* camera_ = nullptr;
  primitive* projector_ = nullptr;
  primitive* beacons_ = nullptr;
  primitive* untracked_ = nullptr;
  projector_animation_key* key_ = nullptr;
};

TEST_F(real_time_scene, the_tracked_cameras_of_the_current_state_come_with_their_beacons) {
  std::vector<calibration::real_time_camera> cameras;
  ASSERT_TRUE(link_.get_real_time_cameras(cameras));
  ASSERT_EQ(cameras.size(), 1u) << "the other camera's key has real-time calibration off";
  const calibration::real_time_camera& c = cameras[0];
  EXPECT_EQ(c.id, camera_->get_id());
  EXPECT_EQ(c.label, camera_->get_label());
  EXPECT_EQ(c.input_device, 9);
  EXPECT_EQ(c.key_id, key_->id);
  EXPECT_EQ(c.view_reference, beacons_->get_id());
  EXPECT_EQ(c.calibration.p_err, 0.125);
  ASSERT_EQ(c.beacons.size(), 2u);
  EXPECT_EQ(c.beacons[1].id, 22);
  // The object's translation is already applied: (1, 0, 0) in the object becomes (1, 2, 0) in the
  // world.
  EXPECT_LT(math::length(c.beacons[1].position - vector3(1.0, 2.0, 0.0)), 1e-12) << "world coordinates";

  // A camera left out of the state is not tracked.
  scene_.get_scene_presets().get_current_scene_preset()->get_entries().erase(
      scene_.get_scene_presets().get_current_scene_preset()->get_entries().begin());
  // Having no tracked camera is not a failure: the call still returns true, and it empties the
  // vector, which held one camera from the first call.
  ASSERT_TRUE(link_.get_real_time_cameras(cameras));
  EXPECT_TRUE(cameras.empty());
}

TEST_F(real_time_scene, a_pose_reaches_the_camera_view_and_its_projectors_and_a_wrong_address_changes_nothing) {
  const calibration::pt_packet p = packet(0.25);
  // Each copy is wrong in a single field, so each of the three address checks is tried on its own.
  calibration::pt_packet wrong_key = p, wrong_view = p, not_a_device = p;
  wrong_key.pak_id += 100;
  wrong_view.vc_ref_id = untracked_->get_id();
  not_a_device.sg_id = beacons_->get_id();
  for (const calibration::pt_packet& w : {wrong_key, wrong_view, not_a_device}) EXPECT_FALSE(link_.apply_pose(w));
  // Still the starting pose after all three refusals, which shows that nothing was written before
  // an address was found to be wrong.
  EXPECT_EQ(key_->get_current_view()->get_calib_interface().pose_transform, matrix4::identity());

  ASSERT_TRUE(link_.apply_pose(p));
  const calibration::calibration_3d_interface& camera_view = key_->get_current_view()->get_calib_interface();
  EXPECT_EQ(camera_view.pose_transform, p.pt_m);
  EXPECT_EQ(camera_view.p_err, 0.0625);
  const calibration::calibration_3d_interface& below =
      projector_->get_current_projector_key()->get_current_view()->get_calib_interface();
  // The projector below the camera gets the very same pose and error, not one combined with its
  // place in the tree.
  EXPECT_EQ(below.pose_transform, p.pt_m);
  EXPECT_EQ(below.p_err, 0.0625);
  // The stored inverse must be renewed together with the pose: applying one after the other has to
  // bring (1, 2, 3) back to itself.
  EXPECT_LT(math::length((below.pose_inv * below.pose_transform).transform_point({1, 2, 3}) - vector3(1, 2, 3)), 1e-12);
}

TEST_F(real_time_scene, a_pose_received_over_loopback_reaches_the_scene_on_the_engines_update) {
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  calibration::real_time_calibration& rt = slac->get_real_time_calibration();
  socket::SOCKET_UDP_V3 probe(1);
  // Port 0 lets the system pick a free port. The probe reads its number and is then reset, so that
  // the receiver can bind that port itself.
  probe.bind(0, "127.0.0.1");
  const int port = probe.get_bound_port();
  probe.reset();
  rt.set_port(port);
  rt.listen("127.0.0.1");
  socket::SOCKET_UDP_V3 sender(0);
  const calibration::pt_packet p = packet(-0.5);
  // UDP gives no promise of delivery, and a datagram may not be there yet when it is read, so each
  // try sends again until one has been received.
  ASSERT_TRUE(test::eventually([&] {
    rt.receive();  // binds, then reads (the timer's first tick comes later)
    sender.send_string(calibration::write_pt_packet(p), port, "127.0.0.1");
    rt.receive();
    return !rt.get_received().empty();
  }));
  // Receiving only stores the pose; this update carries it into the scene.
  slac->update();
  const matrix4& pose = key_->get_current_view()->get_calib_interface().pose_transform;
  // The pose's x shift was sent as -0.5, so the sum should be close to zero. The small tolerance
  // leaves room for rounding on the way.
  EXPECT_LT(std::fabs(pose(0, 3) + 0.5), 1e-6);
  EXPECT_EQ(projector_->get_current_projector_key()->get_current_view()->get_calib_interface().pose_transform, pose);
}

// The whole road: a simulated tracking camera sees four blinking beacons,
// its light tracker names them, the compute pass solves the camera's pose
// from them and sends it over loopback, and the engine's frame puts it into
// the scene camera's view (and its projector's), which started 3 cm off.
TEST_F(real_time_scene, four_blinking_beacons_bring_the_scene_camera_view_to_the_tracking_cameras_pose) {
  namespace lib = platform::camera_library;
  // These devices and the script are shared by the whole process, so they are cleared both before
  // and after the test. The input devices go first, followed by the device singleton, the
  // library's manager and its script.
  const auto reset_devices = [] {
    input_device::input_device_manager::instance().clear();
    singleton<device::optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  };
  reset_devices();
  // Atomic because the clock may be read on other threads. The time source holds a reference to
  // this local variable, so it has to be replaced before the test returns.
  std::atomic<double> now_us{1e9};
  timing::set_time_source([&] { return now_us.load(); });

  // Beacons 21 to 24, 2 m in front of a 160 x 120 camera at the origin.
  const std::vector<vector3> places{{0.0, 0.0, 2.0}, {0.3, 0.05, 2.2}, {-0.05, 0.25, 1.8}, {-0.25, -0.15, 2.1}};
  vision::lt_id_manager ids;
  // The code length is set before the first id_to_code call, since the codes written into the
  // script depend on it.
  ids.set_code_length(14);
  std::string script = "camera serial=93 width=160 height=120 f=160\n";
  // The fixture's two beacons and its offset are removed, so that the positions added below are
  // world coordinates and equal the marker positions in the script.
  beacons_->clear_ps_items();
  beacons_->set_translation({0.0, 0.0, 0.0}, true);
  for (int i = 0; i < 4; ++i) {
    const vector3& p = places[static_cast<std::size_t>(i)];
    script += "marker x=" + std::to_string(p[0]) + " y=" + std::to_string(p[1]) + " z=" + std::to_string(p[2]) +
              " code=" + std::to_string(ids.id_to_code(21 + i)) + "\n";
    beacons_->add_ps_item({21 + i, p});
  }
  std::string error;
  ASSERT_TRUE(lib::load_script(script, &error)) << error;
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device::input_device_manager& devices = input_device::input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  const int slot = devices.get_input_devices().begin()->first;
  auto* tracker = input_device::as_optitrack_input_device(devices.get_input_devices().begin()->second.get());
  ASSERT_NE(tracker, nullptr);
  // Replaces the fixture's 9 with the real slot, which ties the scene camera to the simulated one.
  dynamic_cast<virtual_camera*>(camera_)->set_linked_camera_data_id(slot);

  // The scene camera's lens is the tracking camera's (normalised pixels, y
  // downwards); its pose starts 3 cm off.
  const calibration::projection_model lens(4.0 / 3.0, 1.0, 0.0, {0.0, 0.0}, {0.0, 0.0}, math::matrix<3, 3, double>(),
                                           {0.0, 0.0, 0.0});
  // A reference into the live view: beacons_in_place sees each pose as soon as it is applied.
  calibration::calibration_3d_interface& view = key_->get_current_view()->get_calib_interface();
  view.set_affine_matrix(lens.get_projection_matrix().to_matrix4());
  view.set_pose_transform(matrix4::translation(0.03, 0.0, 0.0));

  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  calibration::real_time_calibration& rt = slac->get_real_time_calibration();
  socket::SOCKET_UDP_V3 probe(1);
  probe.bind(0, "127.0.0.1");
  const int port = probe.get_bound_port();
  probe.reset();
  rt.set_port(port);
  rt.listen("127.0.0.1");
  rt.set_destination_address("127.0.0.1");
  config_singleton::set_static_menu_state(25, true);
  slac->set_local_mode(true);

  // The simulated camera stands at the origin, so the right pose maps each beacon onto itself. The
  // starting pose moves every point by 0.03 m, thirty times the limit of 0.001.
  const auto beacons_in_place = [&] {
    for (const vector3& p : places)
      if (math::length(view.pose_transform.transform_point(p) - p) > 0.001) return false;
    return true;
  };
  bool reached = false;
  // Guards against a start that already passes, which would end the loop before any pose had been
  // solved.
  EXPECT_FALSE(beacons_in_place());
  // At most 400 frames of 10,000 microseconds, which is 4 seconds of simulated time.
  for (int frame = 0; frame < 400 && !reached; ++frame) {
    const int last = tracker->get_camera()->get_last_frame_id();
    const int next = last < 0 ? 1 : last + 1;  // the library's ids start at 1
    now_us = now_us + 10'000.0;
    lib::manager::advance();
    // The new frame must have arrived before the compute pass runs, or that pass would work on the
    // previous one.
    ASSERT_TRUE(test::eventually([&] { return tracker->get_camera()->get_last_frame_id() >= next; }));
    // Solving and sending, reading, and applying run in this order, so a pose can reach the view
    // within one frame. If the datagram comes later, a following round picks it up.
    rt.compute();  // the tick, without waiting for the timer
    rt.receive();
    slac->update();  // beacon tracking switched on, then the received pose applied
    reached = beacons_in_place();
  }
  EXPECT_TRUE(tracker->get_camera_settings().analyze) << "the tracked camera decodes its beacons";
  EXPECT_TRUE(reached) << "the view's pose puts the beacons within 1 mm of where they are";
  EXPECT_EQ(projector_->get_current_projector_key()->get_current_view()->get_calib_interface().pose_transform,
            view.pose_transform);

  // The settings changed above belong to shared objects and would otherwise carry over into later
  // tests.
  slac->set_local_mode(false);
  rt.set_destination_address("");
  config_singleton::set_static_menu_state(25, false);
  reset_devices();
  timing::set_time_source({});
}

}  // namespace
}  // namespace oxel::sg
