// Every kind of video input tells a new picture from the one it already
// gave: an upload counts only when the source delivered a frame since the
// last, and the texture time stays that of the picture the texture holds
// however many steps read it. A device whose source has no clock of its own
// dates a picture by its frame's arrival, not by the step that uploaded it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/input_device/aja_input_device.h"
#include "oxel/input_device/bluefish_input_device.h"
#include "oxel/input_device/decklink_input_device.h"
#include "oxel/input_device/deltacast_input_device_v2.h"
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/input_device/ndi_input_device.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/video/video_device_v2.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/camera_library/camera_library.h"
#include "platform/capture_aja/capture_aja.h"
#include "platform/capture_bluefish/capture_bluefish.h"
#include "platform/capture_decklink/capture_decklink.h"
#include "platform/capture_deltacast/capture_deltacast.h"
#include "platform/media/capture_source.h"
#include "platform/ndi/receive.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/vision/context_objects.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"

namespace oxel::input_device {
namespace {

namespace lib = platform::camera_library;

// One kind of device over its simulated source. `make_frame` has the source
// make one frame (empty: the source runs by itself); `frames_made` counts the
// frames the source made since the device was made.
struct device_rig {
  std::string kind;
  std::function<std::shared_ptr<input_device>()> make;
  std::function<void()> make_frame;
  std::function<std::int64_t()> frames_made;
  // The frame reaches the device within make_frame, so its arrival can be
  // told from the upload's moment.
  bool arrives_at_once = false;
  std::function<void()> clean_up = [] {};
};

// The program's clock, moved by the test (read by capture threads too); each
// reading is a microsecond after the one before, so no two moments are the same.
class test_clock {
 public:
  test_clock() {
    timing::set_time_source([this] { return static_cast<double>(read_us()); });
  }
  ~test_clock() { timing::set_time_source({}); }
  test_clock(const test_clock&) = delete;
  test_clock& operator=(const test_clock&) = delete;
  void advance_us(std::int64_t us) { now_us_ += us; }
  std::int64_t read_us() { return now_us_++; }

 private:
  std::atomic<std::int64_t> now_us_{7000000};
};

struct step_record {
  int uploads = 0;
  std::int64_t time_us = -1;
};

step_record step(input_device& device) {
  device.update();
  device.get_texture();
  return {device.get_upload_count(), device.get_texture_time_us()};
}

// Drives the rig's source until the device gave three pictures, then steps
// it with no frame made; at every step a new picture is one the source made,
// and the texture time moves exactly with the new pictures.
void check_rig(const device_rig& rig, test_clock& clock) {
  SCOPED_TRACE(rig.kind);
  const std::shared_ptr<input_device> device = rig.make();
  ASSERT_NE(device, nullptr);
  step_record last = step(*device);
  const auto check_step = [&](const step_record& now, const char* phase) {
    SCOPED_TRACE(phase);
    EXPECT_LE(now.uploads - last.uploads, 1) << "one upload a step";
    EXPECT_LE(now.uploads, rig.frames_made()) << "a picture counted more often than the source made frames";
    if (now.uploads != last.uploads) {
      EXPECT_GE(now.time_us, 0) << "a new picture has its time";
      EXPECT_GT(now.time_us, last.time_us) << "a new picture is newer than the one before";
      EXPECT_LT(now.time_us, clock.read_us()) << "taken before it was uploaded";
    } else {
      EXPECT_EQ(now.time_us, last.time_us) << "no new picture: the texture time stays the picture's";
    }
    last = now;
  };
  // Bounded: a loaded machine may run a capture thread late.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (last.uploads < 3 && std::chrono::steady_clock::now() < give_up && !testing::Test::HasFailure()) {
    const std::int64_t made_at = clock.read_us();
    if (rig.make_frame) rig.make_frame();
    const std::int64_t made_by = clock.read_us();
    clock.advance_us(5000);
    const step_record now = step(*device);
    if (rig.arrives_at_once && now.uploads != last.uploads) {
      EXPECT_GT(now.time_us, made_at) << "dated by its arrival, not by the upload 5 ms later";
      EXPECT_LT(now.time_us, made_by) << "dated by its arrival, not by the upload 5 ms later";
    }
    check_step(now, "frames made");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(last.uploads, 3) << "the device gave " << last.uploads << " pictures within 30 s of frames made";
  // Long enough for a capture thread's wait for the board's next frame to
  // run out (a board answers after 50 to 200 ms without one).
  for (int i = 0; i < 150 && !testing::Test::HasFailure(); ++i) {
    clock.advance_us(5000);
    check_step(step(*device), "no frame made");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  device->stop();
  device->close();
}

std::vector<device_rig> make_rigs(std::vector<std::shared_ptr<void>>& keep, test_clock& clock) {
  std::vector<device_rig> rigs;
  // Each simulated source counts the frames it made.
  const auto counter = [&keep] {
    auto count = std::make_shared<std::atomic<std::int64_t>>(0);
    keep.push_back(count);
    return count;
  };
  // The rig's source makes one frame as `make_one` runs; the rig counts them.
  // The count is returned for a rig that starts it again.
  const auto count_frames = [&counter](device_rig& rig, std::function<void()> make_one) {
    auto made = counter();
    rig.make_frame = [made, make_one = std::move(make_one)] {
      make_one();
      ++*made;
    };
    rig.frames_made = [made] { return made->load(); };
    return made;
  };

  {  // A live capture source (camera or capture setting), running at its own rate.
    auto device = std::make_shared<std::shared_ptr<dshow_input_device>>();
    keep.push_back(device);
    device_rig rig;
    rig.kind = "capture source";
    rig.make = [device] {
      *device = std::make_shared<dshow_input_device>("Slow");
      (*device)->start();
      return *device;
    };
    rig.frames_made = [device] {
      const video::video_device_v2* graph = *device ? (*device)->get_video_device() : nullptr;
      return graph != nullptr ? graph->get_frames_delivered() : std::int64_t{0};
    };
    rigs.push_back(rig);
  }
  {  // A capture card: each frame reaches the device on the driver's call.
    namespace sim = platform::capture_decklink::simulation;
    device_rig rig;
    rig.kind = "capture card";
    const auto made = count_frames(rig, [] { sim::advance(1); });
    rig.make = [made] {
      sim::set_cards({{"A", true, platform::capture_decklink::make_code('n', 't', 's', 'c')}});
      auto device = std::make_shared<decklink_input_device>("A");
      device->start();
      sim::advance(1);  // the card reports its signal; the device restarts in its mode
      device->update();
      *made = 0;
      return device;
    };
    rig.arrives_at_once = true;
    rig.clean_up = [] { sim::uninstall(); };
    rigs.push_back(rig);
  }
  {  // A network source, its frames taken by the test instead of the receive timer.
    namespace sim = platform::ndi::simulation;
    auto device = std::make_shared<std::shared_ptr<ndi_input_device>>();
    keep.push_back(device);
    device_rig rig;
    rig.kind = "network source";
    rig.make = [device] {
      reset_ndi_runtime();
      sim::reset();
      sim::add_scripted_source(sim::scripted_source{"Plain", platform::ndi::fourcc_uyvy, 64, 32});
      *device = std::make_shared<ndi_input_device>("Plain");
      (*device)->start();
      (*device)->stop();
      return *device;
    };
    count_frames(rig, [device] {
      sim::advance(1);
      (*device)->receive();
    });
    rig.arrives_at_once = true;
    rig.clean_up = [device] {
      device->reset();
      reset_ndi_runtime();
      sim::reset();
    };
    rigs.push_back(rig);
  }
  {  // SDI boards of the multi-channel kind.
    namespace sim = platform::capture_aja::simulation;
    device_rig rig;
    rig.kind = "multi-channel SDI board";
    rig.make = [] {
      aja_input_device::forget_boards();
      sim::board_spec spec;
      spec.sdi_inputs = 1;
      spec.signal = 10;
      sim::set_boards({spec});
      aja_input_device::get_device_names();
      auto device = std::make_shared<aja_input_device>("board 0");
      const std::vector<int> channels = device->take_channels(0, device->get_link_class());
      device->assign_logical_input(channels, 0);
      device->start();
      return device;
    };
    count_frames(rig, [] { sim::advance(1); });
    rig.clean_up = [] {
      sim::uninstall();
      aja_input_device::forget_boards();
    };
    rigs.push_back(rig);
  }
  {  // SD/HD-SDI and DVI boards.
    namespace sim = platform::capture_deltacast::simulation;
    auto saved = std::make_shared<deltacast_device::timing>(deltacast_device::get_timing());
    keep.push_back(saved);
    device_rig rig;
    rig.kind = "SDI/DVI board";
    rig.make = [] {
      deltacast_device::get_timing() = {0, 0, 20};
      sim::board_spec spec;
      spec.type = platform::capture_deltacast::board_hd;
      spec.inputs = 2;
      spec.standard = 4;
      sim::set_boards({spec});
      auto device = std::make_shared<deltacast_input_device_v2>("Delta HD #1-1");
      device->start();
      return device;
    };
    count_frames(rig, [] { sim::advance(1); });
    rig.clean_up = [saved] {
      sim::uninstall();
      deltacast_device::get_timing() = *saved;
    };
    rigs.push_back(rig);
  }
  {  // SDI cards with a capture and a transfer thread.
    namespace sim = platform::capture_bluefish::simulation;
    device_rig rig;
    rig.kind = "SDI card with transfer thread";
    rig.make = [] {
      sim::set_cards({sim::card_spec{}});
      auto device = std::make_shared<bluefish_input_device>();
      device->set_input_source(0, 1, 5);
      device->start();
      return device;
    };
    count_frames(rig, [] { sim::advance(1); });
    rig.clean_up = [] { sim::uninstall(); };
    rigs.push_back(rig);
  }
  {  // The tracking camera in picture mode, one camera frame at a time.
    auto device = std::make_shared<std::shared_ptr<optitrack_input_device>>();
    keep.push_back(device);
    device_rig rig;
    rig.kind = "tracking camera";
    rig.make = [device, &clock] {
      // The frames' exposures on the test's clock too.
      lib::set_time_source([&clock] { return clock.read_us(); });
      singleton<device::optitrack>::destroy_instance();
      lib::manager::destroy_instance();
      if (!lib::load_script("camera serial=5 width=8 height=6\n", nullptr)) return std::shared_ptr<input_device>{};
      singleton<device::optitrack>::get_instance()->set_library_enabled(true);
      *device = std::make_shared<optitrack_input_device>("5");
      (*device)->open();
      lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list().at(0).uid);
      if ((*device)->get_camera() == nullptr || camera == nullptr) return std::shared_ptr<input_device>{};
      camera->set_video_type(1);
      auto source = std::make_shared<lib::picture_source>();
      source->width = 8;
      source->height = 6;
      source->bgra.assign(8 * 6 * 4, 200);
      camera->set_picture_source(source);
      return std::static_pointer_cast<input_device>(*device);
    };
    count_frames(rig, [device] {
      const int last = (*device)->get_camera_frame_id();
      lib::manager::advance();
      // The camera's thread takes the frame (bounded); the check reports a miss.
      test::eventually([&] { return (*device)->get_camera_frame_id() > last; }, std::chrono::seconds(10));
    });
    rig.clean_up = [device] {
      device->reset();
      singleton<device::optitrack>::destroy_instance();
      lib::manager::destroy_instance();
      lib::clear_script();
      lib::set_time_source({});
    };
    rigs.push_back(rig);
  }
  return rigs;
}

// The kinds, in the order make_rigs lists them.
const std::vector<std::string> kinds = {"capture_source", "capture_card", "network_source", "multi_channel_sdi_board",
                                        "sdi_dvi_board", "sdi_card_with_transfer_thread", "tracking_camera"};

class input_device_pictures : public ::testing::TestWithParam<std::size_t> {};

TEST_P(input_device_pictures, a_new_picture_only_when_the_source_made_a_frame) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // The converters' programs and the recycled textures belong to this context.
  const test::objects_of_this_context objects;
  // A source at ten frames a second: many steps see no new frame.
  const test::scoped_environment inputs{platform::media::capture_inputs_variable,
                                        std::string("Slow=lavfi:testsrc2=size=32x16:rate=10")};
  test_clock clock;
  std::vector<std::shared_ptr<void>> keep;
  const std::vector<device_rig> rigs = make_rigs(keep, clock);
  ASSERT_EQ(rigs.size(), kinds.size());
  const device_rig& rig = rigs[GetParam()];
  // The rig's simulation goes, however the check ends.
  struct cleaned {
    const device_rig& rig;
    ~cleaned() { rig.clean_up(); }
  } clean{rig};
  check_rig(rig, clock);
}

INSTANTIATE_TEST_SUITE_P(kinds, input_device_pictures, ::testing::Range<std::size_t>(0, 7),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return kinds[info.param]; });

}  // namespace
}  // namespace oxel::input_device
