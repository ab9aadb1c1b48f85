// Tracked cameras' poses: the pose datagram's text, its reception on a
// loopback socket, the per-frame choice of cameras, the filtered and
// predicted pose, and the compute pass that sends it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/pt_packet.h"
#include "oxel/calibration_tools/real_time_calibration.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_manager.h"
#include "oxel/math/rotation.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace oxel::calibration {
namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix4 = math::matrix<4, 4, double>;
using rigid_point = slac_reference_object::rigid_point;

// ---- The datagram's text ----

TEST(pt_packet, the_text_is_the_tags_in_order_with_unsigned_ids_and_finite_values) {
  // The expected text below is compared as one string, so tag order, spaces and line breaks belong
  // to the contract: one matrix row per line, the opening tag before the first row and the closing
  // tag after the last.
  pt_packet p;
  p.sg_id = -12;
  // Printed as unsigned: -1 becomes 2^32 - 1 = 4294967295, while the -12 of sg_id keeps its sign.
  p.pak_id = -1;
  p.vc_ref_id = 7;
  // The infinity at row 1, column 0 and the NaN at row 2, column 1 come out as 0. Finite values
  // carry six significant digits: 1234567 becomes 1.23457e+06 and -0.333333333 becomes -0.333333.
  p.pt_m = matrix4(0.5, -2.0, 0.0, 1.25e-07,  //
                   std::numeric_limits<double>::infinity(), 1.0, 0.0, 1234567.0,  //
                   0.0, std::numeric_limits<double>::quiet_NaN(), 1.0, -0.333333333,  //
                   0.0, 0.0, 0.0, 1.0);
  p.pe = 0.00125;
  EXPECT_EQ(write_pt_packet(p),
            "<pt_packet>\n"
            "<sg_id> -12 </sg_id>\n"
            "<pak_id> 4294967295 </pak_id>\n"
            "<vc_ref_id> 7 </vc_ref_id>\n"
            "<pt_m> 0.5 -2 0 1.25e-07\n"
            "0 1 0 1.23457e+06\n"
            "0 0 1 -0.333333\n"
            "0 0 0 1 </pt_m>\n"
            "<pe> 0.00125 </pe>\n"
            "</pt_packet>\n");
}

TEST(pt_packet, a_written_packet_reads_back) {
  pt_packet p;
  p.sg_id = 31;
  p.pak_id = -1;
  p.vc_ref_id = 2;
  // These values are exact in binary and need fewer than six digits, so they pass through the text
  // without rounding and the checks below can ask for equality.
  p.pt_m = matrix4(1, 0, 0, 0.25, 0, 0, -1, 2, 0, 1, 0, -0.5, 0, 0, 0, 1);
  p.pe = 0.5;
  pt_packet read;
  ASSERT_TRUE(parse_pt_packet(write_pt_packet(p), read));
  EXPECT_EQ(read.sg_id, 31);
  EXPECT_EQ(read.pak_id, -1) << "4294967295 is -1 again";
  EXPECT_EQ(read.vc_ref_id, 2);
  EXPECT_EQ(read.pt_m, p.pt_m);
  EXPECT_EQ(read.pe, 0.5);
}

// The defaults are -1 for the ids, the identity for the matrix and -1.0 for pe. The text may also
// be on one line, since tokens are separated by any white space.
TEST(pt_packet, missing_fields_keep_their_defaults_and_unknown_tokens_are_skipped) {
  pt_packet read;
  ASSERT_TRUE(parse_pt_packet("<pt_packet> <sg_id> 4 </sg_id> </pt_packet>", read));
  EXPECT_EQ(read.sg_id, 4);
  EXPECT_EQ(read.pak_id, -1);
  EXPECT_EQ(read.vc_ref_id, -1);
  EXPECT_EQ(read.pt_m, matrix4::identity());
  EXPECT_EQ(read.pe, -1.0);
  // The same packet is reused on purpose: sg_id was 4 and is -1 afterwards, so parsing starts from
  // the defaults and does not merge with what the packet held. The tag <extra> and its 9 are
  // passed over.
  ASSERT_TRUE(parse_pt_packet("<pt_packet>\n<extra> 9 <pe> 0.25 </pe>\n</pt_packet>\n", read));
  EXPECT_EQ(read.sg_id, -1);
  EXPECT_EQ(read.pe, 0.25);
}

TEST(pt_packet, a_text_not_opening_with_the_tag_is_refused_untouched) {
  // The last text has its opening tag glued to an x. The tag has to be a token of its own, so this
  // is refused like a foreign one.
  for (const char* text : {"", "  ", "<SLAC> <sg_id> 4 </sg_id> </SLAC>", "pt_packet <sg_id> 4 </sg_id>",
                           "<pt_packet>x <sg_id> 4 </sg_id>"}) {
    pt_packet read;
    // 99 differs from the default -1, so a parser that reset the packet before refusing the text
    // would be noticed.
    read.sg_id = 99;
    EXPECT_FALSE(parse_pt_packet(text, read)) << text;
    EXPECT_EQ(read.sg_id, 99) << text;
  }
}

// A wrong closing tag is bad input: one warning names the datagram, never
// an assertion, and the values around it are kept.
TEST(pt_packet, wrong_closing_tags_are_one_warning_naming_the_datagram_and_the_values_kept) {
  // `fault` is the middle part of the expected warning. `sg_id` and `pe` are the values expected
  // afterwards, -1 and -1.0 where the text gives none.
  struct case_t {
    const char* text;
    const char* fault;
    std::int32_t sg_id;
    double pe;
  };
  // A value is stored before its closing tag is looked at, so it outlives a wrong one. The wrong
  // tag is consumed in place of the right one: after </pak_id2> the sg_id of 5 is still read. In
  // the last case </pt_packet> stands in for </sg_id>, and the text ending there brings no second
  // warning.
  const case_t cases[] = {
      {"<pt_packet> <sg_id> 4 </pe> </pt_packet>", "has \"</pe>\" where </sg_id> belongs", 4, -1.0},
      {"<pt_packet> <pak_id> 3 </pak_id2> <sg_id> 5 </sg_id> </pt_packet>",
       "has \"</pak_id2>\" where </pak_id> belongs", 5, -1.0},
      {"<pt_packet> <pe> 0.5 </sg_id> </pt_packet>", "has \"</sg_id>\" where </pe> belongs", -1, 0.5},
      {"<pt_packet> <pt_m> 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 </pe> <pe> 0.5 </pe> </pt_packet>",
       "has \"</pe>\" where </pt_m> belongs", -1, 0.5},
      {"<pt_packet> <vc_ref_id> 2 </sg_id> </pt_packet>", "has \"</sg_id>\" where </vc_ref_id> belongs", -1, -1.0},
      {"<pt_packet> <sg_id> 6 </sg_id>", "ends before </pt_packet>", 6, -1.0},
      {"<pt_packet> <sg_id> 7 </pt_packet>", "has \"</pt_packet>\" where </sg_id> belongs", 7, -1.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text);
    test::log_capture log;
    pt_packet read;
    ASSERT_TRUE(parse_pt_packet(c.text, read));
    EXPECT_EQ(read.sg_id, c.sg_id);
    EXPECT_EQ(read.pe, c.pe);
    EXPECT_EQ(log.count(WARNING, std::string("pose datagram <pt_packet>: the saved record ") + c.fault +
                                     "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    // The count above checks the wording; this one, without a text, shows that no other warning
    // came with it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

// ---- Reception over loopback ----

// A free loopback port: bound to port 0 first, then let go.
int free_port() {
  socket::SOCKET_UDP_V3 probe(1);
  probe.bind(0, "127.0.0.1");
  return probe.get_bound_port();
}

// The other fields keep their defaults, among them the identity as pose, so the packet passes
// is_applicable_pose.
pt_packet packet_of(std::int32_t sg_id, double pe) {
  pt_packet p;
  p.sg_id = sg_id;
  p.pe = pe;
  return p;
}

// A real_time_calibration that listens on a loopback port, and a second socket that sends to it.
// Tests send first and then call receive() themselves, so each call stands for one tick.
class real_time_loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the timer stopped, datagrams are read just when a test calls receive(). The checks on
    // what one tick reads depend on this.
    rt_.get_exchange_timer().stop_timer();
    port_ = free_port();
    ASSERT_GT(port_, 0);
    rt_.set_port(port_);
    rt_.listen("127.0.0.1");
    // A datagram sent to a port nobody has bound is lost, so this call has to come before the
    // first send.
    rt_.receive();  // binds
  }
  // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs on.
  void send(const std::string& text) { ASSERT_GT(sender_.send_string(text, port_, "127.0.0.1"), 0); }

  real_time_calibration rt_;
  socket::SOCKET_UDP_V3 sender_{0};
  int port_ = 0;
};

// Four datagrams leave two entries: camera 3 goes from 0.1 to 0.3, and the <SLAC> text is skipped
// without ending the reading, since the packets after it still arrive.
TEST_F(real_time_loopback, the_newest_packet_of_a_camera_wins_and_foreign_datagrams_are_dropped) {
  send(write_pt_packet(packet_of(3, 0.1)));
  send("<SLAC> <stop/> </SLAC>");
  send(write_pt_packet(packet_of(8, 0.2)));
  send(write_pt_packet(packet_of(3, 0.3)));
  rt_.receive();
  const std::map<std::int32_t, pt_packet> received = rt_.get_received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received.at(3).pe, 0.3);
  EXPECT_EQ(received.at(8).pe, 0.2);
}

TEST_F(real_time_loopback, a_tick_reads_at_most_one_hundred_datagrams) {
  // Ids run from 0 to 104, so the highest id received tells where a tick stopped: 0 to 99 in the
  // first, 100 to 104 in the second.
  for (int i = 0; i < 105; ++i) send(write_pt_packet(packet_of(i, 1.0)));
  rt_.receive();
  std::map<std::int32_t, pt_packet> received = rt_.get_received();
  ASSERT_EQ(received.size(), 100u);
  EXPECT_EQ(received.rbegin()->first, 99);
  rt_.receive();
  received = rt_.get_received();
  ASSERT_EQ(received.size(), 5u) << "the next tick's packets replace the pending ones";
  EXPECT_EQ(received.begin()->first, 100);
  rt_.receive();
  EXPECT_EQ(rt_.get_received().size(), 5u) << "an empty tick leaves them";
}

// Without listen() the tick is still counted, but no socket gets bound, hence the port of -1.
TEST(real_time_calibration, nothing_is_received_before_listening) {
  real_time_calibration rt;
  rt.get_exchange_timer().stop_timer();
  rt.receive();
  EXPECT_EQ(rt.get_socket().get_bound_port(), -1);
  EXPECT_EQ(rt.get_receive_count(), 1);
}

// ---- The filtered and predicted pose ----

// A camera 4 units before the origin, turned a little, as the scene keeps
// its view's calibration (points in front at negative depth).
calibration_3d_interface tracked_camera() {
  const projection_model device(1.0, 1.2, 0.0, vector2(0.02, -0.01), vector2(0.0, 0.0),
                                math::rotation_x(0.15) * math::rotation_y(-0.2), vector3(0.1, -0.05, 4.0));
  calibration_3d_interface c;
  // The minus sign multiplies the three homogeneous coordinates by -1. The image position is a
  // ratio of them and stays the same; what changes is the sign of the depth.
  c.set_affine_matrix((-device.get_projection_matrix()).to_matrix4());
  return c;
}

// The four points do not lie in one plane, and their ids are positive. Tests rely on the order
// too: index 0 is beacon 11 and index 2 is beacon 13.
std::vector<rigid_point> four_beacons() {
  return {{11, {0.0, 0.0, 0.0}}, {12, {0.5, 0.0, 0.1}}, {13, {0.0, 0.6, -0.2}}, {14, {-0.4, 0.3, 0.3}}};
}

// The rotation is fixed and x alone varies, so a test moves the camera along one axis. Even
// moved_pose(0) is not the identity.
matrix4 moved_pose(double x) {
  return matrix4(math::rotation_z(0.05) * math::rotation_x(-0.03), vector3(x, 0.02, -0.01));
}

// The largest absolute difference between two elements at the same place, so one tolerance bounds
// the whole matrix.
double largest_difference(const matrix4& a, const matrix4& b) {
  double d = 0.0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) d = std::max(d, std::fabs(a(r, c) - b(r, c)));
  return d;
}

// Builds an entry without a real_time_calibration around it, so that update_predicted_pose can be
// driven with invented times. It starts with no filters, a last update at 0 and the pose
// moved_pose(0.1).
real_time_calibration::camera_entry entry_with(std::vector<rigid_point> beacons) {
  real_time_calibration::camera_entry e;
  e.beacons = std::move(beacons);
  e.interface = tracked_camera();
  e.interface.set_pose_transform(moved_pose(0.1));
  return e;
}

TEST(real_time_pose, without_noise_or_look_ahead_the_pose_stays_what_it_was) {
  real_time_calibration::camera_entry e = entry_with(four_beacons());
  // Each pass starts from the pose the previous one wrote, so a small bias in the filters would
  // add up over the three passes.
  for (std::int64_t t : {5000, 5010, 5020}) {
    e.update_predicted_pose(t);
    EXPECT_LT(largest_difference(e.interface.pose_transform, moved_pose(0.1)), 1e-9) << t;
    // The stored inverse has to be renewed together with the pose; a stale one would fail here.
    EXPECT_LT(largest_difference(e.interface.pose_inv * e.interface.pose_transform, matrix4::identity()), 1e-9);
  }
  EXPECT_EQ(e.filters.size(), 4u);
  EXPECT_EQ(e.filters.at(12).filter.get_history_capacity(), 5);
  // One sample per pass: three passes fill three of the five places.
  EXPECT_EQ(e.filters.at(12).filter.get_history().size(), 3u);
}

TEST(real_time_pose, a_pose_moving_one_metre_per_second_is_predicted_its_look_ahead_ahead) {
  real_time_calibration::camera_entry e = entry_with(four_beacons());
  // In seconds, unlike the times passed to update_predicted_pose, which are milliseconds. At 1 m/s
  // it is worth 0.05 along x.
  e.prediction_time = 0.05;
  for (int i = 0; i <= 50; ++i) {
    // The pose is set anew before each pass because the update overwrites it with the predicted
    // one, which would otherwise become the next measurement.
    e.interface.set_pose_transform(moved_pose(0.01 * i));  // 1 m/s along x, 10 ms apart
    e.update_predicted_pose(10000 + 10 * i);
  }
  // The last measured x is 0.01 * 50 = 0.5, so 0.55 is expected. The tolerance of 0.005 is a tenth
  // of the look-ahead, so a pose left at 0.5 fails.
  const matrix4 expected = moved_pose(0.5 + 0.05);
  EXPECT_LT(std::fabs(e.interface.pose_transform(0, 3) - expected(0, 3)), 0.005);
  EXPECT_LT(largest_difference(e.interface.pose_transform, expected), 0.005);
}

TEST(real_time_pose, a_beacon_missing_for_one_pass_restarts_its_filter) {
  real_time_calibration::camera_entry e = entry_with(four_beacons());
  e.update_predicted_pose(1000);
  e.update_predicted_pose(1010);
  EXPECT_EQ(e.filters.at(13).filter.get_history().size(), 2u);
  std::vector<rigid_point> three = four_beacons();
  // Index 2 is beacon 13. Its filter is erased in the very pass that lacks it, while the other
  // beacons keep their history.
  three.erase(three.begin() + 2);
  e.beacons = three;
  e.update_predicted_pose(1020);
  EXPECT_EQ(e.filters.count(13), 0u);
  EXPECT_EQ(e.filters.at(12).filter.get_history().size(), 3u);
  e.beacons = four_beacons();
  e.update_predicted_pose(1030);
  EXPECT_EQ(e.filters.at(13).filter.get_history().size(), 1u) << "a new filter";
  EXPECT_EQ(e.filters.at(12).filter.get_history().size(), 4u);
}

// Two rules meet here. A pass whose error reaches the limit feeds no sample to the filters, and
// once more than 1000 ms have gone by since last_update_ms the filters are replaced by new ones,
// which sets last_update_ms too.
TEST(real_time_pose, a_high_error_corrects_nothing_and_a_second_without_correction_restarts_every_filter) {
  real_time_calibration::camera_entry e = entry_with(four_beacons());
  e.reject_high_error = true;
  e.max_error_px = 2.0;
  // max_error_px is in pixels and p_err is a fraction of 1024 of them, so this is 2.0 pixels
  // without rounding. Equality already counts as too high.
  e.interface.p_err = 2.0 / 1024.0;  // exactly the limit
  e.update_predicted_pose(3000);  // the first pass restarts (last update 0)
  EXPECT_EQ(e.last_update_ms, 3000);
  e.update_predicted_pose(3500);
  EXPECT_EQ(e.last_update_ms, 3000) << "no correction";
  EXPECT_TRUE(e.filters.at(11).filter.get_history().empty());
  // A new filter has order 2, so a 3 that is still there proves that the object was not replaced.
  e.filters.at(11).filter.set_order(3);  // marks the filter that lives on
  e.update_predicted_pose(4000);
  EXPECT_EQ(e.filters.at(11).filter.get_order(), 3) << "exactly one second: kept";
  // 4000 - 3000 = 1000 does not exceed the second, but 4001 - 3000 = 1001 does.
  e.update_predicted_pose(4001);
  EXPECT_EQ(e.last_update_ms, 4001);
  EXPECT_EQ(e.filters.at(11).filter.get_order(), 2) << "restarted";
  // One pixel is below the limit of two, so the pass at 4011 adds the first sample to the filter
  // that was restarted at 4001.
  e.interface.p_err = 1.0 / 1024.0;
  e.update_predicted_pose(4011);
  EXPECT_EQ(e.last_update_ms, 4011);
  EXPECT_EQ(e.filters.at(11).filter.get_history().size(), 1u) << "below the limit it corrects";
}

// Beacons with negative ids get no filter, so three of them end like an empty list. The comparison
// is exact because the pose must be left alone, not computed again.
TEST(real_time_pose, without_a_filtered_beacon_the_previous_pose_stays) {
  for (const std::vector<rigid_point>& beacons :
       {std::vector<rigid_point>{}, std::vector<rigid_point>{{-1, {0, 0, 0}}, {-3, {1, 0, 0}}, {-2, {0, 1, 0}}}}) {
    real_time_calibration::camera_entry e = entry_with(beacons);
    e.update_predicted_pose(2000);
    EXPECT_EQ(e.interface.pose_transform, moved_pose(0.1));
    EXPECT_TRUE(e.filters.empty());
  }
}

// ---- The frame: the cameras, and the received poses ----

class fake_scene : public real_time_scene_link {
 public:
  // The list is filled even when the result is false, so the caller has to go by the result and
  // not by the list.
  bool get_real_time_cameras(std::vector<real_time_camera>& out) override {
    out = cameras;
    return has_scene_state;
  }
  // A packet is recorded before its id is compared, so `applied` also holds the ones reported as
  // dropped.
  bool apply_pose(const pt_packet& packet) override {
    applied.push_back(packet);
    return packet.sg_id != dropped_id;
  }
  std::vector<real_time_camera> cameras;
  bool has_scene_state = true;
  std::vector<pt_packet> applied;
  // No test uses a camera with this id, so by default nothing is dropped.
  std::int32_t dropped_id = -100;
};

// The numbers are chosen to be recognised later: key_id 40 + id comes back as pak_id, for example
// 52 for camera 12, view_reference as vc_ref_id, and input_device as camera_data_id.
real_time_camera scene_camera(std::int32_t id, std::int32_t input_device) {
  real_time_camera c;
  c.id = id;
  c.label = "Cam " + std::to_string(id);
  c.input_device = input_device;
  c.key_id = 40 + id;
  c.view_reference = 70;
  c.beacons = four_beacons();
  c.calibration = tracked_camera();
  return c;
}

TEST(real_time_calibration, prepare_keeps_the_real_time_cameras_and_switches_on_their_beacon_tracking) {
  input_device::input_device_manager& manager = input_device::input_device_manager::instance();
  // The manager is one object for the whole process, so it is emptied here and at the end to keep
  // these devices out of other tests.
  manager.clear();
  auto tracker = test::add_tracking_camera_device(6, "OptiTrack - 6");
  // This device does not come from the tracking helper, yet its camera is kept like the other one.
  auto plain = test::add_test_input_device(7, "capture");
  real_time_calibration rt;
  rt.get_exchange_timer().stop_timer();
  fake_scene scene;
  rt.set_scene_link(&scene);
  scene.cameras = {scene_camera(1, 6), scene_camera(2, 7)};
  EXPECT_FALSE(tracker->get_camera_settings().analyze);
  rt.update();
  EXPECT_TRUE(rt.get_cameras().empty()) << "only the server that computes prepares";
  rt.set_enabled(true);
  rt.update();
  EXPECT_TRUE(tracker->get_camera_settings().analyze);
  // This is a copy, which is why it is fetched again after the next update.
  std::map<std::int32_t, real_time_calibration::camera_entry> cameras = rt.get_cameras();
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras.at(2).camera_data_id, 7);
  EXPECT_EQ(cameras.at(2).pak_id, 42);
  EXPECT_EQ(cameras.at(2).vc_ref_id, 70);
  EXPECT_EQ(cameras.at(2).label, "Cam 2");

  // An entry keeps its own pose while the scene's view changes.
  ASSERT_TRUE(rt.edit_camera(1, [](real_time_calibration::camera_entry& e) {
    e.interface.set_pose_transform(moved_pose(0.3));
  }));
  tracker->set_camera_settings({});  // the operator switched tracking off
  scene.cameras = {scene_camera(1, 6)};
  rt.update();
  cameras = rt.get_cameras();
  ASSERT_EQ(cameras.size(), 1u) << "camera 2 left real-time calibration";
  EXPECT_EQ(cameras.at(1).interface.pose_transform, moved_pose(0.3));
  EXPECT_TRUE(tracker->get_camera_settings().analyze) << "switched on every frame";

  scene.has_scene_state = false;
  rt.update();
  EXPECT_EQ(rt.get_cameras().size(), 1u) << "no scene state: nothing changes";
  // The calibration keeps a pointer to the scene, and the scene, declared later, is destroyed
  // first. It is therefore detached before the test ends.
  rt.set_scene_link(nullptr);
  manager.clear();
}

TEST_F(real_time_loopback, received_poses_go_to_the_scene_once_and_a_dropped_one_leaves_the_others) {
  fake_scene scene;
  scene.dropped_id = 8;
  rt_.set_scene_link(&scene);
  send(write_pt_packet(packet_of(3, 0.1)));
  send(write_pt_packet(packet_of(8, 0.2)));
  send(write_pt_packet(packet_of(9, 0.3)));
  rt_.receive();
  // Three poses are offered and the scene turns down camera 8, so two count as applied. Camera 9
  // coming after it shows that the loop goes on.
  EXPECT_EQ(rt_.apply_received_poses(), 2);
  ASSERT_EQ(scene.applied.size(), 3u);
  EXPECT_EQ(scene.applied[2].pe, 0.3);
  // The pending poses are emptied whatever the scene answered, so the one turned down is not
  // offered again.
  EXPECT_EQ(rt_.apply_received_poses(), 0) << "taken once";
  EXPECT_TRUE(rt_.get_received().empty());
  rt_.set_scene_link(nullptr);
}

// A datagram of camera `sg_id` whose pose is the sixteen values of `pose`
// as text, written by hand so that "nan" and "inf" reach the reader.
std::string datagram_with_pose(std::int32_t sg_id, const std::string& pose, const std::string& pe = "0.5") {
  // write_pt_packet would turn a NaN or an infinity into 0, so it cannot produce these texts.
  return "<pt_packet>\n<sg_id> " + std::to_string(sg_id) + " </sg_id>\n<pak_id> 1 </pak_id>\n<vc_ref_id> 2 </vc_ref_id>\n<pt_m> " +
         pose + " </pt_m>\n<pe> " + pe + " </pe>\n</pt_packet>\n";
}

// A pose that reads as text but must not be applied; `what` names the case in a failure message.
struct pose_case {
  const char* what;
  std::string pose;
  std::string pe;
};

const std::vector<pose_case>& unusable_poses() {
  // Each row breaks one condition and keeps the others. The mirror has unit axes at right angles,
  // but determinant -1. The shear has determinant 1, but its axes are not at right angles. The
  // last row pairs a good pose with a NaN as error.
  static const std::vector<pose_case> cases = {
      {"a NaN value", "1 0 0 0.5 0 nan 0 0 0 0 1 0 0 0 0 1", "0.5"},
      {"an infinite translation", "1 0 0 inf 0 1 0 0 0 0 1 0 0 0 0 1", "0.5"},
      {"a negative infinity", "1 0 0 0 0 1 0 0 0 0 -inf 0 0 0 0 1", "0.5"},
      {"a scale", "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1", "0.5"},
      {"a mirror", "-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "0.5"},
      {"a shear", "1 0.3 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "0.5"},
      {"a projective last row", "1 0 0 0 0 1 0 0 0 0 1 0 0 0.2 0 1", "0.5"},
      {"a NaN error", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "nan"},
  };
  return cases;
}

TEST(pt_packet, only_a_finite_rotation_and_translation_is_applicable) {
  for (const pose_case& c : unusable_poses()) {
    pt_packet read;
    // Reading succeeds for these texts; refusing the pose is the separate step of
    // is_applicable_pose.
    ASSERT_TRUE(parse_pt_packet(datagram_with_pose(3, c.pose, c.pe), read)) << c.what;
    EXPECT_FALSE(is_applicable_pose(read)) << c.what;
  }
  // A rotation and translation survive their six-digit text.
  pt_packet moved = packet_of(3, 0.5);
  // Six digits leave a rotation slightly off orthonormal, so the check needs a tolerance wide
  // enough for that rounding.
  moved.pt_m = matrix4(math::rotation_z(0.7) * math::rotation_x(-1.1) * math::rotation_y(2.3), vector3(0.3, -2.5, 7.25));
  pt_packet read;
  ASSERT_TRUE(parse_pt_packet(write_pt_packet(moved), read));
  EXPECT_TRUE(is_applicable_pose(read));
  EXPECT_TRUE(is_applicable_pose(packet_of(4, 0.0))) << "the identity";
}

TEST_F(real_time_loopback, a_pose_that_is_no_rigid_motion_is_refused_with_one_warning_and_the_good_one_stays) {
  test::log_capture log;
  std::int64_t now = 5000;
  // The clock reads a local variable by reference while rt_ outlives it, so it is taken away again
  // at the end of the test.
  rt_.set_clock([&now] { return now; });
  fake_scene scene;
  rt_.set_scene_link(&scene);
  send(write_pt_packet(packet_of(3, 0.1)));
  // The refused poses come after the good one for the same camera. The newest packet normally
  // wins, so they have to be turned away on reception or they would replace it.
  for (const pose_case& c : unusable_poses()) send(datagram_with_pose(3, c.pose, c.pe));
  send(write_pt_packet(packet_of(8, 0.2)));
  rt_.receive();
  EXPECT_EQ(rt_.apply_received_poses(), 2);
  ASSERT_EQ(scene.applied.size(), 2u) << "the refused poses never reach the scene";
  EXPECT_EQ(scene.applied[0].sg_id, 3);
  EXPECT_EQ(scene.applied[0].pe, 0.1) << "camera 3 keeps its last good pose";
  EXPECT_EQ(scene.applied[0].pt_m, matrix4::identity());
  EXPECT_EQ(log.count(WARNING, "RT-calib - pose refused for camera 3"), 1) << "one warning for the burst";

  // The next warning, a second later, counts the ones it held back.
  now += 1100;
  send(datagram_with_pose(3, unusable_poses().front().pose));
  rt_.receive();
  EXPECT_EQ(rt_.apply_received_poses(), 0);
  EXPECT_EQ(log.count(WARNING, "pose refused"), 2);
  EXPECT_EQ(log.count(WARNING, "(multiple message x" + std::to_string(unusable_poses().size()) + ")"), 1);
  rt_.set_scene_link(nullptr);
  rt_.set_clock({});
}

// ---- The compute pass ----

// The lights a camera at `pose` sees of the beacons (ids and normalised
// positions, y up as the light tracker gives them).
std::vector<vision::light_tracker> lights_seen(const calibration_3d_interface& camera, const matrix4& pose,
                                               const std::vector<rigid_point>& beacons) {
  std::vector<vision::light_tracker> lights;
  // The pose moves a beacon first and the camera's own matrix then projects it.
  const matrix4 projection = camera.affine_matrix * pose;
  for (const rigid_point& b : beacons) {
    const vector3 q = projection.transform_point(b.position);
    vision::light_tracker light;
    light.id = b.id;
    // Dividing by q[2] cancels the negative sign of the depth. The y axis is turned over, so an
    // image y of 0.3 becomes 0.7, and whoever uses the light has to turn it back.
    light.pos = {q[0] / q[2], 1.0 - q[1] / q[2], 0.0};
    lights.push_back(light);
  }
  return lights;
}

// Adds the sending side: a scene with camera 12 on input 6, lights supplied by the test, a clock
// that stands still until the test moves it, and a socket that catches what compute() sends.
class real_time_compute : public real_time_loopback {
 protected:
  void SetUp() override {
    real_time_loopback::SetUp();
    receiver_.bind(0, "127.0.0.1");
    // The base class has already bound the listening port. From here on the port is the
    // receiver's, so the poses sent by compute() arrive there.
    rt_.set_port(receiver_.get_bound_port());
    rt_.set_scene_link(&scene_);
    rt_.set_clock([this] { return now_; });
    rt_.set_light_reader([this](std::int32_t input) {
      return input == 6 ? lights_ : std::vector<vision::light_tracker>{};
    });
    rt_.set_enabled(true);
    scene_.cameras = {scene_camera(12, 6)};
    // Takes over the scene's camera once, because the tests call compute() directly and not
    // update().
    rt_.prepare();
  }
  // Runs even after a fatal failure in a test. scene_ is destroyed before rt_, which belongs to
  // the base class, so it is detached here; the menu state is global and would carry over into
  // other tests.
  void TearDown() override {
    rt_.set_scene_link(nullptr);
    config_singleton::set_static_menu_state(25, false);
  }
  // Tries up to 1000 times, because a datagram may not be there at once; an empty string means
  // that none came.
  std::string next_datagram() {
    std::string text;
    for (int i = 0; i < 1000; ++i)
      if (receiver_.receive(text, 0, std::string(), 0, "127.0.0.1") > 0) return text;
    return {};
  }

  socket::SOCKET_UDP_V3 receiver_{1};
  fake_scene scene_;
  std::vector<vision::light_tracker> lights_;
  std::int64_t now_ = 20000;
};

TEST_F(real_time_compute, a_camera_seeing_its_beacons_sends_its_pose_once_per_tick) {
  rt_.set_destination_address("127.0.0.1");
  lights_ = lights_seen(tracked_camera(), matrix4::identity(), four_beacons());
  rt_.compute();
  const std::string sent = next_datagram();
  // Read after the pass, so it holds the pose that was sent, and the expected text can be built
  // from it.
  const real_time_calibration::camera_entry entry = rt_.get_cameras().at(12);
  pt_packet expected;
  expected.sg_id = 12;
  expected.pak_id = 52;
  expected.vc_ref_id = 70;
  expected.pt_m = entry.interface.pose_transform;
  expected.pe = entry.interface.p_err;
  EXPECT_EQ(sent, write_pt_packet(expected));
  pt_packet read;
  ASSERT_TRUE(parse_pt_packet(sent, read));
  EXPECT_LT(largest_difference(read.pt_m, matrix4::identity()), 1e-5) << "the view's pose, kept";
  // The pose was not refined from the beacons, so there is no error to report and the default goes
  // out.
  EXPECT_EQ(read.pe, -1.0);
  std::string more;
  EXPECT_EQ(receiver_.receive(more, 0, std::string(), 0, "127.0.0.1"), -1) << "one datagram";

  // Unseen beacons, or lights without a beacon's id: nothing goes out.
  lights_ = lights_seen(tracked_camera(), matrix4::identity(), {{30, {0, 0, 0}}, {-1, {0.5, 0, 0.1}}});
  now_ += 10;
  rt_.compute();
  EXPECT_EQ(receiver_.receive(more, 0, std::string(), 0, "127.0.0.1"), -1);
  EXPECT_EQ(rt_.get_compute_count(), 2);
}

TEST_F(real_time_compute, the_optimal_pose_option_refines_the_pose_from_the_beacons_before_the_filters) {
  const matrix4 truth = moved_pose(0.05);
  lights_ = lights_seen(tracked_camera(), truth, four_beacons());
  rt_.compute();  // no destination: nothing is sent, the pose is still updated
  EXPECT_LT(largest_difference(rt_.get_cameras().at(12).interface.pose_transform, matrix4::identity()), 1e-9)
      << "option off: the view's pose";
  config_singleton::set_static_menu_state(25, true);
  now_ += 10;
  rt_.compute();
  // What the pose refinement makes of the same beacons, through pass-through filters.
  calibration_3d_interface refined = tracked_camera();
  std::vector<vector3> points, pixels;
  for (std::size_t i = 0; i < 4; ++i) {
    points.push_back(four_beacons()[i].position);
    // Turns y back over, undoing the flip made in lights_seen.
    pixels.push_back(vector3(lights_[i].pos[0], 1.0 - lights_[i].pos[1], 0.0));
  }
  refined.refine_pose_robust(points, pixels, 10);
  // If the refinement had left the pose at the identity, the comparisons below would say nothing
  // about the option.
  ASSERT_NE(refined.pose_transform, matrix4::identity());
  const real_time_calibration::camera_entry entry = rt_.get_cameras().at(12);
  EXPECT_LT(largest_difference(entry.interface.pose_transform, refined.pose_transform), 1e-9);
  EXPECT_NEAR(entry.interface.p_err, refined.p_err, 1e-12);
  // Checked against the pose the lights were made from, so it does not depend on
  // refine_pose_robust agreeing with itself.
  EXPECT_LT(largest_difference(entry.interface.pose_transform, truth), 1e-6) << "the pose the beacons were seen with";
  std::string none;
  EXPECT_EQ(receiver_.receive(none, 0, std::string(), 0, "127.0.0.1"), -1);
}

TEST_F(real_time_compute, a_beacon_id_seen_twice_is_left_out_and_logged_at_most_once_a_second) {
  test::log_capture log;
  rt_.set_destination_address("127.0.0.1");
  std::vector<vision::light_tracker> lights = lights_seen(tracked_camera(), matrix4::identity(), four_beacons());
  lights.push_back(lights[0]);
  lights.push_back(lights[0]);
  // Indexes 4 and 5 are the copies just appended. With three lights under one id nothing tells
  // which is the beacon, so none of them is used, not even the first.
  lights_ = {lights[0], lights[4], lights[5]};  // only beacon 11, three times
  rt_.compute();
  now_ += 500;
  rt_.compute();
  std::string none;
  EXPECT_EQ(receiver_.receive(none, 0, std::string(), 0, "127.0.0.1"), -1) << "no beacon left";
  EXPECT_EQ(log.count(INFO, "RT-calib camera \"Cam 12\" - Duplicate Ostrel ID : 11 (multiple message x3)"), 1);
  // 1100 ms after the first message. The pass at 500 ms was silent but added its three lights, so
  // this one reports 3 + 3 = 6.
  now_ += 600;
  rt_.compute();
  EXPECT_EQ(log.count(INFO, "Duplicate Ostrel ID : 11 (multiple message x6)"), 1);
}

// ---- The engine drives it ----

TEST(real_time_calibration, the_engine_update_applies_the_received_poses_and_lends_its_clock) {
  // The engine is shared by the whole process, so the scene link and the clock set here are both
  // taken back before the end.
  structured_light_auto_calibration& engine = *singleton<structured_light_auto_calibration>::get_instance();
  real_time_calibration& rt = engine.get_real_time_calibration();
  fake_scene scene;
  rt.set_scene_link(&scene);
  const int port = free_port();
  rt.set_port(port);
  rt.listen("127.0.0.1");
  socket::SOCKET_UDP_V3 sender(0);
  // The exchange timer is not stopped here, so each try sends a fresh datagram and reads again
  // until one is pending.
  EXPECT_TRUE(test::eventually([&] {
    rt.receive();  // binds, then reads (the timer's first tick comes later)
    sender.send_string(write_pt_packet(packet_of(5, 0.5)), port, "127.0.0.1");
    rt.receive();
    return !rt.get_received().empty();
  }));
  engine.update();
  ASSERT_FALSE(scene.applied.empty());
  EXPECT_EQ(scene.applied.back().sg_id, 5);
  // No clock was set on rt itself; it follows the engine's. An empty function brings back the
  // normal clock, which is far beyond 777.
  engine.set_clock([] { return 777; });
  EXPECT_EQ(rt.now_ms(), 777);
  engine.set_clock({});
  EXPECT_GT(rt.now_ms(), 777);
  rt.set_scene_link(nullptr);
}

}  // namespace
}  // namespace oxel::calibration
