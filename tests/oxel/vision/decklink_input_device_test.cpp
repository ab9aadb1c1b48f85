// Capture cards as input devices: the listed names, finding a card by name
// (with and without the GPU prefix), a missing driver, format detection,
// frames without a source, the frame allocator and the saved section.
#include "oxel/input_device/decklink_input_device.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/gpu_direct.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "platform/gpu_direct/gpu_direct.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::input_device {
namespace {

namespace deck = platform::capture_decklink;
namespace sim = platform::capture_decklink::simulation;

constexpr std::uint32_t ntsc = deck::make_code('n', 't', 's', 'c');
constexpr std::uint32_t pal = deck::make_code('p', 'a', 'l', ' ');

class decklink_test : public ::testing::Test {
 public:
  void TearDown() override { sim::uninstall(); }
  static void install(const std::vector<sim::card_spec>& cards) { sim::set_cards(cards); }
};

// Bars within 8 per channel of the card's frame of that number.
int worst_bar_error(gl::texture_rectangle texture, int width, int height, std::int64_t number) {
  const std::vector<std::uint8_t> rgba = gl::test::read_texture_rgba(texture);
  int worst = 0;
  for (int y = 100; y < height; y += 97)
    for (int x = 45; x < width; x += 90) {
      const sim::yuv c = sim::frame_pixel(width, height, number, x, y);
      const double l = 1.164 * (c.y - 16);
      const double expected[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                  l + 2.018 * (c.u - 128)};
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(p[k] - static_cast<int>(std::lround(std::clamp(expected[k], 0.0, 255.0)))));
    }
  return worst;
}

// A simulated card's frame holds, for every pixel pair, the pattern's own
// pixels (U Y0 V Y1), in the number band and below it, whatever its size.
TEST(decklink_simulation, a_frame_holds_the_pattern_of_every_pixel) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{7, 1}, {6, 7}, {9, 8}, {11, 17}, {64, 33}})
    for (const std::int64_t number : {0, 5, 1000}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", frame " << number);
      const std::vector<std::uint8_t> frame = sim::make_frame(width, height, number);
      const int stride = (width + 1) / 2 * 4;
      ASSERT_EQ(frame.size(), static_cast<std::size_t>(stride) * height);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 2) {
          const sim::yuv a = sim::frame_pixel(width, height, number, x, y);
          const sim::yuv b = sim::frame_pixel(width, height, number, std::min(x + 1, width - 1), y);
          const std::uint8_t* p = &frame[static_cast<std::size_t>(y) * stride + x * 2];
          wrong += p[0] != a.u || p[1] != a.y || p[2] != a.v || p[3] != b.y;
        }
      EXPECT_EQ(wrong, 0);
    }
}

TEST_F(decklink_test, cards_are_listed_by_unique_name_then_with_the_gpu_prefix) {
  struct row {
    std::vector<sim::card_spec> cards;
    std::vector<std::string> names;
  };
  const sim::card_spec a{"A"}, b{"B"}, no_input{"A", false};
  for (const row& r : {row{{a, a, b}, {"A", "A (2)", "B", "GPU A", "GPU A (2)", "GPU B"}},
                       row{{a, no_input, a}, {"A", "A (2)", "GPU A", "GPU A (2)"}},
                       row{{a, a, a}, {"A", "A (2)", "A (3)", "GPU A", "GPU A (2)", "GPU A (3)"}},
                       row{{}, {}}}) {
    install(r.cards);
    EXPECT_EQ(decklink_input_device::get_device_names(), r.names);
  }
  const test::log_capture log;
  sim::uninstall();
  EXPECT_TRUE(decklink_input_device::get_device_names().empty());
  EXPECT_TRUE(log.messages().empty()) << "no driver installed is no fault";
}

TEST_F(decklink_test, a_device_opens_the_card_of_its_name_and_reopens_without_assertions) {
  install({{"A"}, {"A", false}, {"A"}, {"B"}});
  const test::log_capture log;
  decklink_input_device gpu("GPU A (2)");
  EXPECT_EQ(log.count(ERROR, "GPU direct is unavailable. Reverting to CPU mode."), 1);
  EXPECT_FALSE(gpu.is_gpu_direct_mode());
  EXPECT_TRUE(gpu.is_open());
  EXPECT_TRUE(sim::get_input(2).enabled) << "the second input card of model A (the third card)";
  EXPECT_FALSE(sim::get_input(0).enabled);
  const sim::input_record input = sim::get_input(2);
  EXPECT_EQ(input.enabled_mode, decklink_input_device::default_data_format);
  EXPECT_TRUE(input.detecting);
  EXPECT_TRUE(input.audio_disabled);
  EXPECT_TRUE(input.has_allocator);
  EXPECT_TRUE(input.has_callback);
  gpu.start();
  EXPECT_TRUE(sim::get_input(2).streaming);
  gpu.open();
  gpu.create_input();  // open already: closed first
  EXPECT_TRUE(gpu.is_open());
  EXPECT_TRUE(sim::get_input(2).has_callback);
  EXPECT_EQ(log.count(ERROR, "StartStreams failed."), 0);
  EXPECT_EQ(gpu.get_display_modes().count(ntsc), 1u);

  const int reverted = log.count(ERROR, "GPU direct is unavailable.");
  EXPECT_EQ(reverted, 3) << "each opening of the GPU name";
  decklink_input_device plain("A (2)");
  EXPECT_TRUE(plain.is_open());
  EXPECT_EQ(log.count(ERROR, "GPU direct is unavailable."), reverted) << "a plain name asks for no GPU transfer";
  gpu.close();
  EXPECT_FALSE(gpu.is_open());
  EXPECT_FALSE(sim::get_input(2).has_allocator) << "close takes the allocator back";
  EXPECT_EQ(log.count(ERROR, "Failed to create decklink_input."), 0);
}

TEST_F(decklink_test, without_a_driver_a_saved_device_stays_closed_and_says_why) {
  sim::uninstall();
  const test::log_capture log;
  decklink_input_device device("A");
  EXPECT_FALSE(device.is_open());
  EXPECT_EQ(log.count(ERROR, "A DeckLink iterator could not be created.  The DeckLink drivers may not be installed."),
            1);
  EXPECT_EQ(log.count(ERROR, "Failed to create decklink_input."), 1);
  install({{"B"}});
  decklink_input_device gone("A");
  EXPECT_EQ(log.count(ERROR, "Failed to create decklink_input."), 2) << "a card no longer there";
}

// Frames through the allocator: a format change found by detection restarts
// the input in the new mode; without detection the input keeps its mode and
// the frames without a source are dropped. (One GL context for every check.)
TEST_F(decklink_test, frames_follow_the_detected_format_and_frames_without_source_are_dropped) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // The converter's programs are compiled in this context, and gone with it.
  struct programs_of_this_context {
    programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
    ~programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
  } programs;
  install({{"A", true, ntsc}, {"B", true, pal}});
  decklink_input_device device("A");
  device.start();
  device.update();
  gl::texture_rectangle texture = device.get_texture();
  EXPECT_FALSE(texture.is_valid()) << "no frame yet";
  sim::advance(1);  // the card reports its signal
  device.update();
  EXPECT_EQ(device.get_data_format(), ntsc) << "restarted in the detected mode and kept";
  EXPECT_TRUE(sim::get_input(0).streaming);
  sim::advance(1);
  device.update();
  texture = device.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_width(), 720);
  EXPECT_EQ(texture.get_height(), 486);
  EXPECT_LE(worst_bar_error(texture, 720, 486, 0), 8) << "frame 0's bars";
  const int frames = device.get_frame_number();
  sim::set_signal_present(0, false);
  sim::advance(3);
  device.update();
  device.get_texture();
  EXPECT_EQ(device.get_frame_number(), frames) << "frames without a source are dropped";
  sim::set_signal_present(0, true);
  sim::advance(1);
  device.update();
  device.get_texture();
  EXPECT_EQ(device.get_frame_number(), frames + 1);

  decklink_input_device fixed("B");
  std::stringstream section(
      "<decklink_input_device>\n<auto_format_detection>\n0\n</auto_format_detection>\n</decklink_input_device>\n");
  fixed.read_xml(section);
  fixed.start();
  EXPECT_FALSE(sim::get_input(1).detecting);
  sim::advance(2);
  fixed.update();
  EXPECT_EQ(fixed.get_data_format(), decklink_input_device::default_data_format) << "no detection: the mode stays";
  EXPECT_FALSE(fixed.get_texture().is_valid()) << "the frames of another mode come without a source";
}

// With the transfer library present, a "GPU" name takes the card's frames
// through GPU transfers: the card's buffers come from the GPU allocator and
// are copied, on the card's thread, into a texture of half the frame's
// width that the device converts at its step; a new frame size makes the
// texture anew. The plain name of the same card keeps the system-memory path.
TEST_F(decklink_test, a_gpu_name_copies_the_card_s_frames_into_its_texture_where_transfers_exist) {
  namespace gpu = platform::gpu_direct::simulation;
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  auto window = gl::test::make_current_window();
  // No texture recycled from an earlier test's context.
  struct textures_of_this_context {
    textures_of_this_context() { singleton<gl::tex_manager>::destroy_instance(); }
    ~textures_of_this_context() {
      singleton<gl::tex_manager>::get_instance()->gc();
      singleton<gl::tex_manager>::destroy_instance();
    }
  } textures;
  struct programs_of_this_context {
    programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
    ~programs_of_this_context() { video::yuv_hw_converter::release_all_programs(); }
  } programs;
  struct transfer_library {
    transfer_library() {
      gpu::set_present(true);
      singleton<gpu_direct>::destroy_instance();
    }
    ~transfer_library() {
      singleton<gpu_direct>::destroy_instance();
      gpu::set_present(false);
    }
  } library;
  const auto count = [](const char* call) {
    const std::vector<std::string> calls = gpu::calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  };
  install({{"A", true, ntsc}, {"A", true, ntsc}});
  const test::log_capture log;
  {
    decklink_input_device plain("A (2)");
    EXPECT_FALSE(plain.is_gpu_direct_mode()) << "a plain name asks for no GPU transfer";
    EXPECT_NE(plain.get_allocator(), nullptr);
  }
  decklink_input_device device("GPU A (2)");
  ASSERT_TRUE(device.is_gpu_direct_mode());
  EXPECT_EQ(log.count(ERROR, "GPU direct is unavailable. Reverting to CPU mode."), 0);
  EXPECT_EQ(device.get_allocator(), nullptr);
  ASSERT_NE(device.get_gpu_allocator(), nullptr);
  EXPECT_TRUE(sim::get_input(1).has_allocator);
  device.start();
  sim::advance(1);  // the card reports its signal
  device.update();
  EXPECT_EQ(device.get_data_format(), ntsc);
  gpu::clear_calls();
  sim::advance(1);  // frame 0 finds no texture of its size yet
  EXPECT_EQ(count("memcpy_lined"), 0);
  device.update();
  EXPECT_FALSE(device.get_texture().is_valid()) << "no frame copied yet";
  const gl::texture_2d made = device.get_gpu_texture();
  ASSERT_TRUE(made.is_valid()) << "made at the step for the frames' size";
  EXPECT_EQ(made.get_width(), 360);
  EXPECT_EQ(made.get_height(), 486);
  EXPECT_EQ(count("create_gpu_texture"), 1);
  const int frames = device.get_frame_number();
  sim::advance(1);  // frame 1 is copied on the card's thread
  EXPECT_EQ(count("memcpy_lined"), 1);
  device.update();
  gl::texture_rectangle texture = device.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_width(), 720);
  EXPECT_EQ(texture.get_height(), 486);
  EXPECT_LE(worst_bar_error(texture, 720, 486, 1), 8) << "frame 1's bars";
  EXPECT_EQ(device.get_frame_number(), frames + 1);
  EXPECT_EQ(count("map_buffer_wait_api"), 1);
  EXPECT_EQ(count("map_buffer_end_api"), 1);

  // A failed wait is reported; the frame is converted all the same.
  gpu::fail_next("map_buffer_wait_api");
  sim::advance(1);
  device.update();
  EXPECT_TRUE(device.get_texture().is_valid());
  EXPECT_EQ(log.count(ERROR, "dvpMapBufferWaitAPI failed."), 1);

  // A larger format: its frames wait for a texture of their size, made at
  // the next step in place of the old one.
  sim::set_signal(1, pal);
  sim::advance(1);
  device.update();
  EXPECT_EQ(device.get_data_format(), pal);
  sim::advance(1);
  device.update();
  EXPECT_EQ(device.get_gpu_texture().get_height(), 576);
  EXPECT_EQ(count("free_buffer"), 1) << "the old texture's GPU buffer";
  sim::advance(1);
  device.update();
  texture = device.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_height(), 576);
  device.close();
  EXPECT_FALSE(sim::get_input(1).has_allocator);
}

// Both allocators, the system-memory one and the GPU one, keep three
// released buffers and hand a kept one out only when it is large enough.
template <typename Allocator>
void check_free_list(Allocator* allocator) {
  void* b[4] = {};
  for (void*& buffer : b) ASSERT_EQ(allocator->allocate_buffer(1000, &buffer), deck::ok);
  for (void* buffer : b) allocator->release_buffer(buffer);
  EXPECT_EQ(allocator->free_buffers(), 3u);
  void* again = nullptr;
  allocator->allocate_buffer(500, &again);
  EXPECT_EQ(again, b[2]) << "the most recently kept buffer";
  // After a change to a larger format the kept blocks are too small.
  void* larger = nullptr;
  allocator->allocate_buffer(4000, &larger);
  ASSERT_NE(larger, nullptr);
  // b[1] (looked at and freed) and b[3] (never kept) went back to the system,
  // which may hand their memory out again; the live blocks must not be reused.
  EXPECT_NE(larger, again);
  EXPECT_NE(larger, b[0]) << "the block still kept";
  EXPECT_EQ(allocator->free_buffers(), 1u) << "the small block it looked at was freed";
  allocator->release_buffer(again);
  allocator->release_buffer(larger);
  allocator->decommit();
  EXPECT_EQ(allocator->free_buffers(), 0u);
}

TEST(decklink_allocator, keeps_three_released_buffers_and_reuses_only_one_large_enough) {
  auto* allocator = new pinned_memory_allocator();
  check_free_list(allocator);
  void* larger = nullptr;
  allocator->allocate_buffer(4000, &larger);
  EXPECT_GE(allocator->recorded_size(larger), 4000u);
  allocator->release();
  auto* gpu_allocator = new gpu_pinned_memory_allocator({});
  check_free_list(gpu_allocator);
  gpu_allocator->release();
}

TEST_F(decklink_test, the_section_round_trips_and_another_text_is_left_where_it_was) {
  install({{"A"}});
  decklink_input_device device("A");
  std::stringstream other("<direct_show>\n</direct_show>\n");
  device.read_xml(other);
  EXPECT_EQ(other.tellg(), 0);
  std::stringstream saved(
      "<decklink_input_device>\n<base>\n<input_device>\n<flip>\n1\n</flip>\n<label>\nDesk\n</label>\n</input_device>\n"
      "\n</base>\n<auto_format_detection>\n0\n</auto_format_detection>\n<data_format>\n1853125475\n</data_format>\n"
      "<deinterlacing_mode>\n2\n</deinterlacing_mode>\n</decklink_input_device>\n");
  device.read_xml(saved);
  EXPECT_FALSE(device.get_auto_format_detection());
  EXPECT_EQ(device.get_data_format(), ntsc);
  EXPECT_EQ(device.get_deinterlacing_mode(), 2);
  EXPECT_TRUE(device.get_flip());
  EXPECT_EQ(device.get_label(), "Desk");
  EXPECT_TRUE(device.is_open()) << "reopened with the saved settings";
  EXPECT_EQ(sim::get_input(0).enabled_mode, ntsc);
  EXPECT_FALSE(sim::get_input(0).streaming) << "the reader starts no stream";
  std::ostringstream written;
  device.write_xml(written);
  EXPECT_EQ(written.str(),
            "<decklink_input_device>\n<base>\n<input_device>\n<flip>\n1\n</flip>\n<checkerboard>\n0\n</checkerboard>\n"
            "<analyze_lt>\n0\n</analyze_lt>\n<label>\nDesk\n</label>\n</input_device>\n\n</base>\n"
            "<auto_format_detection>\n0\n</auto_format_detection>\n<data_format>\n1853125475\n</data_format>\n"
            "<deinterlacing_mode>\n2\n</deinterlacing_mode>\n</decklink_input_device>\n");
}

}  // namespace
}  // namespace oxel::input_device

namespace oxel::input_device {
namespace {

constexpr std::uint32_t hd720p50 = deck::make_code('h', 'p', '5', '0');

TEST(decklink_allocator, only_its_own_buffers_are_locked_and_a_freed_buffer_leaves_the_locked_set) {
  auto* allocator = new pinned_memory_allocator();
  void* b[4] = {};
  for (void*& buffer : b) ASSERT_EQ(allocator->allocate_buffer(64 * 1024, &buffer), deck::ok);
  EXPECT_TRUE(allocator->lock_buffer(b[0]));
  EXPECT_TRUE(allocator->lock_buffer(b[0])) << "locked already";
  EXPECT_TRUE(allocator->is_locked(b[0]));
  EXPECT_FALSE(allocator->is_locked(b[1]));
  int foreign = 0;
  EXPECT_FALSE(allocator->lock_buffer(&foreign)) << "a block the allocator did not hand out";
  EXPECT_FALSE(allocator->is_locked(&foreign));
  // Three released blocks are kept (still locked); the fourth is freed.
  for (int i = 3; i >= 0; --i) allocator->release_buffer(b[i]);
  EXPECT_EQ(allocator->free_buffers(), 3u);
  EXPECT_FALSE(allocator->is_locked(b[0])) << "the freed block was unlocked and forgotten";
  EXPECT_EQ(allocator->recorded_size(b[0]), 0u);
  allocator->decommit();
  allocator->release();
}

class decklink_panel : public oglui::test::oglui_fixture {
 protected:
  static constexpr int base = 10152050;
  void SetUp() override {
    oglui_fixture::SetUp();
    sim::set_cards({{"A", true, hd720p50, true}});
    page = new oglui::widget("Input Devices", base - 50, true, false, true);
    controls = new oglui::widget("", base - 1, true, false, true);
    page->add_item(controls);
    oglui::test::ui().add_container(page);
  }
  void TearDown() override {
    sim::uninstall();
    oglui_fixture::TearDown();
  }
  template <class T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(base + offset, type));
  }
  static oglui::event event(int offset) {
    oglui::event e;
    e.id = base + offset;
    return e;
  }
  oglui::widget* page = nullptr;
  oglui::widget* controls = nullptr;
};

TEST_F(decklink_panel, the_items_follow_detection_and_a_new_format_restarts_in_it_and_rebuilds_the_panel) {
  decklink_input_device device("A");
  device.start();
  device.build_ui(controls, base);
  ASSERT_EQ(controls->get_item_count(), 6) << "button, line, toggle, line, two combos";
  EXPECT_EQ(controls->get_items()[1]->get_type(), oglui::type_line);
  EXPECT_EQ(controls->get_items()[3]->get_type(), oglui::type_line);
  auto* formats = item<oglui::combo>(3, oglui::type_combo);
  ASSERT_NE(formats, nullptr);
  ASSERT_NE(item<oglui::item>(1, oglui::type_button), nullptr);
  ASSERT_NE(item<oglui::toggle>(2, oglui::type_toggle), nullptr);
  ASSERT_NE(item<oglui::combo>(4, oglui::type_combo), nullptr);
  std::vector<std::uint32_t> codes;
  for (int i = 0; i < formats->get_item_count(); ++i) codes.push_back(static_cast<std::uint32_t>(formats->get_item(i)->id));
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end())) << "the display modes in code order";
  EXPECT_EQ(codes.size(), deck::all_display_modes().size());
  EXPECT_EQ(formats->get_selected_id(), static_cast<int>(decklink_input_device::default_data_format));
  EXPECT_FALSE(formats->is_enabled()) << "the card chooses the mode while it detects";
  EXPECT_EQ(item<oglui::combo>(4, oglui::type_combo)->get_selected_name(), "Deinterlacing - None");

  // The card reports its signal: stopped, enabled in that mode, started; the
  // panel shows the new mode after the next step.
  sim::advance(1);
  device.update();
  EXPECT_EQ(device.get_data_format(), hd720p50);
  EXPECT_EQ(sim::get_input(0).enabled_mode, hd720p50);
  EXPECT_TRUE(sim::get_input(0).streaming);
  formats = item<oglui::combo>(3, oglui::type_combo);
  ASSERT_NE(formats, nullptr);
  EXPECT_EQ(formats->get_selected_id(), static_cast<int>(hd720p50));
  // A report of the mode in use changes nothing (no restart: the frame count goes on).
  sim::advance(1);
  device.on_format_changed(*deck::find_display_mode(hd720p50));
  device.update();
  EXPECT_EQ(item<oglui::combo>(3, oglui::type_combo), formats) << "not rebuilt";
  EXPECT_EQ(device.get_frame_buffer_size(), 1280u * 2 * 720);

  // Detection off: the card restarts without it, the panel is rebuilt at the
  // next step with the box enabled, and a chosen mode restarts the card in it.
  oglui::event off = event(2);
  off.b_value = false;
  device.on_ui_event(off);
  EXPECT_FALSE(sim::get_input(0).detecting);
  EXPECT_TRUE(sim::get_input(0).streaming);
  EXPECT_FALSE(item<oglui::combo>(3, oglui::type_combo)->is_enabled()) << "rebuilt at the step, not in the event";
  device.update();
  ASSERT_NE(item<oglui::combo>(3, oglui::type_combo), nullptr);
  EXPECT_TRUE(item<oglui::combo>(3, oglui::type_combo)->is_enabled());
  EXPECT_FALSE(item<oglui::toggle>(2, oglui::type_toggle)->get_value());
  oglui::event pick = event(3);
  pick.i_value = static_cast<int>(pal);
  device.on_ui_event(pick);
  EXPECT_EQ(device.get_data_format(), pal);
  EXPECT_EQ(sim::get_input(0).enabled_mode, pal);
  EXPECT_FALSE(sim::get_input(0).detecting);
  // The card's source follows the mode it is set to: frames at that size.
  sim::advance(1);
  EXPECT_EQ(device.get_frame_buffer_size(), 720u * 2 * 576);
  oglui::event method = event(4);
  method.i_value = 3;
  device.on_ui_event(method);
  EXPECT_EQ(device.get_deinterlacing_mode(), 3);
  EXPECT_EQ(controls->get_item_count(), 6) << "a rebuild replaces the items";
}

TEST_F(decklink_panel, a_frame_of_the_same_size_reuses_the_copy_and_another_size_replaces_it) {
  decklink_input_device device("A");
  std::vector<std::uint8_t> bytes(1280 * 2 * 720, 16);
  deck::video_frame frame;
  frame.width = 1280;
  frame.height = 720;
  frame.row_bytes = 1280 * 2;
  frame.bytes = bytes.data();
  device.on_frame_arrived(frame);
  const std::uint8_t* first = device.get_frame_buffer_address();
  ASSERT_NE(first, nullptr);
  device.on_frame_arrived(frame);
  EXPECT_EQ(device.get_frame_buffer_address(), first);
  frame.height = 486;
  frame.width = 720;
  frame.row_bytes = 720 * 2;
  device.on_frame_arrived(frame);
  EXPECT_NE(device.get_frame_buffer_address(), first) << "a smaller frame gets a block of its own size";
  EXPECT_EQ(device.get_frame_buffer_size(), 720u * 2 * 486);
  EXPECT_EQ(device.get_width(), 720);
  EXPECT_EQ(device.get_height(), 486);
}

}  // namespace
}  // namespace oxel::input_device
