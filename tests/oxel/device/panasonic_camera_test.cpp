// The pan-tilt-zoom camera against an HTTP peer of the test's own on
// 127.0.0.1: the requests each setting and mode sends, the replies it reads,
// its control queue and timing on a fake clock, copies and its element.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/support/eventually.h"

namespace oxel::io::dmx {
namespace {

// Accepts every connection, keeps each request line byte for byte and
// answers the position and zoom queries with the bodies it is given (an
// empty body: no answer).
class http_peer {
 public:
  http_peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~http_peer() {
    for (const connection& c : connections_) ::close(c.fd);
    ::close(listener_);
  }
  int port() const { return port_; }
  const std::vector<std::string>& lines() const { return lines_; }
  // The request targets (between "GET " and " HTTP/1.1") that hold `part`.
  std::vector<std::string> targets(const std::string& part = "") const {
    std::vector<std::string> found;
    for (const std::string& l : lines_) {
      const std::string target = l.substr(4, l.size() - 4 - 9);
      if (target.find(part) != std::string::npos) found.push_back(target);
    }
    return found;
  }

  std::string position_body, zoom_body;

  void pump() {
    pollfd listen{listener_, POLLIN, 0};
    while (::poll(&listen, 1, 0) > 0) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) break;
      connections_.push_back({fd, ""});
    }
    for (auto c = connections_.begin(); c != connections_.end();) {
      char buffer[512];
      ssize_t n = 0;
      while ((n = ::recv(c->fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) c->in.append(buffer, static_cast<std::size_t>(n));
      bool done = n == 0;
      for (std::size_t end; (end = c->in.find("\r\n\r\n")) != std::string::npos;) {
        const std::string line = c->in.substr(0, c->in.find("\r\n"));
        c->in.erase(0, end + 4);
        lines_.push_back(line);
        const std::string& body = line.find("%23APC&res=1") != std::string::npos  ? position_body
                                  : line.find("%23GZ&res=1") != std::string::npos ? zoom_body
                                                                                  : std::string();
        if (!body.empty()) {
          const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\nConnection: close\r\n\r\n" + body;
          ::send(c->fd, reply.data(), reply.size(), MSG_NOSIGNAL);
          done = true;
        }
      }
      if (done) {
        ::close(c->fd);
        c = connections_.erase(c);
      } else {
        ++c;
      }
    }
  }

 private:
  struct connection {
    int fd;
    std::string in;
  };
  int listener_ = -1;
  int port_ = 0;
  std::vector<connection> connections_;
  std::vector<std::string> lines_;
};

// A camera on the peer whose timer is not started: the test ticks it on its own clock.
struct camera_rig {
  explicit camera_rig(int mode) {
    const panasonic_camera source(0, "PAN 1", "127.0.0.1", peer.port());
    camera = std::make_unique<panasonic_camera>(source, false);
    camera->set_clock([this] { return clock_ms; });
    camera->set_position_mode(mode);
  }
  // Targets equal to the camera's starting position: absolute mode sends nothing by itself.
  void hold_still() {
    camera->set_pan(-1.0);
    camera->set_tilt(-1.0);
    camera->set_zoom(0.0);
  }
  // One driven tick after `ms`.
  void tick(std::int64_t ms = 140) {
    clock_ms += ms;
    camera->update_artnet_driven();
    camera->timer_update();
  }
  // Driven ticks on a standing clock, pumping both sides, until `condition`.
  bool settle(const std::function<bool()>& condition) {
    return test::eventually([&] {
      camera->update_artnet_driven();
      camera->timer_update();
      peer.pump();
      return condition();
    });
  }
  // Lets what is under way arrive, without driving the camera.
  void flush() {
    for (int i = 0; i < 20; ++i) {
      camera->timer_update();
      peer.pump();
    }
  }
  bool wait_for_lines(std::size_t n) {
    return settle([&] { return peer.lines().size() >= n; });
  }

  http_peer peer;
  std::int64_t clock_ms = 1'000'000;
  std::unique_ptr<panasonic_camera> camera;
};

const std::string ptz = "/cgi-bin/aw_ptz?cmd=%23";

TEST(panasonic_camera, absolute_mode_sends_positions_and_zoom_as_http_get_requests) {
  camera_rig rig(1);
  rig.tick();
  ASSERT_TRUE(rig.wait_for_lines(2));
  std::vector<std::string> sorted = rig.peer.lines();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"GET " + ptz + "APC7FFF5555&res=1 HTTP/1.1",
                                              "GET " + ptz + "AXZAAA&res=1 HTTP/1.1"}));

  struct row {
    double pan, tilt, zoom;
    std::string position, zoom_request;
  };
  for (const row& r : {row{175, 120, 1.0, "APC2D091C71", "AXZFFF"}, row{-175, -120, 0.0, "APCD2F58E38", "AXZ555"}}) {
    SCOPED_TRACE(r.position);
    rig.camera->set_pan(r.pan);
    rig.camera->set_tilt(r.tilt);
    rig.camera->set_zoom(r.zoom);
    const std::size_t before = rig.peer.lines().size();
    rig.tick(100);
    rig.flush();
    EXPECT_EQ(rig.peer.lines().size(), before) << "no channel sends twice within 130 ms";
    rig.tick(40);
    ASSERT_TRUE(rig.wait_for_lines(before + 2));
    EXPECT_EQ(rig.peer.targets("APC").back(), ptz + r.position + "&res=1");
    EXPECT_EQ(rig.peer.targets("AXZ").back(), ptz + r.zoom_request + "&res=1");
    EXPECT_EQ(rig.camera->get_current_pan(), r.pan);
  }
  const std::size_t before = rig.peer.lines().size();
  rig.tick(1000);
  rig.tick(1000);
  rig.flush();
  EXPECT_EQ(rig.peer.lines().size(), before) << "targets already sent are not sent again";
}

TEST(panasonic_camera, control_commands_queue_their_codes_and_send_the_values) {
  struct row {
    const char* name;
    std::function<void(panasonic_camera&)> change;
    std::vector<std::string> sent;
  };
  const std::string cam = "/cgi-bin/aw_cam?cmd=";
  const std::vector<row> rows = {
      {"exposure 0", [](panasonic_camera& c) { c.set_exposure(0.0); }, {cam + "OSH:A&res=1"}},
      {"exposure 1", [](panasonic_camera& c) { c.set_exposure(1.0); }, {cam + "OSH:0&res=1"}},
      {"gain 0", [](panasonic_camera& c) { c.set_gain(0.0); }, {cam + "OGU:08&res=1"}},
      {"gain 1", [](panasonic_camera& c) { c.set_gain(1.0); }, {cam + "OGU:80&res=1"}},
      {"iris 0", [](panasonic_camera& c) { c.set_iris(0.0); }, {ptz + "D31&res=1", ptz + "AXI555&res=1"}},
      {"iris 1", [](panasonic_camera& c) { c.set_iris(1.0); }, {ptz + "D30&res=1", ptz + "AXIFFF&res=1"}},
      {"focus 0", [](panasonic_camera& c) { c.set_focus(0.0); }, {ptz + "D11&res=1", ptz + "AXF555&res=1"}},
      {"focus 1", [](panasonic_camera& c) { c.set_focus(1.0); }, {ptz + "D10&res=1", ptz + "AXFFFF&res=1"}},
      {"IR on", [](panasonic_camera& c) { c.set_ir_mode(true); }, {ptz + "D61&res=1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    camera_rig rig(1);
    rig.hold_still();
    r.change(*rig.camera);
    for (std::size_t i = 0; i < r.sent.size(); ++i) {
      rig.tick();
      ASSERT_TRUE(rig.wait_for_lines(i + 1));
    }
    EXPECT_EQ(rig.peer.targets(), r.sent);
    EXPECT_TRUE(rig.camera->get_control_queue().empty());
  }
}

TEST(panasonic_camera, a_burst_of_focus_changes_goes_out_once_with_the_latest_value) {
  camera_rig rig(1);
  rig.hold_still();
  for (const double f : {0.2, 0.4, 0.9, 0.7}) rig.camera->set_focus(f);
  EXPECT_EQ(rig.camera->get_control_queue().size(), 8u);
  rig.tick();
  ASSERT_TRUE(rig.wait_for_lines(1));
  const std::vector<int> focus_left = rig.camera->get_control_queue();
  EXPECT_TRUE(std::all_of(focus_left.begin(), focus_left.end(), [](int c) { return c == panasonic_camera::command_focus; }));
  rig.tick(130);
  rig.flush();
  EXPECT_EQ(rig.peer.lines().size(), 1u) << "130 ms are not yet more than 130";
  rig.tick(1);
  ASSERT_TRUE(rig.wait_for_lines(2));
  for (int i = 0; i < 3; ++i) rig.tick();
  rig.flush();
  // 0.7 * 2730 + 1365 = 3276 = CCC
  EXPECT_EQ(rig.peer.targets(), (std::vector<std::string>{ptz + "D10&res=1", ptz + "AXFCCC&res=1"}));
}

TEST(panasonic_camera, nothing_is_sent_while_not_driven_and_queued_commands_wait) {
  camera_rig rig(0);
  rig.camera->set_exposure(0.0);
  for (int i = 0; i < 3; ++i) rig.tick();
  // Position mode 1, yet the node has not driven the camera (its server or module is off).
  rig.camera->set_position_mode(1);
  rig.hold_still();
  rig.clock_ms += 500;
  rig.camera->timer_update();
  EXPECT_FALSE(rig.camera->is_artnet_driven());
  EXPECT_EQ(rig.camera->get_control_queue(), std::vector<int>{panasonic_camera::command_exposure});
  rig.tick();
  ASSERT_TRUE(rig.wait_for_lines(1));
  EXPECT_EQ(rig.peer.targets(), std::vector<std::string>{"/cgi-bin/aw_cam?cmd=OSH:A&res=1"})
      << "the first request is the one that waited";
  EXPECT_FALSE(rig.camera->is_artnet_driven()) << "the tick clears the flag";
}

TEST(panasonic_camera, relative_mode_sends_pan_tilt_and_zoom_speeds) {
  // Speed 1.2 and falloff 0.4 by default; the camera starts at pan and tilt -1, zoom 0.
  struct row {
    double pan_delta, zoom;
    std::string pan_tilt, zoom_request;
  };
  for (const row& r : {row{-10, 0.1, "PTS3550", "Z58"}, row{10, -1.0, "PTS6450", "Z01"}, row{350, 0.004, "PTS9950", "Z50"},
                       row{0, 0.0, "", ""}}) {
    SCOPED_TRACE(r.pan_tilt);
    camera_rig rig(2);
    rig.camera->set_pan(-1.0 + r.pan_delta);
    rig.camera->set_tilt(-1.0);
    rig.camera->set_zoom(r.zoom);
    rig.tick();
    ASSERT_TRUE(rig.settle([&] { return !rig.peer.targets("GZ").empty() && !rig.peer.targets("%23APC&").empty(); }));
    const std::vector<std::string> speeds = rig.peer.targets("PTS"), zooms = rig.peer.targets("%23Z");
    if (r.pan_tilt.empty()) {
      EXPECT_TRUE(speeds.empty());
      EXPECT_TRUE(zooms.empty());
    } else {
      EXPECT_EQ(speeds, std::vector<std::string>{ptz + r.pan_tilt + "&res=1"});
      EXPECT_EQ(zooms, std::vector<std::string>{ptz + r.zoom_request + "&res=1"});
    }
  }
}

TEST(panasonic_camera, after_a_stopping_zoom_speed_the_next_zoom_goes_out_absolute) {
  camera_rig rig(2);
  rig.camera->set_pan(-1.0);
  rig.camera->set_tilt(-1.0);
  rig.camera->set_zoom(0.004);
  rig.tick();
  ASSERT_TRUE(rig.settle([&] { return !rig.peer.targets("%23Z50").empty(); }));
  rig.camera->set_zoom(0.3);
  rig.tick();
  // 0.3 * 2730 + 1365 = 2184 = 888
  ASSERT_TRUE(rig.settle([&] { return !rig.peer.targets("AXZ").empty(); }));
  EXPECT_EQ(rig.peer.targets("AXZ"), std::vector<std::string>{ptz + "AXZ888&res=1"});
  EXPECT_EQ(rig.peer.targets("%23Z").size(), 1u);
}

TEST(panasonic_camera, position_and_zoom_replies_set_the_current_values) {
  struct row {
    std::string body;
    double pan, tilt;
  };
  for (const row& r : {row{"aPC7FFF5555", 0.0, 0.0}, row{"aPC2D091C71", 175.0, 120.0}, row{"aPC80008000", 0.0, -90.0}}) {
    SCOPED_TRACE(r.body);
    camera_rig rig(2);
    rig.peer.position_body = r.body;
    rig.peer.zoom_body = "gzAAA";
    rig.tick();
    ASSERT_TRUE(rig.settle([&] { return rig.camera->get_current_zoom() == 0.5; }));
    ASSERT_TRUE(rig.settle([&] { return rig.camera->get_current_tilt() != -1.0; }));
    EXPECT_DOUBLE_EQ(rig.camera->get_current_pan(), r.pan);
    EXPECT_DOUBLE_EQ(rig.camera->get_current_tilt(), r.tilt);
  }
}

TEST(panasonic_camera, an_unanswered_query_is_dropped_after_260_ms_and_asked_again) {
  camera_rig rig(2);
  rig.hold_still();
  rig.tick();
  ASSERT_TRUE(rig.settle([&] { return rig.peer.targets("%23APC&").size() == 1; }));
  rig.tick(259);
  rig.flush();
  EXPECT_EQ(rig.peer.targets("%23APC&").size(), 1u) << "still waiting for the reply";
  rig.tick(1);  // 260 ms: given up
  rig.flush();
  EXPECT_EQ(rig.peer.targets("%23APC&").size(), 1u);
  rig.tick(1);  // asked again
  EXPECT_TRUE(rig.settle([&] { return rig.peer.targets("%23APC&").size() == 2; }));
  EXPECT_EQ(rig.camera->get_current_pan(), -1.0);
}

TEST(panasonic_camera, new_cameras_tick_every_16_ms_preset_copies_every_1_ms_and_clones_not_at_all) {
  const panasonic_camera camera(1, "PAN 2", "127.0.0.1", 80);
  EXPECT_EQ(camera.get_timer_period(), 16);
  EXPECT_TRUE(camera.is_timer_running());
  const panasonic_camera preset_copy(camera);
  EXPECT_EQ(preset_copy.get_timer_period(), 1);
  EXPECT_TRUE(preset_copy.is_timer_running());
  const auto clone = std::dynamic_pointer_cast<panasonic_camera>(camera.clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->get_timer_period(), 1);
  EXPECT_FALSE(clone->is_timer_running());
  EXPECT_EQ(clone->get_address(), "127.0.0.1");

  // The fixture manager's presets hold started copies.
  artnet_fixture_manager manager;
  const std::int32_t made = manager.create_fixture("panasonic_camera", "");
  manager.add_preset();
  const auto* live = dynamic_cast<const panasonic_camera*>(manager.find_fixture(made));
  const auto* in_preset = dynamic_cast<const panasonic_camera*>(manager.get_current_preset()->find_fixture(made));
  ASSERT_NE(live, nullptr);
  ASSERT_NE(in_preset, nullptr);
  EXPECT_NE(live, in_preset);
  EXPECT_EQ(live->get_timer_period(), 16);
  EXPECT_EQ(in_preset->get_timer_period(), 1);
  EXPECT_TRUE(in_preset->is_timer_running());
}

TEST(panasonic_camera, copy_from_takes_the_settings_through_the_setters_and_keeps_the_run_time_state) {
  camera_rig rig(1);
  rig.tick();
  ASSERT_TRUE(rig.wait_for_lines(2));
  panasonic_camera other(panasonic_camera(7, "PAN 8", "10.1.2.3", 8080), false);
  other.set_pan(33.0);
  other.set_focus(0.25);
  other.set_position_mode(2);
  ASSERT_TRUE(rig.camera->copy_from(&other));
  EXPECT_EQ(rig.camera->get_pan(), 33.0);
  EXPECT_EQ(rig.camera->get_address(), "10.1.2.3");
  EXPECT_EQ(rig.camera->get_port(), 8080);
  EXPECT_EQ(rig.camera->get_position_mode(), 2);
  EXPECT_EQ(rig.camera->name, "PAN 8");
  EXPECT_EQ(rig.camera->get_control_queue(),
            (std::vector<int>{panasonic_camera::command_auto_focus_off, panasonic_camera::command_focus}))
      << "only the changed focus queues";
  EXPECT_EQ(rig.camera->get_current_pan(), 0.0) << "the position it sent stays";
  zap_yoke yoke(1, "ZAP 2", 0);
  EXPECT_FALSE(rig.camera->copy_from(&yoke));
  EXPECT_FALSE(rig.camera->copy_from(nullptr));
}

std::string element_of(const panasonic_camera& c) {
  std::ostringstream out;
  c.write_xml(out);
  return out.str();
}

TEST(panasonic_camera, the_element_reads_back_equal_and_queues_the_loaded_commands) {
  panasonic_camera written(panasonic_camera(4, "Stage left cam", "10.0.0.9", 8080), false);
  written.set_pan(12.5);
  written.set_tilt(-30.25);
  written.set_zoom(0.75);
  written.set_speed(3.0);
  written.set_falloff(0.8);
  written.set_extrapolation(0.5);
  written.set_position_mode(2);
  written.set_ir_mode(true);
  written.set_focus(0.0);
  written.set_exposure(0.3);
  written.set_gain(0.6);
  written.set_iris(0.4);
  const std::string text = element_of(written);
  EXPECT_TRUE(text.starts_with(" <panasonic_camera>\n  <id>\n4\n</id>\n <na_v2>\nStage left cam\n</na_v2>\n")) << text;
  EXPECT_NE(text.find(" <ip>\n10.0.0.9\n</ip>\n <po> 8080 </po> \n <pa> 12.5 </pa> \n"), std::string::npos);

  panasonic_camera read(panasonic_camera(), false);
  std::istringstream in(text + " <next>");
  read.read_xml(in);
  EXPECT_EQ(element_of(read), text);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next>");

  panasonic_camera fresh(panasonic_camera(), false);
  std::istringstream default_in(element_of(fresh));
  panasonic_camera loaded(panasonic_camera(), false);
  loaded.read_xml(default_in);
  using c = panasonic_camera;
  EXPECT_EQ(loaded.get_control_queue(),
            (std::vector<int>{c::command_ir_mode, c::command_auto_focus_off, c::command_focus, c::command_exposure,
                              c::command_gain, c::command_auto_iris_off, c::command_iris}));
}

TEST(panasonic_camera, the_element_reads_the_earlier_shorter_form_and_leaves_other_elements) {
  panasonic_camera camera(panasonic_camera(), false);
  std::istringstream older(
      " <panasonic_camera>\n  <id>\n3\n</id>\n <na_v2>\nCam\n</na_v2>\n <un> 0 </un> \n <ip>\n10.0.0.5\n</ip>\n"
      " <port> 8081 </port> \n </panasonic_camera>\n ");
  camera.read_xml(older);
  EXPECT_EQ(camera.id, 3);
  EXPECT_EQ(camera.name, "Cam");
  EXPECT_EQ(camera.get_address(), "10.0.0.5");
  EXPECT_EQ(camera.get_port(), 8081);
  EXPECT_TRUE(camera.get_control_queue().empty());

  std::istringstream other(" <zap_yoke> ");
  camera.read_xml(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<zap_yoke>");
}

}  // namespace

// A new camera keeps the factory address until the user gives one: until
// then it sends nothing, whatever drives it; the port alone does not count,
// and a saved camera at that address is still unconfirmed when read back.
TEST(panasonic_camera, a_camera_at_the_factory_address_sends_nothing_until_its_address_is_confirmed) {
  artnet_fixture_manager fixtures;
  auto* made = dynamic_cast<panasonic_camera*>(fixtures.find_fixture(fixtures.create_fixture("panasonic_camera", "Cam")));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get_address(), "192.168.0.10");
  EXPECT_FALSE(made->is_address_confirmed());
  std::ostringstream saved;
  made->write_xml(saved);
  panasonic_camera read_back(0, "PAN 1", "127.0.0.1", 80);
  std::istringstream in(saved.str());
  read_back.read_xml(in);
  EXPECT_EQ(read_back.get_address(), "192.168.0.10");
  EXPECT_FALSE(read_back.is_address_confirmed());

  http_peer peer;
  panasonic_camera camera(*made, false);
  std::int64_t clock_ms = 1'000'000;
  camera.set_clock([&] { return clock_ms; });
  camera.set_port(peer.port());
  camera.set_position_mode(1);
  camera.set_pan(30.0);
  camera.set_focus(0.7);
  for (int i = 0; i < 20; ++i) {
    clock_ms += 140;
    camera.update_artnet_driven();
    camera.timer_update();
  }
  EXPECT_EQ(camera.get_current_pan(), -1.0) << "no position went out";
  EXPECT_EQ(camera.get_control_queue().size(), 2u) << "the commands wait";
  camera.set_address("127.0.0.1");
  EXPECT_TRUE(camera.is_address_confirmed());
  EXPECT_TRUE(test::eventually([&] {
    clock_ms += 140;
    camera.update_artnet_driven();
    camera.timer_update();
    peer.pump();
    return !peer.targets("APC").empty();
  }));
  EXPECT_EQ(camera.get_current_pan(), 30.0);
}

}  // namespace oxel::io::dmx
