// Runs the program and looks at what a user sees: previews the right way up,
// windows that show their controls, the colour correction panel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "header/program_folders.h"
#include "header/settings_window.h"
#include "header/station_panels.h"
#include "header/varelo_model.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/lighting_multicam_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/media/media.h"
#include "oxel/panels/log_panel.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/vision/lt_id_manager.h"
#include "platform/capture_aja/capture_aja.h"
#include "platform/capture_bluefish/capture_bluefish.h"
#include "platform/capture_decklink/capture_decklink.h"
#include "platform/capture_deltacast/capture_deltacast.h"
#include "platform/media/capture_source.h"
#include "platform/ndi/receive.h"
#include "platform/os/secret.h"
#include "platform/yocto/yocto.h"
#include "tests/oxel/device/ostrel_test_support.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"
#include "tests/source/videohub_peer.h"
#include "tests/support/file_text.h"
#include "tests/support/media_clips.h"

namespace fs = std::filesystem;

namespace {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::wait_for_window;
using colour = std::array<int, 3>;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

class pjlink_projector;

// The program with the item tree it writes for the tests.
class screen_program : public oxel::test::item_tree_program_fixture {
 protected:

  // Waits (bounded as above) until the screen passes `done`.
  std::vector<std::uint8_t> wait_for_screen(const std::function<bool(const std::vector<std::uint8_t>&)>& done) {
    std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    for (int look = 0; look < 80 && !done(screen); ++look) {
      process_->collect(250);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    return screen;
  }
  // The tree once two reads 250 ms apart agree (bounded: 8 looks): a page
  // still being built or moved writes its items at other places each time.
  item_tree settled_tree() {
    const auto text = [this] {
      std::ifstream in(tree_file());
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string seen = text();
    for (int look = 0; look < 8; ++look) {
      process_->collect(250);
      std::string again = text();
      if (again == seen) break;
      seen = std::move(again);
    }
    return item_tree(seen);
  }
  // Clicks the item `pick` finds until the tree passes `done` (bounded: three
  // clicks, each waited for as wait_for_tree does). Before each click the
  // Logs window is put out of the way (a warning brings it up over the page)
  // and the item is found in a settled tree, so that the click goes where the
  // item is drawn now; a click a busy program lost is given again.
  item_tree click_until(unsigned long window, const std::function<const oxel::test::shown_item*(const item_tree&)>& pick,
                        const std::function<bool(const item_tree&)>& done) {
    item_tree tree;
    for (int attempt = 0; attempt < 3; ++attempt) {
      hide_logs(window);
      wait_for_tree([&](const item_tree& t) { return pick(t) != nullptr || done(t); });
      tree = settled_tree();
      if (done(tree)) return tree;
      const oxel::test::shown_item* item = pick(tree);
      if (item == nullptr) continue;
      x_.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 0);
      x_.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 2);
      tree = wait_for_tree(done);
      if (done(tree)) return tree;
    }
    return tree;
  }
  static bool logs_shown(const item_tree& t) { return t.find(oxel::log_panel::widget_id) != nullptr; }
  // The Logs window (Alt+L) out of the way when it is shown. Alt+L hides it
  // only from the front: behind a window shown after the warning that
  // brought it up (the I/O Manager, say) it comes to the front instead. So
  // each press is waited for until the program has surely taken it (three
  // frames), and pressed again while the window stays (bounded: three
  // presses). The program writes a frame's tree before its count, so the
  // tree read after the count is at least that frame's.
  void hide_logs(unsigned long window) {
    item_tree tree = wait_for_tree([](const item_tree& t) { return !t.empty(); });
    const std::string counter = oxel::test::frame_count_file_of(*process_);
    for (int press = 0; press < 3 && logs_shown(tree); ++press) {
      x_.send_chord(window, {"Alt_L"}, "l");
      const long long before = oxel::test::shown_frames(counter);
      oxel::test::wait_until(*process_, 20000, [&] {
        const long long now = oxel::test::shown_frames(counter);
        tree = item_tree::read(tree_file());
        return !logs_shown(tree) || (before >= 0 && now >= before + 3);
      });
    }
  }
  // As wait_for_screen, and a warning that brings the Logs window up over
  // what is looked at meanwhile (the Timeline warns when it opens) has it
  // hidden again before the next look.
  std::vector<std::uint8_t> wait_for_screen_without_logs(
      unsigned long window, const std::function<bool(const std::vector<std::uint8_t>&)>& done) {
    std::vector<std::uint8_t> screen = x_.capture(0, 0, screen_width, screen_height);
    for (int look = 0; look < 80 && !done(screen); ++look) {
      process_->collect(250);
      if (logs_shown(item_tree::read(tree_file()))) hide_logs(window);
      screen = x_.capture(0, 0, screen_width, screen_height);
    }
    return screen;
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  // Closes the main window and checks that the program ended well; its
  // output is kept in `result_output_`.
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    result_output_ = result.output;
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }

  // The Projector Devices page's steps of the I/O Manager case (below, with their peer).
  void add_a_projector_and_power_it_off(unsigned long window, pjlink_projector& projector);
  void find_the_saved_projector_polled(unsigned long window, pjlink_projector& projector);
  void check_the_joystick_page(unsigned long window);
  // The headsets' pages of the same case.
  void switch_on_the_vive(unsigned long window);
  void assign_a_midi_port_to_slot_4(unsigned long window);
  // The tracking camera's steps of the same case (below, with its constants).
  void connect_a_tracking_camera();
  void answer_the_camera_report(unsigned long window);
  void save_a_camera_preset(unsigned long window);

  std::string result_output_;
};

// The colours of the band clip and of the text drawn over it.
constexpr colour band_colour{230, 0, 230};
constexpr colour body_colour{0, 0, 140};
constexpr colour text_colour{0, 255, 255};

bool near(const std::vector<std::uint8_t>& screen, int x, int y, const colour& want, int tolerance = 40) {
  const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
  if (i + 2 >= screen.size()) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(screen[i + c] - want[static_cast<std::size_t>(c)]) > tolerance) return false;
  return true;
}

// In column x of `area`, whether the band's rows (at least `least` of them)
// all lie above the body's (as many), each counted from the top.
bool band_above_body(const std::vector<std::uint8_t>& screen, const rectangle& area, int x, int least) {
  int band_rows = 0, body_rows = 0, lowest_band = -1, highest_body = screen_height;
  for (int y = area.y; y < area.bottom(); ++y) {
    if (near(screen, x, y, band_colour)) {
      ++band_rows;
      lowest_band = y;
    } else if (near(screen, x, y, body_colour)) {
      ++body_rows;
      highest_body = std::min(highest_body, y);
    }
  }
  return band_rows >= least && body_rows >= least && lowest_band < highest_body;
}

// The topmost row of the band in column x of `area`; -1 when there is none.
int band_top(const std::vector<std::uint8_t>& screen, const rectangle& area, int x) {
  for (int y = area.y; y < area.bottom(); ++y)
    if (near(screen, x, y, band_colour) && near(screen, x, y + 1, band_colour)) return y;
  return -1;
}

// Whether the text's "T" in `area` stands upright: the widest of its rows
// in its upper third (the bar) is much wider than the widest in its lower third (the stem).
bool text_upright(const std::vector<std::uint8_t>& screen, const rectangle& area) {
  std::vector<int> widths;
  int top = -1, bottom = -1;
  for (int y = area.y; y < area.bottom(); ++y) {
    int n = 0;
    for (int x = area.x; x < area.right(); ++x) n += near(screen, x, y, text_colour, 60) ? 1 : 0;
    widths.push_back(n);
    if (n > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0 || bottom - top < 10) return false;
  const auto widest = [&](int from, int to) {
    return *std::max_element(widths.begin() + (from - area.y), widths.begin() + (to - area.y));
  };
  const int third = (bottom - top + 1) / 3;
  return widest(top, top + third) > 2 * widest(bottom + 1 - third, bottom + 1);
}

// A 160 x 90 MP4 clip whose top 20 rows are the band colour and the others the body colour.
bool write_band_clip(const std::string& path) {
  const std::string raw = path + ".rgb";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int frame = 0; frame < 25; ++frame)
      for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
          for (const int c : y < 20 ? band_colour : body_colour) out.put(static_cast<char>(c));
  }
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 160x90 -r 25 -i '" + raw +
      "' -c:v libx264 -pix_fmt yuv420p '" + path + "' > /dev/null 2>&1";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return made && fs::exists(path);
}

// The project of the preview tests: the band clip over the whole screen on
// the first layer (the current layer, its clip selected) and a text effect's
// "T" above it, centred at 30 % of the height from the bottom; the show's
// preview window; the show stands still. The station's one output's name goes to `output_name`.
void write_band_project(const std::string& project, std::string* output_name = nullptr) {
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_band_clip(project + "/content/band.mp4"));
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [&](oxel::varelo_model& model, oxel::show::sequence& s) {
    if (output_name != nullptr) *output_name = model.get_local_station().get_output(0)->name;
    oxel::media::media item = oxel::media::media::make_named("band.mp4");
    item.create_property(oxel::media::media_property_directory);
    item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
    model.get_data().get_media_system().get_media_library().add_media(item);
    oxel::show::sub_sequence* root = s.sub_sequences.front();
    oxel::show::layer* row = root->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
    clip->state.mn2 = "band.mp4";
    clip->duration = oxel::timing::time(0);
    clip->selected = true;

    oxel::show::layer* top = root->add_layer(false);
    auto words = top->create_container(top->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    words->duration = oxel::timing::time(0);
    words->set_default_value(1, 0.3);
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(words->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    auto* entry = stack->add_fx("text engine");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->fx, nullptr);
    entry->fx->set_parameter_string(3, "T", false);
    entry->fx->apply_parameters();
    words->add_stack_fx_keyframes();
    // Scale 8, colour cyan (percent).
    for (const auto& [parameter, value] : {std::pair{5, 8.0}, {6, 0.0}, {7, 100.0}, {8, 100.0}}) {
      ASSERT_EQ(words->default_keyframes.count(entry->id + parameter), 1u) << parameter;
      words->default_keyframes[entry->id + parameter].default_keyframe.d_value = value;
    }
    root->current_layer_id = row->id;
    model.get_show()->get_preview_window_manager().add_window();
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

// Ids of the show's preview windows (the show's panels start at 20000000).
constexpr int preview_window_id = 20000037;
constexpr int preview_view_id = 20000127;
constexpr int preview_view_types_id = 20001848;

// The GL view of the preview window, or (with `embedded`) the one the Clip
// Editor holds; null when it is not shown.
const oxel::test::shown_item* preview_view(const item_tree& tree, bool embedded) {
  const int window = tree.index_of(tree.find(preview_window_id));
  for (const auto& it : tree.items())
    if (it.id == preview_view_id && (window >= 0 && tree.inside(tree.index_of(&it), window)) != embedded)
      return &it;
  return nullptr;
}

// The part of a view that shows the picture: without the tools panel over its top.
rectangle picture_part(const rectangle& view) { return {view.x, view.y + 60, view.width, view.height - 60}; }

}  // namespace

// With a clip whose top rows are the band colour and a text effect's "T"
// over it, the main output, the preview window (in "Preview 2D" and "Layer
// View") and the Clip Editor's preview all show the band at the top and the
// "T" upright; dragging the clip's centre in the preview moves it the way
// the pointer moves. With VARELO_TEST_SHOTS naming a folder the screens are
// written there (PPM).
TEST_F(screen_program, previews_show_the_picture_upright_and_a_drag_moves_the_clip_with_the_pointer) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_band_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();

  // The output, right of where the windows stand.
  const rectangle output_column{1800, 0, 1, screen_height};
  // Both drawn, the clip's band and the effect's text (a loaded machine may show one frame before the other).
  auto screen = wait_for_screen([&](const auto& s) {
    return band_above_body(s, output_column, 1800, 100) && text_upright(s, {860, 600, 200, 320});
  });
  EXPECT_TRUE(band_above_body(screen, output_column, 1800, 100)) << "the output";
  EXPECT_TRUE(text_upright(screen, {860, 600, 200, 320})) << "the output's text";
  const int output_band_top = band_top(screen, output_column, 1800);

  hide_logs(window);

  // The preview window (Alt+V), in "Preview 2D".
  x_.send_chord(window, {"Alt_L"}, "v");
  item_tree tree = wait_for_tree([](const item_tree& t) { return preview_view(t, false) != nullptr; });
  const auto* view = preview_view(tree, false);
  ASSERT_NE(view, nullptr) << "no preview window";
  const rectangle picture = picture_part(view->area);
  const int column = picture.x + picture.width * 4 / 5;
  screen = wait_for_screen([&](const auto& s) { return band_above_body(s, picture, column, 20) && text_upright(s, picture); });
  shoot("preview_2d");
  EXPECT_TRUE(band_above_body(screen, picture, column, 20)) << "the preview window";
  EXPECT_TRUE(text_upright(screen, picture)) << "the preview window's text";

  // A drag of the clip's centre 30 pixels down moves the clip down, in the
  // preview and on the output.
  const int preview_band_top = band_top(screen, picture, column);
  const rectangle view_area = view->area;
  const int cx = view_area.centre_x();
  const int cy = view_area.centre_y();
  x_.send_pointer(window, cx, cy, 1, 0);
  for (int step = 1; step <= 3; ++step) x_.send_pointer(window, cx, cy + 10 * step, 1, 1);
  // The release waits for the last step to be seen: a frame that reads both
  // takes the release alone.
  wait_for_screen([&](const auto& s) { return band_top(s, picture, column) >= preview_band_top + 26; });
  x_.send_pointer(window, cx, cy + 30, 1, 2);
  x_.send_pointer(window, view_area.right() + 40, cy, 1, 1);
  screen = wait_for_screen([&](const auto& s) { return band_top(s, output_column, 1800) > output_band_top + 40; });
  shoot("preview_dragged");
  EXPECT_NEAR(band_top(screen, picture, column), preview_band_top + 30, 6) << "the preview follows the pointer";
  EXPECT_GT(band_top(screen, output_column, 1800), output_band_top + 40) << "the output follows the pointer";
  x_.send_chord(window, {"Control_L"}, "z");
  screen = wait_for_screen([&](const auto& s) { return band_top(s, picture, column) <= preview_band_top + 2; });

  // "Layer View", chosen in the window's view combo: the current layer, the band.
  const auto* views = tree.find(preview_view_types_id);
  ASSERT_NE(views, nullptr);
  x_.send_pointer(window, views->area.centre_x(), views->area.centre_y(), 1, 0);
  x_.send_pointer(window, views->area.centre_x(), views->area.centre_y(), 1, 2);
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("Layer View") != nullptr; });
  const auto* entry = tree.find_label("Layer View");
  ASSERT_NE(entry, nullptr) << "the combo did not open";
  x_.send_pointer(window, entry->area.centre_x(), entry->area.centre_y(), 1, 0);
  x_.send_pointer(window, entry->area.centre_x(), entry->area.centre_y(), 1, 2);
  x_.send_pointer(window, view_area.right() + 40, cy, 1, 1);
  const auto layer_view_shown = [&](const auto& s) {
    return !text_upright(s, picture) && band_above_body(s, picture, column, 20);
  };
  screen = wait_for_screen(layer_view_shown);
  shoot("preview_layer_view");
  EXPECT_TRUE(layer_view_shown(screen)) << "the layer view shows the band at the top and no text";

  // The Clip Editor's preview, in the Timeline window (Alt+T), once the
  // preview window is out of the way.
  x_.send_chord(window, {"Alt_L"}, "v");
  x_.send_chord(window, {"Alt_L"}, "t");
  tree = wait_for_tree([](const item_tree& t) {
    return t.find(preview_window_id) == nullptr && preview_view(t, true) != nullptr;
  });
  ASSERT_NE(preview_view(tree, true), nullptr) << "no Clip Editor preview";
  hide_logs(window);
  tree = wait_for_tree([](const item_tree& t) { return preview_view(t, true) != nullptr; });
  const auto* embedded = preview_view(tree, true);
  ASSERT_NE(embedded, nullptr) << "no Clip Editor preview";
  const rectangle editor_picture = picture_part(embedded->area);
  const int editor_column = editor_picture.x + editor_picture.width * 4 / 5;
  screen = wait_for_screen_without_logs(window, [&](const auto& s) {
    return band_above_body(s, editor_picture, editor_column, 20) && text_upright(s, editor_picture);
  });
  shoot("clip_editor_preview");
  EXPECT_TRUE(band_above_body(screen, editor_picture, editor_column, 20)) << "the Clip Editor's preview";
  EXPECT_TRUE(text_upright(screen, editor_picture)) << "the Clip Editor's preview text";
  finish(window);
}


// System > Settings (Alt+S) at its default size: on every tab, chosen with
// the pointer, every control lies inside its parent's client area, and the
// station page lists the project's output.
TEST_F(screen_program, every_settings_tab_shows_its_controls_inside_the_window_and_the_projects_output) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  std::string output_name;
  write_band_project(project(), &output_name);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(output_name.empty());
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  x_.send_chord(window, {"Alt_L"}, "s");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find(menu_windows::station_page_id) != nullptr; });
  ASSERT_NE(tree.find(menu_windows::settings_window_id), nullptr) << "no Settings window";

  const std::pair<const char*, int> tabs[] = {{"General", menu_windows::general_page_id},
                                              {"Sync", menu_windows::sync_page_id},
                                              {"Control", menu_windows::control_page_id},
                                              {"Varelo", menu_windows::station_page_id}};
  for (const auto& [name, page] : tabs) {
    SCOPED_TRACE(name);
    const int settings = tree.index_of(tree.find(menu_windows::settings_window_id));
    const auto* tab = tree.find_label(name, settings);
    ASSERT_NE(tab, nullptr) << "no tab";
    x_.send_pointer(window, tab->area.centre_x(), tab->area.centre_y(), 1, 0);
    x_.send_pointer(window, tab->area.centre_x(), tab->area.centre_y(), 1, 2);
    tree = wait_for_tree([page = page](const item_tree& t) { return t.find(page) != nullptr; });
    ASSERT_NE(tree.find(page), nullptr) << "the tab's page is not shown";
    shoot(std::string("settings_") + name);
    for (const std::string& outside :
         oxel::test::items_outside_their_parents(tree, tree.index_of(tree.find(menu_windows::settings_window_id))))
      ADD_FAILURE() << outside;
  }
  const auto* rows = tree.find(menu_windows::output_list_id);
  ASSERT_NE(rows, nullptr);
  const auto* output = tree.find_label(output_name, tree.index_of(rows));
  ASSERT_NE(output, nullptr) << "no row for " << output_name;
  EXPECT_TRUE(rows->client.holds(output->area));
  finish(window);
}

namespace {

// A project whose only layer holds an FX Stack clip "Stack", empty and
// selected: the Clip Editor shows its FX Stack page.
void write_stack_project(const std::string& project) {
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& s) {
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = "Stack";
    clip->selected = true;
  });
}

constexpr int fx_search_id = 20003030;
constexpr int fx_list_id = 20025000;
constexpr int stacked_fx_list_id = 20025001;

}  // namespace

// A warning brings the Logs window up where it stood, over the FX Stack
// page's effect list here (dragged there, then hidden): the effect
// double-clicked first (the text effect, whose font falls back with a
// warning when no system face is found) joins the stack, and so does the
// one double-clicked under the Logs window next.
TEST_F(screen_program, the_logs_window_a_warning_brings_up_takes_no_click_meant_for_the_window_under_it) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stack_project(project());
  if (HasFatalFailure()) return;
  std::ofstream(folder_.file("fonts.conf")) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  environment_.push_back("FONTCONFIG_FILE=" + folder_.file("fonts.conf"));
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  x_.send_chord(window, {"Alt_L"}, "t");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find(fx_list_id) != nullptr; });
  const auto* list = tree.find(fx_list_id);
  ASSERT_NE(list, nullptr) << "no FX Stack page";
  const rectangle rows = list->client;

  // The Logs window, dragged by its title bar over the effect list, then hidden.
  if (!logs_shown(tree)) x_.send_chord(window, {"Alt_L"}, "l");
  tree = wait_for_tree(logs_shown);
  const auto* logs = tree.find(oxel::log_panel::widget_id);
  ASSERT_NE(logs, nullptr);
  const int grab_x = logs->area.x + 60;
  const int grab_y = (logs->area.y + logs->client.y) / 2;
  const int to_x = rows.x - 40 - logs->area.x;
  const int to_y = rows.y - 10 - logs->area.y;
  x_.send_pointer(window, grab_x, grab_y, 1, 0);
  for (int step = 1; step <= 4; ++step) x_.send_pointer(window, grab_x + to_x * step / 4, grab_y + to_y * step / 4, 1, 1);
  const auto logs_over_rows = [&](const item_tree& t) {
    const auto* l = t.find(oxel::log_panel::widget_id);
    return l != nullptr && l->area.holds({rows.x, rows.y, rows.width, 60});
  };
  wait_for_tree(logs_over_rows);
  x_.send_pointer(window, grab_x + to_x, grab_y + to_y, 1, 2);
  x_.send_chord(window, {"Alt_L"}, "l");
  tree = wait_for_tree([&](const item_tree& t) { return !logs_shown(t); });
  ASSERT_FALSE(logs_shown(tree)) << "the Logs window did not hide";

  // The search narrows the list to a few names holding "te".
  const auto* search = tree.find(fx_search_id);
  ASSERT_NE(search, nullptr);
  x_.send_pointer(window, search->area.centre_x(), search->area.centre_y(), 1, 0);
  x_.send_pointer(window, search->area.centre_x(), search->area.centre_y(), 1, 2);
  for (const char* key : {"t", "e"}) x_.send_chord(window, {}, key);
  const auto row_of = [](const item_tree& t, const std::string& name) -> const oxel::test::shown_item* {
    const auto* l = t.find(fx_list_id);
    const auto* row = l != nullptr ? t.find_label(name, t.index_of(l)) : nullptr;
    return row != nullptr && l->client.holds(row->area) ? row : nullptr;
  };
  tree = wait_for_tree([&](const item_tree& t) { return row_of(t, "text engine") && row_of(t, "test pattern"); });
  const auto* text = row_of(tree, "text engine");
  const auto* pattern = row_of(tree, "test pattern");
  ASSERT_TRUE(text != nullptr && pattern != nullptr) << "the search did not narrow the list";
  const std::pair<int, int> text_at{text->area.centre_x(), text->area.centre_y()};
  const std::pair<int, int> pattern_at{pattern->area.centre_x(), pattern->area.centre_y()};
  const auto stacked = [](const item_tree& t, const std::string& name) {
    const auto* l = t.find(stacked_fx_list_id);
    return l != nullptr && t.find_label(name, t.index_of(l)) != nullptr;
  };

  // The text effect joins the stack; its font's warning brings the Logs window up.
  x_.send_double_click(window, text_at.first, text_at.second);
  tree = wait_for_tree([&](const item_tree& t) { return stacked(t, "text engine") && logs_shown(t); });
  EXPECT_TRUE(stacked(tree, "text engine"));
  ASSERT_TRUE(logs_shown(tree)) << "no warning brought the Logs window up";
  ASSERT_TRUE(tree.find(oxel::log_panel::widget_id)->area.holds({pattern_at.first, pattern_at.second, 1, 1}))
      << "the Logs window stands over the next effect";
  shoot("logs_up");

  // The next double-click goes to the effect list under the Logs window.
  x_.send_double_click(window, pattern_at.first, pattern_at.second);
  tree = wait_for_tree([&](const item_tree& t) { return stacked(t, "test pattern"); });
  EXPECT_TRUE(stacked(tree, "test pattern")) << "the click went to the Logs window";
  EXPECT_TRUE(stacked(tree, "text engine"));

  // "Clear Logs" empties the message list. The window the warning brought up
  // under the pointer lets clicks through until the pointer has left it.
  const auto message_lines = [](const item_tree& t) {
    const auto* list = t.find(oxel::log_panel::widget_id + oxel::log_panel::messages);
    if (list == nullptr) return -1;
    const int at = t.index_of(list);
    return static_cast<int>(std::count_if(t.items().begin(), t.items().end(),
                                          [&](const oxel::test::shown_item& it) { return it.parent == at; }));
  };
  if (!logs_shown(tree)) x_.send_chord(window, {"Alt_L"}, "l");
  tree = wait_for_tree([&](const item_tree& t) { return message_lines(t) > 0; });
  ASSERT_GT(message_lines(tree), 0) << "the Logs window lists no message to clear";
  for (int attempt = 0; attempt < 3 && message_lines(tree) != 0; ++attempt) {
    const auto* logs_window = tree.find(oxel::log_panel::widget_id);
    const auto* clear = tree.find(oxel::log_panel::widget_id + oxel::log_panel::clear_logs);
    ASSERT_TRUE(logs_window != nullptr && clear != nullptr);
    x_.send_pointer(window, logs_window->area.centre_x(), logs_window->area.bottom() + 20, 0, 1);
    x_.send_pointer(window, clear->area.centre_x(), clear->area.centre_y(), 1, 0);
    x_.send_pointer(window, clear->area.centre_x(), clear->area.centre_y(), 1, 2);
    tree = wait_for_tree([&](const item_tree& t) { return message_lines(t) == 0; });
  }
  EXPECT_EQ(message_lines(tree), 0) << "Clear Logs left lines in the list";
  finish(window);
  EXPECT_NE(result_output_.find("\"Arial\""), std::string::npos) << "the font's warning";
}

namespace {

// The volumetric haze's colour (RGBA).
constexpr std::array<int, 4> haze_colour{200, 40, 120, 255};

// A scene of two cameras and a volumetric model, the current screen, whose
// layers show the scene seen through both cameras side by side ("Views", the
// multicam effect drawing the volumetric model), play "Haze", the Volumetric
// FX clip whose stack the model lays over each view (the haze colour,
// blurred: the blur copies what it drew), then "Source", hidden, whose FX
// Stack clip draws a solid colour, and "Effect", whose FX Stack clip blurs
// Source's picture.
void write_hidden_source_project(const std::string& project) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [](oxel::varelo_model& model, oxel::show::sequence& s) {
    const auto add_stack = [&](oxel::show::sub_sequence* part, const std::string& name,
                               const std::vector<std::string>& effects, int kind) {
      oxel::show::layer* row = part->add_layer(false);
      row->name = name;
      auto clip = row->create_container(row->id, oxel::timing::time(0), kind);
      clip->duration = oxel::timing::time(0);
      auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
      std::vector<oxel::media::fx::stack_fx::entry*> entries;
      if (stack != nullptr) {
        for (const std::string& effect : effects) stack->add_fx(effect);
        // Taken once all are added: an addition may move the entries.
        for (auto& e : stack->entries) entries.push_back(e.fx ? &e : nullptr);
      }
      clip->add_stack_fx_keyframes();
      return std::make_tuple(row, clip, entries);
    };
    // Sets the stacked effect's parameter and the clip's keyframe of it.
    const auto set = [](auto& clip, oxel::media::fx::stack_fx::entry* e, int parameter, double value) {
      e->fx->set_parameter_value(parameter, value, true);
      clip->default_keyframes[e->id + parameter].default_keyframe.d_value = value;
    };
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    scene.add_primitive("Camera", nullptr);
    scene.add_primitive("Camera", nullptr);
    const int haze_model = scene.add_primitive("Volumetric_FX", nullptr)->get_id();
    s.sg_ = &scene;
    s.update_screens();
    oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(haze_model);
    ASSERT_NE(screen, nullptr) << "the volumetric model is a screen";
    s.current_screen_id = haze_model;
    const auto [views, views_clip, views_entries] =
        add_stack(screen, "Views", {"lighting_multicam"}, oxel::show::clip_kind_fx_stack);
    ASSERT_EQ(views_entries.size(), 1u);
    ASSERT_NE(views_entries[0], nullptr);
    set(views_clip, views_entries[0], oxel::media::fx::lighting_multicam_fx::root_primitive_id, haze_model);
    const auto [haze, haze_clip, haze_entries] =
        add_stack(screen, "Haze", {"solid color", "blur_gauss"}, oxel::show::clip_kind_volumetric_fx);
    ASSERT_EQ(haze_entries.size(), 2u);
    ASSERT_NE(haze_entries[0], nullptr);
    for (int k = 0; k < 4; ++k)
      set(haze_clip, haze_entries[0], 2 + k, haze_colour[static_cast<std::size_t>(k)] / 255.0);
    // The blur declares an input: the stack plays while its source layer shows.
    haze_clip->state.fs1 = views->id;

    const auto [source, source_clip, source_entries] =
        add_stack(screen, "Source", {"solid color"}, oxel::show::clip_kind_fx_stack);
    source->visible = false;
    const auto [effect, effect_clip, effect_entries] =
        add_stack(screen, "Effect", {"blur_gauss"}, oxel::show::clip_kind_fx_stack);
    effect_clip->state.fs1 = source->id;
    model.get_show()->get_preview_window_manager().add_window();
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

constexpr int layer_names_id = 20001052;

}  // namespace

// The preview window first: the current screen's two views of the scene
// side by side, the right one drawn in a view that does not start at the
// picture's corner, each covered by the volumetric haze, blurred as drawn.
// Then the timeline's row of an effect layer whose source layer is hidden
// says why it shows nothing: its tooltip, with the pointer resting on the
// row, names the hidden source; the source's own row says it is hidden.
TEST_F(screen_program, scene_views_show_the_volumetric_haze_and_an_effect_layer_row_names_its_hidden_source_layer) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_hidden_source_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  x_.send_chord(window, {"Alt_L"}, "v");
  const item_tree shown = wait_for_tree([](const item_tree& t) { return preview_view(t, false) != nullptr; });
  const auto* view = preview_view(shown, false);
  ASSERT_NE(view, nullptr) << "no preview window";
  const rectangle picture = picture_part(view->area);
  const colour haze{haze_colour[0], haze_colour[1], haze_colour[2]};
  const int y = picture.centre_y();
  const int left = picture.x + picture.width / 4;
  const int right = picture.x + picture.width * 3 / 4;
  const auto both = [&](const std::vector<std::uint8_t>& s) {
    return near(s, left, y, haze, 12) && near(s, right, y, haze, 12);
  };
  const auto screen = wait_for_screen(both);
  shoot("scene_views");
  EXPECT_TRUE(near(screen, left, y, haze, 12)) << "the left view";
  EXPECT_TRUE(near(screen, right, y, haze, 12)) << "the right view, off the picture's corner";
  x_.send_chord(window, {"Alt_L"}, "v");
  x_.send_chord(window, {"Alt_L"}, "t");
  const auto row_of = [](const item_tree& t, const std::string& name) {
    const auto* names = t.find(layer_names_id);
    return names != nullptr ? t.find_label(name, t.index_of(names)) : nullptr;
  };
  item_tree tree = wait_for_tree([&](const item_tree& t) { return row_of(t, "Effect") && row_of(t, "Source"); });
  hide_logs(window);
  const auto tooltip_of = [&](const std::string& name) {
    tree = wait_for_tree([&](const item_tree& t) { return row_of(t, name) != nullptr; });
    const auto* row = row_of(tree, name);
    if (row == nullptr) return std::string("no row");
    x_.send_pointer(window, row->area.x + 20, row->area.centre_y(), 1, 1);
    x_.send_pointer(window, row->area.x + 22, row->area.centre_y(), 1, 1);
    // The tooltip's text, once the tooltip stands 20 pixels below the pointer on this row.
    const int below = row->area.centre_y() + 20;
    const auto tip = [below](const item_tree& t) -> const oxel::test::shown_item* {
      for (const auto& it : t.items())
        if (it.depth == 1 && it.type == oxel::oglui::type_label && t.parent_of(it) != nullptr &&
            t.parent_of(it)->label == " " && t.parent_of(it)->area.y == below)
          return &it;
      return nullptr;
    };
    tree = wait_for_tree([&](const item_tree& t) { return tip(t) != nullptr; });
    return tip(tree) != nullptr ? tip(tree)->label : std::string("no tooltip");
  };
  EXPECT_EQ(tooltip_of("Effect"), "Source layer is hidden.");
  EXPECT_EQ(tooltip_of("Source"), "Layer is hidden.");
  finish(window);
}

namespace {

// One layer whose FX Stack clip, selected, fills the output with a grey of
// 0.3 (77 of 255).
void write_grey_project(const std::string& project) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& s) {
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = "Grey";
    clip->selected = true;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    auto* entry = stack->add_fx("solid color");
    ASSERT_NE(entry, nullptr);
    clip->add_stack_fx_keyframes();
    for (int k = 0; k < 4; ++k) {
      const std::int64_t id = static_cast<std::int64_t>(entry->id) + 2 + k;
      ASSERT_EQ(clip->default_keyframes.count(id), 1u);
      clip->default_keyframes[id].default_keyframe.d_value = k < 3 ? 0.3 : 1.0;
    }
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

constexpr int color_correction_window_id = 120312001;
constexpr int brightness_slider_id = 120312001 + 100 + 3;

// The value of `<tag>` in the correction record of the first clip named `clip` in a saved project.
double saved_correction_value(const std::string& text, const std::string& clip, const std::string& tag) {
  // A clip record starts with "<lc_v4>" and ends with its name.
  const std::size_t named = text.find("<na>\n" + clip + "\n</na>");
  const std::size_t start = named == std::string::npos ? named : text.rfind("<lc_v4>", named);
  const std::size_t found = start == std::string::npos ? start : text.find("<ccs>", start);
  const std::size_t record = found < named ? found : std::string::npos;
  const std::size_t at = record == std::string::npos ? record : text.find("<" + tag + ">", record);
  if (at == std::string::npos) return -1e9;
  return std::atof(text.c_str() + at + tag.size() + 2);
}

}  // namespace

// Show > Color Correction (Alt+G) shows the selected clip's correction; a
// drag of its Brightness slider to the right brightens the output, the
// project saved on close holds the raised brightness in the clip's
// correction, and the program started again on it shows the brighter output.
TEST_F(screen_program, the_color_correction_panel_brightens_the_selected_clip_and_the_project_keeps_it) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_grey_project(project());
  if (HasFatalFailure()) return;
  constexpr int px = 1880, py = 1040;
  const auto level = [&](const std::vector<std::uint8_t>& s) {
    return s.empty() ? -1 : static_cast<int>(s[(static_cast<std::size_t>(py) * screen_width + px) * 3]);
  };
  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  auto screen = wait_for_screen([&](const auto& s) { return std::abs(level(s) - 77) <= 3; });
  ASSERT_NEAR(level(screen), 77, 3) << "the grey output";
  hide_logs(window);
  x_.send_chord(window, {"Alt_L"}, "g");
  const auto slider_ready = [](const item_tree& t) {
    const auto* window = t.find(color_correction_window_id);
    return window != nullptr && t.find(brightness_slider_id, {}, t.index_of(window)) != nullptr &&
           t.find_label("Grey", t.index_of(window)) != nullptr;
  };
  item_tree tree = wait_for_tree(slider_ready);
  ASSERT_TRUE(slider_ready(tree)) << "the panel shows no Brightness slider for the clip \"Grey\"";
  // Its histogram counts the clip's picture: the grey shows as a bright bar.
  const oxel::test::shown_item* histogram = tree.find(color_correction_window_id + 32);
  ASSERT_NE(histogram, nullptr) << "the panel shows no histogram";
  const rectangle bars = histogram->area;
  const auto bar_shown = [&](const std::vector<std::uint8_t>& s) {
    for (int y = bars.y; y < bars.bottom(); ++y)
      for (int x = bars.x; x < bars.right(); ++x) {
        const std::size_t k = (static_cast<std::size_t>(y) * screen_width + x) * 3;
        if (k + 2 < s.size() && s[k] > 180 && s[k + 1] > 180 && s[k + 2] > 180) return true;
      }
    return false;
  };
  EXPECT_TRUE(bar_shown(wait_for_screen(bar_shown))) << "no histogram bar for the grey clip";
  // Its preview icon shows the clip's picture: grey at the icon's centre.
  const oxel::test::shown_item* preview = tree.find(color_correction_window_id + 63);
  ASSERT_NE(preview, nullptr) << "the panel shows no preview icon";
  const int cx = preview->area.centre_x();
  const int cy = preview->area.centre_y();
  const auto preview_grey = [&](const std::vector<std::uint8_t>& s) {
    const std::size_t k = (static_cast<std::size_t>(cy) * screen_width + cx) * 3;
    return k + 2 < s.size() && std::abs(s[k] - 77) <= 3 && std::abs(s[k + 1] - 77) <= 3 && std::abs(s[k + 2] - 77) <= 3;
  };
  EXPECT_TRUE(preview_grey(wait_for_screen(preview_grey))) << "the preview icon does not show the grey clip";
  shoot("color_correction");
  const rectangle slider = tree.find(brightness_slider_id)->area;
  ASSERT_FALSE(slider.holds({px, py, 1, 1}));
  const int sx = slider.centre_x();
  const int sy = slider.centre_y();
  x_.send_pointer(window, sx, sy, 1, 0);
  for (int step = 1; step <= 3; ++step) x_.send_pointer(window, sx + 10 * step, sy, 1, 1);
  screen = wait_for_screen([&](const auto& s) { return level(s) >= 77 + 30; });
  x_.send_pointer(window, sx + 30, sy, 1, 2);
  const int raised = level(screen);
  EXPECT_GE(raised, 77 + 30) << "raising brightness raises the output";
  finish(window);
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(saved_correction_value(saved, "Grey", "brightness"), 0.1) << "the clip's correction is saved";
  EXPECT_EQ(result_output_.find("ERROR CUDA"), std::string::npos) << result_output_;
  EXPECT_EQ(result_output_.find("failed generating histogram"), std::string::npos) << result_output_;

  // Read back: the program started again shows the brighter output.
  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  screen = wait_for_screen([&](const auto& s) { return level(s) >= 77 + 30; });
  EXPECT_GE(level(screen), 77 + 30) << "the saved correction is read back";
  finish(window);
}

namespace {

// The beacons' page of the I/O Manager window.
constexpr int ostrel_config_base = 10147000 + 15000 + 100;
constexpr int refresh_ostrel_list_id = ostrel_config_base + 1;
constexpr int ostrel_list_id = ostrel_config_base + 2;
constexpr int frequency_combo_id = ostrel_config_base + 14;
constexpr int code_length_combo_id = 10147000 + 15000 + 3;
constexpr int beacon_code_size_combo_id = ostrel_config_base + 7;
constexpr int joystick_enable_id = 10147000 + 19000 + 2;

// The network switch page, and a switch of the test's own on 127.0.0.1 that
// keeps what it reads and answers "show vlan" with one line.
constexpr int network_switch_page = 10147000 + 12000;
constexpr int switch_list_id = network_switch_page + 6;
constexpr int switch_address_id = network_switch_page + 51;
constexpr int switch_port_id = network_switch_page + 52;
constexpr int switch_connect_id = network_switch_page + 53;
constexpr int switch_user_id = network_switch_page + 55;
constexpr int switch_password_id = network_switch_page + 56;
constexpr int switch_status_id = network_switch_page + 58;
constexpr int switch_output_id = network_switch_page + 60;
constexpr int switch_command_id = network_switch_page + 62;
// The light sensors' page: a card's raw reading.
constexpr int sensor_reading_id = 10147000 + 16000 + 18;

class switch_peer {
 public:
  switch_peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~switch_peer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  std::string received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Drops the link, as a switch that restarts; the program makes it again.
  void hang_up() { hang_up_ = true; }

 private:
  void serve() {
    int connection = -1;
    while (!stop_) {
      if (hang_up_.exchange(false) && connection >= 0) {
        ::close(connection);
        connection = -1;
      }
      pollfd watched[2] = {{listener_, POLLIN, 0}, {connection, POLLIN, 0}};
      if (::poll(watched, connection >= 0 ? 2 : 1, 50) <= 0) continue;
      if ((watched[0].revents & POLLIN) != 0) {
        if (connection >= 0) ::close(connection);
        connection = ::accept(listener_, nullptr, nullptr);
        continue;
      }
      char buffer[512];
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ::close(connection);
        connection = -1;
        continue;
      }
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
      if (received_.find("show vlan\r\n", answered_at_) != std::string::npos) {
        answered_at_ = received_.size();
        const std::string answer = "VLAN 10 ready\r\n";
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
    }
    if (connection >= 0) ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hang_up_{false};
  mutable std::mutex mutex_;
  std::string received_;
  std::size_t answered_at_ = 0;
  std::thread thread_;
};

// The Matrix Switcher page.
constexpr int matrix_page = 10147000 + 9000;
constexpr int matrix_slot_list_id = matrix_page + 1;
constexpr int matrix_type_chooser_id = matrix_page + 2;
constexpr int new_matrix_id = matrix_page + 4;
constexpr int matrix_address_id = matrix_page + 101;
constexpr int matrix_port_id = matrix_page + 102;
constexpr int matrix_status_id = matrix_page + 103;
constexpr int matrix_connect_id = matrix_page + 104;
constexpr int matrix_cell_id = matrix_page + 501;

// The Input Devices page.
constexpr int input_devices_page = 10147000 + 5000;
constexpr int new_device_id = input_devices_page + 6;
constexpr int active_devices_id = input_devices_page + 10;
constexpr int available_devices_id = input_devices_page + 30;
// The capture slot's own controls start at the page's item 50.
constexpr int pixel_format_id = input_devices_page + 50 + 3;

constexpr const char* test_pattern_input = "lavfi:smptebars=size=70x48:rate=25";

// The Projector Devices page, its "Add Projector" dialog and its properties.
constexpr int projector_page = 10147000 + 10000;
constexpr int add_projector_id = projector_page + 2;
constexpr int projector_types_combo_id = projector_page + 5;
constexpr int new_projector_address_id = projector_page + 6;
constexpr int new_projector_port_id = projector_page + 7;
constexpr int projector_list_id = projector_page + 50;
constexpr int connection_column_id = projector_page + 61;
constexpr int power_column_id = projector_page + 62;
constexpr int shutter_column_id = projector_page + 63;
constexpr int lamp_column_id = projector_page + 64;
constexpr int power_off_id = projector_page + 107;

// A PJLink projector of the test's own on 127.0.0.1: it greets each
// connection, answers the power, mute and lamp queries (on, open, 1500
// hours) and takes the power commands. Every command it got is kept.
class pjlink_projector {
 public:
  pjlink_projector() : thread_([this] { serve(); }) {}
  ~pjlink_projector() {
    stop_ = true;
    thread_.join();
  }
  int port() const { return peer_.port(); }
  int count(const std::string& command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
  }
  std::string received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& c : commands_) all += c;
    return all;
  }
  // From now on the power query gets the projector failure error.
  void fail() { failing_ = true; }

 private:
  void serve() {
    std::size_t taken = 0;
    while (!stop_) {
      peer_.pump();
      const std::string& in = peer_.received();
      for (std::size_t end = in.find('\r', taken); end != std::string::npos; end = in.find('\r', taken)) {
        const std::string command = in.substr(taken, end + 1 - taken);
        taken = end + 1;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(command);
        }
        const std::string reply = answer(command);
        if (!reply.empty()) peer_.send(reply);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string answer(const std::string& command) {
    if (command == "%1POWR ?\r") return failing_ ? "%1POWR=ERR4\r" : "%1POWR=" + std::to_string(power_) + "\r";
    if (command == "%1AVMT ?\r") return "%1AVMT=30\r";
    if (command == "%1LAMP ?\r") return "%1LAMP=1500 1\r";
    if (command == "%1POWR 0\r" || command == "%1POWR 1\r") {
      power_ = command[7] - '0';
      return "%1POWR=OK\r";
    }
    return {};
  }

  oxel::io::projector::test::projector_peer peer_{"PJLINK 0\r"};
  int power_ = 1;
  std::atomic<bool> failing_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The item that shows `text` in the status table's column (a row of the
// projector list for `projector_list_id`); null when there is none.
const oxel::test::shown_item* projector_cell(const item_tree& t, int column, const std::string& text) {
  const auto* c = t.find(column);
  return c == nullptr ? nullptr : t.find_label(text, t.index_of(c));
}

// The item labelled `label` in the box (a window of its own) titled `title`; null when there is none.
const oxel::test::shown_item* label_in_box(const item_tree& t, const std::string& title, const std::string& label) {
  for (const auto& box : t.items())
    if (box.depth == 0 && box.label == title) return t.find_label(label, t.index_of(&box));
  return nullptr;
}

// How many pixels of the item's rectangle are clearly of the colour whose
// one strong channel is `channel` (0 red, 1 green, 2 blue): coloured text.
int coloured_pixels(const std::vector<std::uint8_t>& screen, const rectangle& r, int channel) {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.bottom(), screen_height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.right(), screen_width); ++x) {
      const std::uint8_t* p = &screen[(static_cast<std::size_t>(y) * screen_width + x) * 3];
      bool strong = p[channel] >= 90;
      for (int other = 0; other < 3; ++other)
        if (other != channel) strong = strong && p[channel] >= p[other] + 50;
      n += strong ? 1 : 0;
    }
  return n;
}

// The "Projector Devices" page of the I/O Manager (shown): a PJLink
// projector added with the dialog at the peer's address is polled, shows
// "Ok" and "On" in green, is powered off after "Yes", and Ctrl+S writes it
// into the project's ".io" file.
void screen_program::add_a_projector_and_power_it_off(unsigned long window, pjlink_projector& projector) {
  item_tree tree;
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Projector Devices"); },
                     [](const item_tree& t) { return t.find(add_projector_id, "Add Projector") != nullptr; });
  ASSERT_NE(tree.find(add_projector_id), nullptr) << "the I/O Manager shows no Projector Devices page";
  tree = click_until(window, [](const item_tree& t) { return t.find(add_projector_id); },
                     [](const item_tree& t) { return t.find(projector_types_combo_id) != nullptr; });
  ASSERT_NE(tree.find(projector_types_combo_id), nullptr) << "\"Add Projector\" opened no dialog";
  // The dialog keeps the keys to itself (Alt+L cannot put the Logs window
  // away meanwhile): its items are clicked as click_until does, without that.
  const auto click_in_dialog = [&](const std::function<const oxel::test::shown_item*(const item_tree&)>& pick,
                                   const std::function<bool(const item_tree&)>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      wait_for_tree([&](const item_tree& t) { return pick(t) != nullptr || done(t); });
      tree = settled_tree();
      if (done(tree)) return;
      const oxel::test::shown_item* item = pick(tree);
      if (item == nullptr) continue;
      x_.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 0);
      x_.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 2);
      tree = wait_for_tree(done);
      if (done(tree)) return;
    }
  };
  const auto pjlink_entry = [](const item_tree& t) {
    const auto* entry = t.find_label("PJLink");
    return entry != nullptr && entry->id != projector_types_combo_id ? entry : nullptr;
  };
  const auto pjlink_chosen = [](const item_tree& t) { return t.find(projector_types_combo_id, "PJLink") != nullptr; };
  click_in_dialog([](const item_tree& t) { return t.find(projector_types_combo_id); },
                  [&](const item_tree& t) { return pjlink_entry(t) != nullptr; });
  click_in_dialog(pjlink_entry, pjlink_chosen);
  ASSERT_TRUE(pjlink_chosen(tree)) << "\"PJLink\" is not chosen";
  shoot("projector_add_dialog");
  // A click starts editing the field with its text selected: the typed
  // text replaces it and Return ends the edit.
  const auto type_into = [&](int field, const std::string& text) {
    tree = settled_tree();
    ASSERT_NE(tree.find(field), nullptr) << "the dialog shows no field " << field;
    const rectangle at = tree.find(field)->area;
    x_.send_pointer(window, at.centre_x(), at.centre_y(), 1, 0);
    x_.send_pointer(window, at.centre_x(), at.centre_y(), 1, 2);
    for (const char c : text) x_.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    x_.send_chord(window, {}, "Return");
    tree = wait_for_tree([&](const item_tree& t) { return t.find(field, text) != nullptr; });
    ASSERT_NE(tree.find(field, text), nullptr)
        << "the field shows \"" << (tree.find(field) ? tree.find(field)->label : "") << "\", not " << text;
  };

  // The port field shows PJLink's own port once the type is chosen.
  tree = wait_for_tree([](const item_tree& t) { return t.find(new_projector_port_id, "4352") != nullptr; });
  EXPECT_NE(tree.find(new_projector_port_id, "4352"), nullptr) << "PJLink's default port";
  type_into(new_projector_address_id, "127.0.0.1");
  if (::testing::Test::HasFatalFailure()) return;
  type_into(new_projector_port_id, std::to_string(projector.port()));
  if (::testing::Test::HasFatalFailure()) return;
  const auto polled = [](const std::string& power, const std::string& lamp) {
    return [power, lamp](const item_tree& t) {
      return projector_cell(t, connection_column_id, "Ok") && projector_cell(t, power_column_id, power) &&
             projector_cell(t, shutter_column_id, "Open") && projector_cell(t, lamp_column_id, lamp);
    };
  };
  click_in_dialog(
      // The dialog is a box of its own titled as the page's button.
      [](const item_tree& t) { return label_in_box(t, "Add Projector", "Add"); },
      polled("On", "1500"));
  ASSERT_TRUE(polled("On", "1500")(tree)) << "the row does not show the projector's answers; it received:\n"
                                          << projector.received();
  for (const char* query : {"%1POWR ?\r", "%1AVMT ?\r", "%1LAMP ?\r"})
    EXPECT_GE(projector.count(query), 1) << query;
  const rectangle ok_cell = projector_cell(tree, connection_column_id, "Ok")->area;
  const rectangle on_cell = projector_cell(tree, power_column_id, "On")->area;
  auto screen_now = wait_for_screen([&](const auto& s) {
    return coloured_pixels(s, ok_cell, 1) >= 8 && coloured_pixels(s, on_cell, 1) >= 8;
  });
  shoot("projector_devices");
  EXPECT_GE(coloured_pixels(screen_now, ok_cell, 1), 8) << "\"Ok\" is not drawn in green";
  EXPECT_GE(coloured_pixels(screen_now, on_cell, 1), 8) << "\"On\" is not drawn in green";
  // The row chosen, "Off" asks first; "Yes" powers the projector off and
  // the next poll shows it.
  tree = click_until(window, [](const item_tree& t) { return projector_cell(t, projector_list_id, "PJLink"); },
                     [](const item_tree& t) { return t.find(power_off_id, "Off") != nullptr; });
  ASSERT_NE(tree.find(power_off_id, "Off"), nullptr) << "the chosen row shows no properties";
  tree = click_until(window, [](const item_tree& t) { return t.find(power_off_id, "Off"); },
                     [](const item_tree& t) { return label_in_box(t, "Confirmation Box", "Yes") != nullptr; });
  ASSERT_NE(label_in_box(tree, "Confirmation Box", "Yes"), nullptr) << "\"Off\" asks nothing";
  EXPECT_EQ(projector.count("%1POWR 0\r"), 0) << "powered off before the answer";
  click_in_dialog([](const item_tree& t) { return label_in_box(t, "Confirmation Box", "Yes"); },
                  [](const item_tree& t) { return projector_cell(t, power_column_id, "Off") != nullptr; });
  EXPECT_EQ(projector.count("%1POWR 0\r"), 1) << projector.received();
  EXPECT_NE(projector_cell(tree, power_column_id, "Off"), nullptr) << "the row does not show the power off";
  const std::string io_file = project() + "/config/default_save.io";
  std::filesystem::remove(io_file);
  const std::string record = "<tcp_address>\n127.0.0.1\n</tcp_address>\n<tcp_port>\n" +
                             std::to_string(projector.port()) + "\n</tcp_port>\n";
  const auto saved_projector = [&] {
    std::ifstream in(io_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("<pjlink_projector_device>\n<base>\n<projector_device>\n") != std::string::npos &&
           text.find(record) != std::string::npos;
  };
  x_.send_chord(window, {"Control_L"}, "s");
  for (int look = 0; look < 80 && !saved_projector(); ++look) process_->collect(250);
  EXPECT_TRUE(saved_projector()) << "Ctrl+S wrote no projector into " << io_file;
}

// Started again with the I/O Manager shown: its Projector Devices page lists
// the saved projector and polls it (the peer now answers "Off").
void screen_program::find_the_saved_projector_polled(unsigned long window, pjlink_projector& projector) {
  const int power_queries = projector.count("%1POWR ?\r");
  const item_tree tree = click_until(
      window, [](const item_tree& t) { return t.find_label("Projector Devices"); },
      [](const item_tree& t) {
        return projector_cell(t, connection_column_id, "Ok") && projector_cell(t, power_column_id, "Off") &&
               projector_cell(t, projector_page + 60, "127.0.0.1");
      });
  EXPECT_NE(projector_cell(tree, power_column_id, "Off"), nullptr) << "the saved projector is not listed and polled";
  // The page may have shown the answer before the count was taken: the next poll comes all the same.
  for (int look = 0; look < 80 && projector.count("%1POWR ?\r") <= power_queries; ++look) process_->collect(250);
  EXPECT_GT(projector.count("%1POWR ?\r"), power_queries);
  // A projector failure is shown as the device's error, not as a power state.
  projector.fail();
  const item_tree failed = wait_for_tree([](const item_tree& t) {
    return projector_cell(t, connection_column_id, "Error") != nullptr;
  });
  EXPECT_NE(projector_cell(failed, connection_column_id, "Error"), nullptr) << "the failure is not shown";
  EXPECT_NE(projector_cell(failed, power_column_id, "Off"), nullptr) << "the error reply is read as a state";
}

// The "DirectInput" page: its table's header row of six cells, side by side
// at their widths, each showing its title; the saved record of the module
// with "enable" off and no controller.
void screen_program::check_the_joystick_page(unsigned long window) {
  const std::pair<const char*, int> header[] = {{"Name", 220},       {"POV", 100},  {"Speed Axis", 100}, {"Speed Base", 100},
                                                {"Speed Multiplier", 100}, {"Status", 60}};
  const item_tree tree = click_until(window, [](const item_tree& t) { return t.find_label("DirectInput"); },
                                     [](const item_tree& t) { return t.find_label("Speed Multiplier") != nullptr; });
  ASSERT_NE(tree.find_label("Speed Multiplier"), nullptr) << "the joystick page shows no controller table";
  // The titles are looked up beside the "Speed Multiplier" cell: in its row.
  const oxel::test::shown_item* multiplier = tree.find_label("Speed Multiplier");
  const int row = multiplier->parent;
  int x = -1;
  std::vector<rectangle> cells;
  for (const auto& [title, width] : header) {
    const oxel::test::shown_item* cell = tree.find_label(title, row);
    ASSERT_NE(cell, nullptr) << title;
    EXPECT_EQ(cell->area.width, width) << title;
    EXPECT_EQ(cell->area.height, 20) << title;
    if (x >= 0) { EXPECT_EQ(cell->area.x, x) << title << " follows the cell before it"; }
    EXPECT_EQ(cell->area.y, multiplier->area.y) << title;
    x = cell->area.right();
    cells.push_back(cell->area);
  }
  // Each cell shows its title: pixels of another colour than the cell's own.
  const auto titled = [&](const std::vector<std::uint8_t>& s) {
    for (const rectangle& r : cells) {
      const std::size_t corner = (static_cast<std::size_t>(r.y + 2) * screen_width + r.x + 2) * 3;
      int marked = 0;
      for (int y = r.y + 2; y < r.bottom() - 2; ++y)
        for (int px = r.x + 2; px < r.right() - 2; ++px) {
          const std::size_t at = (static_cast<std::size_t>(y) * screen_width + px) * 3;
          if (std::abs(s[at] - s[corner]) + std::abs(s[at + 1] - s[corner + 1]) > 60) ++marked;
        }
      if (marked < 10) return false;
    }
    return true;
  };
  const std::vector<std::uint8_t> screen = wait_for_screen_without_logs(window, titled);
  shoot("joystick_page");
  EXPECT_TRUE(titled(screen)) << "the header cells show no titles";
  std::ifstream in(project() + "/config/default_save.io");
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("\n<DirectInput>\n<dx_input>\n<en> 0 </en>\n<sel> -1 </sel>\n<device_configuration>\n"
                       "</device_configuration>\n</dx_input>\n"),
            std::string::npos)
      << saved;
}

// The headsets' pages: the Oculus page's "re-center" and the Vive page's
// "enable", which switched on makes the program start the Vive's runtime
// (no headset here: it logs why).
constexpr int oculus_recenter_id = 10147000 + 17000 + 3;
constexpr int vive_enable_id = 10147000 + 18000 + 2;
constexpr const char* vive_without_headset =
    "Compositor initialization failed. See log file for detailsUnable to init VR runtime: No headset found (108)";

void screen_program::switch_on_the_vive(unsigned long window) {
  item_tree tree = click_until(window, [](const item_tree& t) { return t.find_label("Oculus Rift"); },
                               [](const item_tree& t) { return t.find(oculus_recenter_id, "re-center") != nullptr; });
  EXPECT_NE(tree.find(oculus_recenter_id, "re-center"), nullptr) << "the I/O Manager shows no Oculus page";
  tree = click_until(window, [](const item_tree& t) { return t.find_label("HTC Vive"); },
                     [](const item_tree& t) { return t.find(vive_enable_id, "enable") != nullptr; });
  ASSERT_NE(tree.find(vive_enable_id, "enable"), nullptr) << "the I/O Manager shows no Vive page";
  EXPECT_EQ(process_->output().find(vive_without_headset), std::string::npos) << "started while switched off";
  // The switch shows nothing of its own in the tree: the runtime's answer
  // tells that the click was taken.
  tree = click_until(window, [](const item_tree& t) { return t.find(vive_enable_id, "enable"); },
                     [this](const item_tree&) { return process_->output().find(vive_without_headset) != std::string::npos; });
  EXPECT_NE(process_->output().find(vive_without_headset), std::string::npos) << "switched on, the Vive did not start";
}

// The "MIDI" page over the simulated ports the environment names (there is
// no sequencer here): two ports of one name are offered as "Pads" and
// "Pads (2)"; with input slot 4 selected, "Pads (2)" goes into that slot.
constexpr int midi_page = 10147000 + 2000;
constexpr int midi_input_slots_id = midi_page + 1;
constexpr int midi_input_choices_id = midi_page + 3;
constexpr const char* simulated_midi_ports = "VARELO_SIMULATED_MIDI=Pads,Pads,Synth";

void screen_program::assign_a_midi_port_to_slot_4(unsigned long window) {
  // A row of the list of that id: a label in its subtree.
  const auto row_of = [](int list, const char* text) {
    return [list, text](const item_tree& t) -> const oxel::test::shown_item* {
      const auto* rows = t.find(list);
      return rows != nullptr ? t.find_label(text, t.index_of(rows)) : nullptr;
    };
  };
  const auto offered = row_of(midi_input_choices_id, "Pads (2)");
  item_tree tree = click_until(window, [](const item_tree& t) { return t.find_label("MIDI"); },
                               [&](const item_tree& t) { return offered(t) != nullptr; });
  ASSERT_NE(offered(tree), nullptr) << "the MIDI page does not offer both ports";
  EXPECT_NE(row_of(midi_input_choices_id, "Pads")(tree), nullptr);
  const auto* slot_4 = row_of(midi_input_slots_id, "4- No Device")(tree);
  ASSERT_NE(slot_4, nullptr) << "the MIDI page shows no input slot 4";
  x_.send_pointer(window, slot_4->area.centre_x(), slot_4->area.centre_y(), 1, 0);
  x_.send_pointer(window, slot_4->area.centre_x(), slot_4->area.centre_y(), 1, 2);
  const auto assigned = row_of(midi_input_slots_id, "4- Pads (2)");
  tree = click_until(window, offered, [&](const item_tree& t) { return assigned(t) != nullptr; });
  shoot("midi_page");
  EXPECT_NE(assigned(tree), nullptr) << "slot 4 does not show its port";
  EXPECT_NE(row_of(midi_input_slots_id, "1- No Device")(tree), nullptr) << "slot 1 was assigned as well";
}

constexpr const char* network_source = "Studio (Cam 1)";
constexpr const char* capture_card = "DeckLink Mini Recorder";
// A simulated SDI board of four inputs (1080p 25 on each), and its device's controls.
constexpr const char* capture_board = "SDI capture board - 0";
constexpr int device_controls = input_devices_page + 50;
constexpr int board_input_class_id = device_controls + 3;
constexpr int board_input_selection_id = device_controls + 105;
// The format box of the board's first logical input, shown once the device holds it.
constexpr int board_first_input_formats_id = device_controls + 4;
// An HD board's second input, and a card whose input takes its first
// connector, both at 720p (fewer pixels to convert for the rest of the run).
constexpr const char* board_input = "Delta HD #1-2";
constexpr const char* sdi_card = "Bluefish444";
constexpr int card_connector_id = device_controls + 3;
// The capture card's page: its source follows the mode it is set to once it
// no longer detects formats.
constexpr const char* capture_card_setting = "DeckLink Mini Recorder:any_mode";
constexpr int format_detection_id = device_controls + 2;
constexpr int input_format_id = device_controls + 3;
constexpr const char* chosen_card_mode = "HD 720p 50";

// A simulated tracking camera, connected for the case's second start: the
// program gives it the next free slot at start-up, and the 3D editor adds a
// camera for it and reports so in a box, centred on the window.
constexpr const char* tracking_camera = "OptiTrack - 1234";
constexpr const char* tracking_camera_row = "7- OptiTrack - 1234";
constexpr int camera_exposure_id = device_controls + 5;
constexpr int camera_save_preset_id = device_controls + 18;
constexpr int io_manager_id = 10147000;

void screen_program::connect_a_tracking_camera() {
  const std::string cameras = folder_.file("cameras.txt");
  std::ofstream(cameras) << "camera serial=1234 revision=21 width=160 height=120\n";
  environment_.push_back("OXEL_SIMULATED_CAMERAS=" + cameras);
}

void screen_program::answer_the_camera_report(unsigned long window) {
  const std::string report = std::string("Auto Create Cameras Results :\\n") + tracking_camera + "\\n";
  item_tree tree = wait_for_tree([&](const item_tree& t) { return t.find_label(report) != nullptr; });
  const oxel::test::shown_item* box = tree.find_label("Information Box");
  ASSERT_NE(tree.find_label(report), nullptr) << "no report of the camera added to the scene";
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE((rectangle{0, 0, screen_width, screen_height}.holds(box->area)))
      << "the box lies at " << box->area.x << ", " << box->area.y << " (" << box->area.width << " x "
      << box->area.height << ")";
  EXPECT_NEAR(box->area.centre_y(), screen_height / 2, box->area.height) << "the box is not centred";
  shoot("camera_report");
  // The box takes the keys meant for the window until Enter answers it.
  for (int attempt = 0; attempt < 3 && tree.find_label("Information Box") != nullptr; ++attempt) {
    x_.send_chord(window, {}, "Return");
    tree = wait_for_tree([](const item_tree& t) { return t.find_label("Information Box") == nullptr; });
  }
  EXPECT_EQ(tree.find_label("Information Box"), nullptr) << "Enter does not close the report";
}

// On the camera's page "Exposure" dragged up and "Save" confirmed with
// "Yes": the camera's current preset keeps the new exposure, and Ctrl+S
// writes both into the camera's slot. The I/O Manager is hidden before and after.
void screen_program::save_a_camera_preset(unsigned long window) {
  x_.send_chord(window, {"Alt_L"}, "i");
  item_tree tree = click_until(window, [](const item_tree& t) { return t.find_label("Input Devices"); },
                               [](const item_tree& t) { return t.find_label(tracking_camera_row) != nullptr; });
  ASSERT_NE(tree.find_label(tracking_camera_row), nullptr) << "the camera has no slot of its own";
  tree = click_until(window, [](const item_tree& t) { return t.find_label(tracking_camera_row); },
                     [](const item_tree& t) { return t.find(camera_exposure_id, "Exposure") != nullptr; });
  ASSERT_NE(tree.find(camera_exposure_id, "Exposure"), nullptr) << "the camera's page is not shown";
  shoot("camera_page");
  const rectangle slider = tree.find(camera_exposure_id)->area;
  // Dragged a quarter of its width to the right, each step given a frame to be seen.
  x_.send_pointer(window, slider.x + 4, slider.centre_y(), 1, 0);
  for (int step = 1; step <= 2; ++step) {
    process_->collect(100);
    x_.send_pointer(window, slider.x + 4 + slider.width * step / 8, slider.centre_y(), 1, 1);
  }
  process_->collect(300);
  x_.send_pointer(window, slider.x + 4 + slider.width / 4, slider.centre_y(), 1, 2);
  // The controls run below the window: its grip, dragged down, brings "Save" into view.
  const auto save_shown = [](const item_tree& t) {
    const oxel::test::shown_item* save = t.find(camera_save_preset_id);
    const oxel::test::shown_item* manager = t.find(io_manager_id);
    return save != nullptr && manager != nullptr && manager->client.holds(save->area);
  };
  tree = settled_tree();
  ASSERT_NE(tree.find(io_manager_id), nullptr);
  if (!save_shown(tree)) {
    const rectangle grip = tree.find(io_manager_id)->area;
    const int down = tree.find(camera_save_preset_id)->area.bottom() - grip.bottom() + 40;
    // The pointer comes to rest on the grip before the press, and each step
    // of the drag is given a frame to be seen.
    x_.send_pointer(window, grip.right() - 6, grip.bottom() - 6, 1, 1);
    process_->collect(200);
    x_.send_pointer(window, grip.right() - 6, grip.bottom() - 6, 1, 0);
    for (int step = 1; step <= 4; ++step) {
      process_->collect(100);
      x_.send_pointer(window, grip.right() - 6, grip.bottom() - 6 + down * step / 4, 1, 1);
    }
    process_->collect(300);
    x_.send_pointer(window, grip.right() - 6, grip.bottom() - 6 + down, 1, 2);
    tree = wait_for_tree(save_shown);
  }
  ASSERT_TRUE(save_shown(tree)) << "\"Save\" stays out of the window";
  const auto asked = [](const item_tree& t) { return t.find_label("Confirmation Box") != nullptr; };
  const std::string question = "You are about to override the camera's preset 'Slot 1'. Do you want to continue ?";
  tree = click_until(window, [](const item_tree& t) { return t.find(camera_save_preset_id, "Save"); }, asked);
  ASSERT_TRUE(asked(tree)) << "\"Save\" asks nothing";
  EXPECT_NE(tree.find_label(question), nullptr) << "the question names the camera's current preset";
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Yes"); },
                     [&](const item_tree& t) { return !asked(t); });
  ASSERT_FALSE(asked(tree)) << "\"Yes\" does not answer the question";
  const std::string io_file = project() + "/config/default_save.io";
  std::filesystem::remove(io_file);
  x_.send_chord(window, {"Control_L"}, "s");
  for (int look = 0; look < 80 && !std::filesystem::exists(io_file); ++look) process_->collect(250);
  std::ifstream in(io_file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string slot = std::string("\t<index> 6 </index>\n\t<type> 7 </type>\n<name>\n") + tracking_camera + "\n</name>\n";
  const std::size_t at = saved.find(slot);
  ASSERT_NE(at, std::string::npos) << "no camera slot:\n" << saved;
  // The camera's settings, then its first preset ("Slot 1"), each with its exposure.
  const auto exposure_after = [&](const std::string& from, std::size_t start) {
    const std::size_t tag = saved.find(from, start);
    const std::size_t value = tag == std::string::npos ? tag : saved.find(" <exp> ", tag);
    return value == std::string::npos ? std::string() : saved.substr(value + 7, saved.find(' ', value + 7) - value - 7);
  };
  const std::string now = exposure_after("<optitrack_v2>\n<camera_settings>\n", at);
  const std::string kept = exposure_after("<name>\nSlot 1\n</name>\n", at);
  EXPECT_FALSE(now.empty()) << saved.substr(at, 2000);
  EXPECT_NE(now, "500") << "the drag left the exposure at its default";
  EXPECT_EQ(kept, now) << "the preset does not keep the camera's exposure";
  x_.send_chord(window, {"Alt_L"}, "i");
  tree = wait_for_tree([](const item_tree& t) { return t.find(new_device_id) == nullptr; });
  EXPECT_EQ(tree.find(new_device_id), nullptr) << "the I/O Manager stays shown";
}

// Six layers whose Input Device clips show the inputs of slots 0 to 5,
// each layer above the one before: a slot without a device shows nothing.
void write_input_device_project(const std::string& project) {
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& s) {
    for (int slot : {0, 1, 2, 3, 4, 5}) {
      oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
      auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_input_device);
      clip->duration = oxel::timing::time(0);
      clip->name = "Camera " + std::to_string(slot);
      clip->state.ii = slot;
    }
  });
}

// Pixel (x, y) of the screen as R, G, B.
const std::uint8_t* screen_pixel(const std::vector<std::uint8_t>& screen, int x, int y) {
  return &screen[(static_cast<std::size_t>(y) * screen_width + x) * 3];
}

// How far the screen is from a simulated input's frame filling it: the frame
// number is read from the blocks of the frame's top eighth, then the bars of
// that frame are compared at columns away from their edges. 999 when the
// screen holds no such frame.
template <typename Pixel>
int simulated_frame_difference(const std::vector<std::uint8_t>& screen, int w, int h, Pixel frame_pixel) {
  if (screen.size() < static_cast<std::size_t>(screen_width) * screen_height * 3) return 999;
  constexpr int blocks = 16;
  std::int64_t number = 0;
  for (int block = 0; block < blocks; ++block) {
    const std::uint8_t* p = screen_pixel(screen, (2 * block + 1) * screen_width / (2 * blocks), screen_height / 16);
    const int level = (p[0] + p[1] + p[2]) / 3;
    if (level > 60 && level < 190) return 999;  // not a block
    number = number * 2 + (level >= 190 ? 1 : 0);
  }
  int worst = 0, checked = 0;
  const int sy = screen_height * 5 / 9;
  const int fy = sy * h / screen_height;
  for (int sx = 8; sx < screen_width - 8; sx += 37) {
    const int fx = sx * w / screen_width;
    const auto c = frame_pixel(number, fx, fy);
    const auto before = frame_pixel(number, std::max(fx - 3, 0), fy);
    const auto after = frame_pixel(number, std::min(fx + 3, w - 1), fy);
    if (before.y != c.y || after.y != c.y || before.u != c.u || after.u != c.u) continue;
    const double l = 1.164 * (c.y - 16);
    const double expected[3] = {l + 1.596 * (c.v - 128), l - 0.813 * (c.v - 128) - 0.391 * (c.u - 128),
                                l + 2.018 * (c.u - 128)};
    const std::uint8_t* p = screen_pixel(screen, sx, sy);
    for (int k = 0; k < 3; ++k)
      worst = std::max(worst, std::abs(p[k] - static_cast<int>(std::clamp(expected[k], 0.0, 255.0) + 0.5)));
    ++checked;
  }
  return checked >= 20 ? worst : 999;
}

int network_frame_difference(const std::vector<std::uint8_t>& screen) {
  const platform::ndi::simulation::scripted_source source{network_source};
  return simulated_frame_difference(screen, source.width, source.height, [&](std::int64_t n, int x, int y) {
    return platform::ndi::simulation::frame_pixel(source, n, x, y);
  });
}

// The card's frames in its detected mode (NTSC) or another one.
int capture_card_difference(const std::vector<std::uint8_t>& screen,
                            std::uint32_t code = platform::capture_decklink::make_code('n', 't', 's', 'c')) {
  const auto* mode = platform::capture_decklink::find_display_mode(code);
  return simulated_frame_difference(screen, mode->width, mode->height, [&](std::int64_t n, int x, int y) {
    return platform::capture_decklink::simulation::frame_pixel(mode->width, mode->height, n, x, y);
  });
}

// The board's frames at 1080p (one link) or at 2160p (four links).
int capture_board_difference(const std::vector<std::uint8_t>& screen, int width, int height) {
  return simulated_frame_difference(screen, width, height, [&](std::int64_t n, int x, int y) {
    const auto c = platform::capture_aja::simulation::frame_pixel(width, height, n, x, y);
    return platform::capture_decklink::simulation::yuv{c.y, c.u, c.v};
  });
}

int board_input_difference(const std::vector<std::uint8_t>& screen) {
  return simulated_frame_difference(screen, 1280, 720, [&](std::int64_t n, int x, int y) {
    const auto c = platform::capture_deltacast::simulation::frame_pixel(1280, 720, n, x, y);
    return platform::capture_decklink::simulation::yuv{c.y, c.u, c.v};
  });
}

int sdi_card_difference(const std::vector<std::uint8_t>& screen) {
  return simulated_frame_difference(screen, 1280, 720, [&](std::int64_t n, int x, int y) {
    const auto c = platform::capture_bluefish::simulation::frame_pixel(1280, 720, n, x, y);
    return platform::capture_decklink::simulation::yuv{c.y, c.u, c.v};
  });
}

// The first frame FFmpeg itself makes of an input, as B, G, R rows, bottom first.
class first_frame_sink : public platform::media::graph_sink {
 public:
  void on_sample(const std::uint8_t* data, std::size_t size, std::int64_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frame_.empty()) frame_.assign(data, data + size);
  }
  std::vector<std::uint8_t> frame() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> frame_;
};

std::vector<std::uint8_t> reference_frame(int& width, int& height) {
  const auto inputs = platform::media::parse_capture_inputs(std::string("Test Pattern=") + test_pattern_input);
  platform::media::capture_source source;
  first_frame_sink sink;
  if (inputs.empty() || !source.open(inputs.front(), platform::media::capture_subtype::rgb24)) return {};
  width = source.get_width();
  height = source.get_height();
  source.run(&sink);
  for (int look = 0; look < 200 && sink.frame().empty(); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  source.close();
  return sink.frame();
}

// How far (largest channel difference) the screen's bars are from the
// reference frame's: the centre of each of the seven bars, below the I/O
// Manager window, in the output, which fills the screen.
int bars_difference(const std::vector<std::uint8_t>& screen, const std::vector<std::uint8_t>& bgr, int w, int h) {
  if (screen.size() < static_cast<std::size_t>(screen_width) * screen_height * 3 || bgr.empty()) return 999;
  int worst = 0;
  const int sy = screen_height * 5 / 9;
  const int fy = h - 1 - sy * h / screen_height;
  for (int bar = 0; bar < 7; ++bar) {
    const int sx = (2 * bar + 1) * screen_width / 14;
    const int fx = sx * w / screen_width;
    const std::size_t s = (static_cast<std::size_t>(sy) * screen_width + sx) * 3;
    const std::size_t f = (static_cast<std::size_t>(fy) * w + fx) * 3;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(screen[s + c]) - int(bgr[f + 2 - c])));
  }
  return worst;
}

}  // namespace

// The I/O Manager window (Alt+I) holds one tab per module. Its first tab,
// "Input Devices": "New Device" makes slot 0, whose "Available Input Devices"
// offers the test pattern the capture setting names; chosen, it feeds the
// project's Input Device clip, and the output shows FFmpeg's own bars. A
// beacon answers on a pseudo-terminal that a sysfs tree of the test's own
// names as a CP210x bridge: the "Ostrels" tab shows the beacon page,
// "Refresh Ostrel List" lists the beacon by its display id, choosing its row
// makes it blink its charging light, and a frequency chosen in the
// "Frequency" box reaches the beacon as its period. A code length chosen
// among the global options and the input slot are saved in the project's
// ".io" file; started again, the program shows the bars with no click. The
// joystick's page is the last tab. "YUY2" chosen under the slot's "Pixel
// Format" still shows the bars; Ctrl+S writes one section per module in
// offset order; File > Reset Project ("Yes") empties the Input Devices list.
// The capture card's page: "Auto Format Detection" off and a 720p mode chosen
// show the card's 1280 x 720 frames; the mode is saved and read back. The
// "Matrix Switcher" page: a new slot given a block-protocol router of the
// test's own (2 x 2 on 127.0.0.1) connects, shows its grid, and a click on
// input 2, output 1 routes it (the cell turns white once the router reports
// it); the router is saved and connects again after the restart. The
// "Network Switch" page logs into a switch on 127.0.0.1 and shows its answer
// (the switch and its sealed password survive a restart); the "Light
// Sensors" page shows the two simulated sensors' readings. The headsets'
// pages: "Oculus Rift" shows "re-center"; "enable" on the "HTC Vive" page
// has the program try the headset's runtime (it logs that there is no
// headset), and the switch is saved and read back after the restart.
TEST_F(screen_program, the_io_manager_lists_a_beacon_on_its_bridge_and_sends_it_a_chosen_frequency) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  using oxel::io::kalvex::ostrel_test::beacon_peer;
  using oxel::io::kalvex::ostrel_test::fake_sysfs;
  oxel::vision::lt_id_manager ids;
  ids.set_code_length(14);
  const int code = ids.id_to_code(17);
  oxel::test::videohub_peer videohub(2, 2);
  beacon_peer beacon;
  beacon.registers[6] = code >> 16;
  beacon.registers[7] = code & 0xFFFF;
  beacon.start();
  fake_sysfs sysfs("program_ostrel");
  sysfs.add("ttyUSB0", "10c4", "ea60", beacon.path());
  environment_.push_back("VARELO_TEST_SERIAL_ROOT=" + sysfs.root());
  environment_.push_back(simulated_midi_ports);
  // The key that seals the switch's password lives in a folder of the test's own.
  switch_peer switches;
  const std::string config_home = folder_.file("config_home");
  fs::create_directories(config_home);
  environment_.push_back("XDG_CONFIG_HOME=" + config_home);
  // Two light sensors on one module, at calibrated values 120 and 500.
  environment_.push_back(std::string(platform::yocto::simulation::modules_variable) + "=LIGHTMK1-1A2B3=120,500");
  environment_.push_back(std::string("OXEL_CAPTURE_INPUTS=Test Pattern=") + test_pattern_input);
  environment_.push_back(std::string(platform::ndi::simulation::sources_variable) + "=" + network_source);
  environment_.push_back(std::string(platform::capture_decklink::simulation::cards_variable) + "=" +
                         capture_card_setting);
  environment_.push_back(std::string(platform::capture_aja::simulation::boards_variable) +
                         "=aja:4;deltacast_hd:4:4;bluefish:1:16");
  write_input_device_project(project());
  if (HasFatalFailure()) return;
  int frame_width = 0, frame_height = 0;
  const std::vector<std::uint8_t> bars = reference_frame(frame_width, frame_height);
  ASSERT_FALSE(bars.empty()) << "FFmpeg made no frame of " << test_pattern_input;
  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  const auto click = [&](const rectangle& r) {
    x_.send_pointer(window, r.centre_x(), r.centre_y(), 1, 0);
    x_.send_pointer(window, r.centre_x(), r.centre_y(), 1, 2);
  };
  // The I/O Manager's pages come in the modules' order, MIDI first: the
  // "Input Devices" tab shows the slots' page.
  item_tree tree;
  const auto show_input_devices = [&] {
    tree = click_until(window, [](const item_tree& t) { return t.find_label("Input Devices"); },
                       [](const item_tree& t) { return t.find(new_device_id, "New Device") != nullptr; });
  };
  // A new slot, given the test pattern, feeds the project's Input Device clip.
  x_.send_chord(window, {"Alt_L"}, "i");
  show_input_devices();
  ASSERT_NE(tree.find(new_device_id, "New Device"), nullptr) << "the I/O Manager shows no Input Devices page";
  tree = click_until(window, [](const item_tree& t) { return t.find(new_device_id); }, [](const item_tree& t) {
    return t.find(active_devices_id) != nullptr && t.find_label("1- No Device", t.index_of(t.find(active_devices_id)));
  });
  ASSERT_NE(tree.find(active_devices_id), nullptr);
  ASSERT_NE(tree.find_label("1- No Device", tree.index_of(tree.find(active_devices_id))), nullptr)
      << "\"New Device\" made no slot";
  ASSERT_NE(tree.find(available_devices_id), nullptr);
  const auto pattern_offered = [](const item_tree& t) {
    const auto* entry = t.find_label("Test Pattern");
    return entry != nullptr && entry->id != available_devices_id;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(available_devices_id); }, pattern_offered);
  ASSERT_TRUE(pattern_offered(tree)) << "\"Available Input Devices\" offers no \"Test Pattern\"";
  shoot("io_manager_inputs");
  tree = click_until(
      window,
      [](const item_tree& t) {
        const auto* entry = t.find_label("Test Pattern");
        return entry != nullptr && entry->id != available_devices_id ? entry : nullptr;
      },
      [](const item_tree& t) { return t.find_label("1- Test Pattern") != nullptr; });
  EXPECT_NE(tree.find_label("1- Test Pattern"), nullptr) << "the slot does not show its new device";
  // The output (the I/O Manager hidden) shows FFmpeg's bars.
  x_.send_chord(window, {"Alt_L"}, "i");
  auto screen = wait_for_screen([&](const auto& s) { return bars_difference(s, bars, frame_width, frame_height) <= 6; });
  shoot("input_device_bars");
  EXPECT_LE(bars_difference(screen, bars, frame_width, frame_height), 6) << "the output shows no test pattern";
  // Hidden again (a key pressed while the page is still being rebuilt may go unseen).
  const auto hide_io_manager = [&] {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_.send_chord(window, {"Alt_L"}, "i");
      tree = wait_for_tree([](const item_tree& t) { return t.find(new_device_id) == nullptr; });
      if (tree.find(new_device_id) == nullptr) break;
    }
    ASSERT_EQ(tree.find(new_device_id), nullptr) << "the I/O Manager stays shown";
  };
  // "YUY2" under "Pixel Format": the slot captures in that layout and the
  // clip still shows FFmpeg's bars (within the YUV round trip).
  x_.send_chord(window, {"Alt_L"}, "i");
  tree = wait_for_tree([](const item_tree& t) { return t.find(pixel_format_id) != nullptr; });
  ASSERT_NE(tree.find(pixel_format_id), nullptr) << "the capture slot shows no \"Pixel Format\"";
  const auto yuy2_entry = [](const item_tree& t) {
    const auto* entry = t.find_label("YUY2");
    return entry != nullptr && entry->id != pixel_format_id ? entry : nullptr;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(pixel_format_id); },
                     [&](const item_tree& t) { return yuy2_entry(t) != nullptr; });
  ASSERT_NE(yuy2_entry(tree), nullptr) << "the Pixel Format box did not open";
  tree = click_until(window, yuy2_entry,
                     [](const item_tree& t) { return t.find(pixel_format_id, "YUY2") != nullptr; });
  EXPECT_NE(tree.find(pixel_format_id, "YUY2"), nullptr) << "YUY2 is not chosen";
  hide_io_manager();
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return bars_difference(s, bars, frame_width, frame_height) <= 10; });
  shoot("input_device_bars_yuy2");
  EXPECT_LE(bars_difference(screen, bars, frame_width, frame_height), 10) << "the YUY2 capture shows no test pattern";
  // A network source and a capture card in two new slots: each shows its
  // simulated frames through the clip of its layer.
  const auto new_slot_with = [&](const std::string& offered, const std::string& row) {
    x_.send_chord(window, {"Alt_L"}, "i");
    show_input_devices();
    ASSERT_NE(tree.find(new_device_id, "New Device"), nullptr);
    tree = click_until(window, [](const item_tree& t) { return t.find(new_device_id); }, [&](const item_tree& t) {
      return t.find(available_devices_id) != nullptr && t.find_label(row.substr(0, 3) + "No Device") != nullptr;
    });
    ASSERT_NE(tree.find(available_devices_id), nullptr);
    const auto entry_of = [&](const item_tree& t) {
      const auto* entry = t.find_label(offered);
      return entry != nullptr && entry->id != available_devices_id ? entry : nullptr;
    };
    const auto listed = [&](const item_tree& t) { return entry_of(t) != nullptr; };
    tree = click_until(window, [](const item_tree& t) { return t.find(available_devices_id); }, listed);
    ASSERT_TRUE(listed(tree)) << "\"Available Input Devices\" offers no \"" << offered << "\"";
    for (const std::string& also : {std::string(network_source), std::string(capture_card),
                                    std::string("GPU ") + capture_card, std::string(capture_board),
                                    std::string(board_input), std::string(sdi_card)})
      EXPECT_NE(tree.find_label(also), nullptr) << "\"" << also << "\" is not offered";
    tree = click_until(window, entry_of, [&](const item_tree& t) { return t.find_label(row) != nullptr; });
    EXPECT_NE(tree.find_label(row), nullptr) << "the slot does not show " << offered;
    hide_io_manager();
  };
  new_slot_with(network_source, std::string("2- ") + network_source);
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return network_frame_difference(s) <= 12; });
  shoot("input_device_network_source");
  EXPECT_LE(network_frame_difference(screen), 12) << "the output shows no frame of " << network_source;
  // (The GPU name would capture the same way here, after an error line that it cannot.)
  new_slot_with(capture_card, std::string("3- ") + capture_card);
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return capture_card_difference(s) <= 12; });
  shoot("input_device_capture_card");
  EXPECT_LE(capture_card_difference(screen), 12) << "the output shows no frame of " << capture_card;
  // "Auto Format Detection" off: the page is rebuilt at the next step with
  // "Input Format" enabled, where 720p is chosen; the clip then shows the
  // card's frames at that size.
  x_.send_chord(window, {"Alt_L"}, "i");
  tree = wait_for_tree([](const item_tree& t) { return t.find(format_detection_id, "Auto Format Detection") != nullptr; });
  ASSERT_NE(tree.find(format_detection_id, "Auto Format Detection"), nullptr) << "the card's page is not shown";
  click(tree.find(format_detection_id)->area);
  const auto card_mode_offered = [](const item_tree& t) {
    const auto* entry = t.find_label(chosen_card_mode);
    return entry != nullptr && entry->id != input_format_id;
  };
  // A click on the box before the rebuild finds it disabled: clicked again
  // (after a bounded wait for the drop-down) until it offers the modes.
  for (int attempt = 0; attempt < 6 && !card_mode_offered(tree); ++attempt) {
    tree = wait_for_tree([](const item_tree& t) { return t.find(input_format_id) != nullptr; });
    ASSERT_NE(tree.find(input_format_id), nullptr) << "the card's page has no \"Input Format\"";
    click(tree.find(input_format_id)->area);
    for (int look = 0; look < 12 && !card_mode_offered(tree); ++look) {
      process_->collect(250);
      tree = item_tree::read(tree_file());
    }
  }
  ASSERT_TRUE(card_mode_offered(tree)) << "\"Input Format\" stays disabled with detection off";
  click(tree.find_label(chosen_card_mode)->area);
  tree = wait_for_tree([](const item_tree& t) { return t.find(input_format_id, chosen_card_mode) != nullptr; });
  EXPECT_NE(tree.find(input_format_id, chosen_card_mode), nullptr) << "720p is not chosen";
  hide_io_manager();
  if (HasFatalFailure()) return;
  const std::uint32_t hd720p50 = platform::capture_decklink::make_code('h', 'p', '5', '0');
  screen = wait_for_screen([&](const auto& s) { return capture_card_difference(s, hd720p50) <= 12; });
  shoot("input_device_capture_card_720p");
  EXPECT_LE(capture_card_difference(screen, hd720p50), 12) << "the clip shows no 1280 x 720 frame of the card";
  // The SDI board: its device takes the board's first input, then, with the
  // board's four links as one group, one picture twice the size.
  new_slot_with(capture_board, std::string("4- ") + capture_board);
  if (HasFatalFailure()) return;
  const auto choose = [&](int combo, const std::string& entry) {
    x_.send_chord(window, {"Alt_L"}, "i");
    tree = wait_for_tree([&](const item_tree& t) { return t.find(combo) != nullptr; });
    ASSERT_NE(tree.find(combo), nullptr) << "the board's controls are not shown";
    const auto entry_of = [&](const item_tree& t) {
      const auto* item = t.find_label(entry);
      return item != nullptr && item->id != combo ? item : nullptr;
    };
    const auto chosen = [&](const item_tree& t) { return t.find(combo, entry) != nullptr; };
    // A combo that shows the entry already has nothing to open.
    tree = click_until(window, [&](const item_tree& t) { return t.find(combo); },
                       [&](const item_tree& t) { return entry_of(t) != nullptr || chosen(t); });
    ASSERT_TRUE(entry_of(tree) != nullptr || chosen(tree)) << "no \"" << entry << "\" to choose";
    tree = click_until(window, entry_of, chosen);
    EXPECT_NE(tree.find(combo, entry), nullptr) << "\"" << entry << "\" is not chosen";
    hide_io_manager();
  };
  // "Input 1" picked in "Input selection" (a list of the free inputs, whose
  // first entry stays chosen): the page then shows that input's format box.
  x_.send_chord(window, {"Alt_L"}, "i");
  tree = wait_for_tree([](const item_tree& t) { return t.find(board_input_selection_id) != nullptr; });
  ASSERT_NE(tree.find(board_input_selection_id), nullptr) << "the board's controls are not shown";
  click(tree.find(board_input_selection_id)->area);
  const auto first_input_offered = [](const item_tree& t) {
    const auto* item = t.find_label("Input 1");
    return item != nullptr && item->id != board_input_selection_id;
  };
  tree = wait_for_tree(first_input_offered);
  ASSERT_TRUE(first_input_offered(tree)) << "no \"Input 1\" to choose";
  click(tree.find_label("Input 1")->area);
  tree = wait_for_tree([](const item_tree& t) { return t.find(board_first_input_formats_id) != nullptr; });
  EXPECT_NE(tree.find(board_first_input_formats_id), nullptr) << "the device does not hold the board's first input";
  hide_io_manager();
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return capture_board_difference(s, 1920, 1080) <= 12; });
  shoot("input_device_capture_board");
  EXPECT_LE(capture_board_difference(screen, 1920, 1080), 12) << "the output shows no frame of the board's input";
  choose(board_input_class_id, "Quad link (4 x SMPTE 424M)");
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return capture_board_difference(s, 3840, 2160) <= 12; });
  shoot("input_device_capture_board_quad");
  EXPECT_LE(capture_board_difference(screen, 3840, 2160), 12) << "four links show no 2160p picture";
  // Back to single links: the rest of the run (and the saved slot) converts 1080p frames.
  choose(board_input_class_id, "Single link (SMPTE 424M)");
  if (HasFatalFailure()) return;
  // The HD board's second input shows as soon as it is chosen.
  new_slot_with(board_input, std::string("5- ") + board_input);
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return board_input_difference(s) <= 12; });
  shoot("input_device_board_input");
  EXPECT_LE(board_input_difference(screen), 12) << "the output shows no frame of " << board_input;
  // The card's input shows once a connector feeds it.
  new_slot_with(sdi_card, std::string("6- ") + sdi_card);
  if (HasFatalFailure()) return;
  choose(card_connector_id, "Card 1, Connector A");
  if (HasFatalFailure()) return;
  screen = wait_for_screen([&](const auto& s) { return sdi_card_difference(s) <= 12; });
  shoot("input_device_sdi_card");
  EXPECT_LE(sdi_card_difference(screen), 12) << "the output shows no frame of " << sdi_card;
  x_.send_chord(window, {"Alt_L"}, "i");
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("Ostrels") != nullptr; });
  ASSERT_NE(tree.find_label("Ostrels"), nullptr) << "the I/O Manager has no beacon tab";
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Ostrels"); },
                     [](const item_tree& t) { return t.find(refresh_ostrel_list_id) != nullptr; });
  const auto* refresh = tree.find(refresh_ostrel_list_id, "Refresh Ostrel List");
  ASSERT_NE(refresh, nullptr) << "the I/O Manager shows no beacon page";
  shoot("io_manager");
  // The identity answer asks for the registers; the row shows once they came.
  const auto listed = [](const item_tree& t) {
    return t.find(ostrel_list_id) != nullptr && t.find_label("17 - -1", t.index_of(t.find(ostrel_list_id))) != nullptr;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(refresh_ostrel_list_id, "Refresh Ostrel List"); },
                     listed);
  ASSERT_TRUE(listed(tree)) << "the beacon's row (ids \"17 - -1\") is not listed";
  click(tree.find_label("17 - -1", tree.index_of(tree.find(ostrel_list_id)))->area);
  const auto flag_writes = [&] {
    int count = 0;
    for (const auto& [reg, value] : beacon.writes()) count += reg == 5;
    return count;
  };
  for (int look = 0; look < 80 && flag_writes() < 9; ++look) process_->collect(250);
  EXPECT_EQ(flag_writes(), 9) << "the chosen beacon blinks its charging light";
  tree = item_tree::read(tree_file());
  ASSERT_NE(tree.find(frequency_combo_id), nullptr);
  const auto offered = [](const item_tree& t) {
    const auto* entry = t.find_label("Prime 17W (360 FPS)");
    return entry != nullptr && entry->id != frequency_combo_id;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(frequency_combo_id); }, offered);
  ASSERT_TRUE(offered(tree)) << "the Frequency box did not open";
  shoot("io_manager_frequency");
  click(tree.find_label("Prime 17W (360 FPS)")->area);
  const auto period_written = [&] {
    for (const auto& [reg, value] : beacon.writes())
      if (reg == 1 && value == 5509) return true;
    return false;
  };
  for (int look = 0; look < 80 && !period_written(); ++look) process_->collect(250);
  EXPECT_TRUE(period_written()) << "363 Hz is sent as period 5509";
  tree = item_tree::read(tree_file());
  ASSERT_NE(tree.find(code_length_combo_id), nullptr);
  const auto twelve_entry = [](const item_tree& t) {
    const auto* entry = t.find_label("12 bits");
    return entry != nullptr && entry->id != code_length_combo_id && entry->id != beacon_code_size_combo_id ? entry
                                                                                                          : nullptr;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(code_length_combo_id); },
                     [&](const item_tree& t) { return twelve_entry(t) != nullptr; });
  ASSERT_NE(twelve_entry(tree), nullptr) << "the Code Length box did not open";
  tree = click_until(window, twelve_entry,
                     [](const item_tree& t) { return t.find(code_length_combo_id, "12 bits") != nullptr; });
  EXPECT_NE(tree.find(code_length_combo_id, "12 bits"), nullptr) << "12 bits is not chosen";
  // A router on the "Matrix Switcher" page: a new slot, its type, the
  // peer's address and port typed in, "Connect"; the grid shows the peer's
  // routing, and a click on input 2, output 1 routes it once the peer says so.
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Matrix Switcher"); },
                     [](const item_tree& t) { return t.find(new_matrix_id) != nullptr; });
  ASSERT_NE(tree.find(new_matrix_id), nullptr) << "the I/O Manager shows no Matrix Switcher page";
  const auto slot_row = [](const std::string& label) {
    return [label](const item_tree& t) {
      const auto* slots = t.find(matrix_slot_list_id);
      return slots != nullptr && t.find_label(label, t.index_of(slots)) != nullptr;
    };
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(new_matrix_id); }, slot_row("1- No Device"));
  ASSERT_TRUE(slot_row("1- No Device")(tree)) << "\"New Matrix\" made no slot";
  const auto videohub_entry = [](const item_tree& t) {
    const auto* entry = t.find_label("Blackmagic SDI Matrix");
    return entry != nullptr && entry->id != matrix_type_chooser_id ? entry : nullptr;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find(matrix_type_chooser_id); },
                     [&](const item_tree& t) { return videohub_entry(t) != nullptr; });
  ASSERT_NE(videohub_entry(tree), nullptr) << "\"Available Matrices\" offers no \"Blackmagic SDI Matrix\"";
  tree = click_until(window, videohub_entry, slot_row("1- Blackmagic SDI Matrix"));
  ASSERT_TRUE(slot_row("1- Blackmagic SDI Matrix")(tree)) << "the slot does not show its router";
  const auto type_into = [&](int field, const std::string& text) {
    for (int attempt = 0; attempt < 3 && tree.find(field, text) == nullptr; ++attempt) {
      tree = settled_tree();
      ASSERT_NE(tree.find(field), nullptr) << "no field " << field;
      click(tree.find(field)->area);
      oxel::test::wait_for_input_taken(*process_);
      for (const char c : text) x_.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
      x_.send_chord(window, {}, "Return");
      tree = wait_for_tree([&](const item_tree& t) { return t.find(field, text) != nullptr; });
    }
    ASSERT_NE(tree.find(field, text), nullptr) << "\"" << text << "\" was not taken";
  };
  type_into(matrix_address_id, "127.0.0.1");
  if (HasFatalFailure()) return;
  type_into(matrix_port_id, std::to_string(videohub.port()));
  if (HasFatalFailure()) return;
  tree = click_until(window, [](const item_tree& t) { return t.find(matrix_connect_id); },
                     [](const item_tree& t) { return t.find(matrix_cell_id, "2->1") != nullptr; });
  EXPECT_NE(tree.find(matrix_status_id, "Connected"), nullptr);
  ASSERT_NE(tree.find(matrix_cell_id, "2->1"), nullptr) << "no grid of the peer's 2 x 2 routing";
  shoot("matrix_switcher");
  // The mean level of a cell as the screen shows it.
  const auto cell_level = [&](const std::vector<std::uint8_t>& s, const std::string& label) {
    const auto* cell = tree.find(matrix_cell_id, label);
    if (cell == nullptr || s.empty()) return -1;
    long sum = 0, count = 0;
    for (int y = cell->area.y + 3; y < cell->area.bottom() - 3; ++y)
      for (int x = cell->area.x + 3; x < cell->area.right() - 3; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * screen_width + x) * 3;
        sum += s[at] + s[at + 1] + s[at + 2];
        count += 3;
      }
    return count == 0 ? -1 : static_cast<int>(sum / count);
  };
  const auto brighter = [&](const std::string& routed, const std::string& other) {
    return [&, routed, other](const std::vector<std::uint8_t>& s) {
      return cell_level(s, routed) > cell_level(s, other) + 20;
    };
  };
  screen = wait_for_screen(brighter("1->1", "2->1"));
  EXPECT_TRUE(brighter("1->1", "2->1")(screen)) << "input 1 feeds output 1 at first";
  const std::string route = "VIDEO OUTPUT ROUTING:\n0 1\n\n\n";
  for (int attempt = 0; attempt < 3 && videohub.received().find(route) == std::string::npos; ++attempt) {
    tree = settled_tree();
    ASSERT_NE(tree.find(matrix_cell_id, "2->1"), nullptr);
    click(tree.find(matrix_cell_id, "2->1")->area);
    for (int look = 0; look < 40 && videohub.received().find(route) == std::string::npos; ++look)
      process_->collect(250);
  }
  EXPECT_NE(videohub.received().find(route), std::string::npos) << videohub.received();
  screen = wait_for_screen(brighter("2->1", "1->1"));
  shoot("matrix_switcher_routed");
  EXPECT_TRUE(brighter("2->1", "1->1")(screen)) << "the cell of input 2, output 1 is not shown routed";
  // The joystick's page is the last tab.
  ASSERT_NE(tree.find_label("DirectInput"), nullptr) << "the I/O Manager has no joystick tab";
  tree = click_until(window, [](const item_tree& t) { return t.find_label("DirectInput"); },
                     [](const item_tree& t) { return t.find(joystick_enable_id, "enable") != nullptr; });
  EXPECT_NE(tree.find(joystick_enable_id, "enable"), nullptr) << "the I/O Manager shows no joystick page";

  // The network switch page: Ctrl+= adds "Switch 0"; the address, port and
  // login typed in and "Connect" bring the login lines to the switch; a
  // command ended by Return reaches it as one line and its answer shows.
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Network Switch"); },
                     [](const item_tree& t) { return t.find(switch_list_id) != nullptr; });
  ASSERT_NE(tree.find(switch_list_id), nullptr) << "the I/O Manager shows no network switch page";
  click(tree.find(switch_list_id)->area);
  x_.send_chord(window, {"Control_L"}, "equal");
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("Switch 0 - Properties") != nullptr; });
  ASSERT_NE(tree.find_label("Switch 0 - Properties"), nullptr) << "Ctrl+= added no switch";
  const auto key_of = [](char c) {
    return c == '.' ? std::string("period") : c == ' ' ? std::string("space") : std::string(1, c);
  };
  // Types into a field once it shows, until the page shows `shown` there.
  const auto type_switch_field = [&](int id, const std::string& text, const std::string& shown) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      tree = settled_tree();
      const auto* field = tree.find(id);
      ASSERT_NE(field, nullptr) << "no field " << id;
      if (field->label == shown) return;
      click(field->area);
      oxel::test::wait_for_input_taken(*process_);
      for (const char c : text) x_.send_chord(window, {}, key_of(c));
      x_.send_chord(window, {}, "Return");
      tree = wait_for_tree([&](const item_tree& t) { return t.find(id, shown) != nullptr; });
      if (tree.find(id, shown) != nullptr) return;
    }
    FAIL() << "field " << id << " does not show " << shown;
  };
  const std::string switch_port = std::to_string(switches.port());
  type_switch_field(switch_address_id, "127.0.0.1", "127.0.0.1");
  type_switch_field(switch_port_id, switch_port, switch_port);
  type_switch_field(switch_user_id, "admin", "admin");
  type_switch_field(switch_password_id, "pass 42", "*******");
  if (HasFatalFailure()) return;
  shoot("network_switch_page");
  tree = click_until(window, [](const item_tree& t) { return t.find(switch_connect_id); },
                     [](const item_tree& t) { return t.find(switch_status_id, "Connected") != nullptr; });
  ASSERT_NE(tree.find(switch_status_id, "Connected"), nullptr) << "\"Connect\" reached no switch";
  for (int look = 0; look < 80 && switches.received().size() < 16; ++look) process_->collect(250);
  EXPECT_EQ(switches.received(), "admin\r\npass 42\r\n") << "the login lines";
  const auto* command = tree.find(switch_command_id);
  ASSERT_NE(command, nullptr);
  click(command->area);
  oxel::test::wait_for_input_taken(*process_);
  for (const char c : std::string("show vlan")) x_.send_chord(window, {}, key_of(c));
  x_.send_chord(window, {}, "Return");
  for (int look = 0; look < 80 && switches.received().size() < 27; ++look) process_->collect(250);
  EXPECT_EQ(switches.received(), "admin\r\npass 42\r\nshow vlan\r\n");
  tree = wait_for_tree([](const item_tree& t) { return t.find(switch_output_id, "VLAN 10 ready\\n") != nullptr; });
  shoot("network_switch_output");
  EXPECT_NE(tree.find(switch_output_id, "VLAN 10 ready\\n"), nullptr) << "the answer is not shown";
  // The "Light Sensors" page shows one card per simulated sensor with its raw reading.
  const auto both_readings = [](const item_tree& t) {
    return t.find(sensor_reading_id, "3604") != nullptr && t.find(sensor_reading_id, "2048") != nullptr;
  };
  tree = click_until(window, [](const item_tree& t) { return t.find_label("Light Sensors"); }, both_readings);
  shoot("light_sensors_page");
  EXPECT_TRUE(both_readings(tree)) << "the two sensors' cards do not show their readings";
  EXPECT_NE(tree.find_label("LIGHTMK1-1A2B3.anButton2"), nullptr) << "the second card's title";
  // The switch's page is hidden now: a switch that drops its link and takes
  // the next one still gets the login first.
  EXPECT_EQ(tree.find(switch_status_id), nullptr) << "the switch's page is still shown";
  switches.hang_up();
  const std::string logged_in_again = "admin\r\npass 42\r\nshow vlan\r\nadmin\r\npass 42\r\n";
  for (int look = 0; look < 80 && switches.received().size() < logged_in_again.size(); ++look) process_->collect(250);
  EXPECT_EQ(switches.received(), logged_in_again) << "no login on the new link with the page hidden";
  pjlink_projector projector;
  add_a_projector_and_power_it_off(window, projector);
  if (HasFatalFailure()) return;
  switch_on_the_vive(window);
  if (HasFatalFailure()) return;
  assign_a_midi_port_to_slot_4(window);
  if (HasFatalFailure()) return;
  finish(window);
  beacon.stop();
  std::ifstream in(project() + "/config/default_save.io");
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("<Ostrels>\n<ostrel_mgr>\n<lt_code_length>\n12\n</lt_code_length>"), std::string::npos)
      << "the project's I/O file holds no beacon settings:\n"
      << saved;
  EXPECT_NE(saved.find("<Matrix_Switcher>\n<matrix_switcher_device_manager>\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<blackmagic_sdi_matrix_device>\n<base>\n<matrix_switcher_device>\n<ip_address>\n127.0.0.1\n"),
            std::string::npos)
      << "the project's I/O file holds no router:\n"
      << saved;
  EXPECT_NE(saved.find("<Input_Devices>\n<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n"
                       "\t<type> 4 </type>\n<name>\nTest Pattern\n</name>\n"),
            std::string::npos)
      << "the project's I/O file holds no input slot:\n"
      << saved;
  EXPECT_NE(saved.find(std::string("\t<index> 1 </index>\n\t<type> 10 </type>\n<name>\n") + network_source + "\n</name>\n"),
            std::string::npos)
      << "no network source slot";
  EXPECT_NE(saved.find(std::string("\t<index> 2 </index>\n\t<type> 6 </type>\n<name>\n") + capture_card +
                       "\n</name>\n<decklink_input_device>\n<base>\n"),
            std::string::npos)
      << "no capture card slot";
  EXPECT_NE(saved.find(std::string("\t<index> 3 </index>\n\t<type> 9 </type>\n<name>\n") + capture_board +
                       "\n</name>\n<aja_input_device>\n<base>\n"),
            std::string::npos)
      << "no board slot";
  EXPECT_NE(saved.find("<link_class>\n0\n</link_class>\n<logical_input_index>\n0\n</logical_input_index>"),
            std::string::npos)
      << "the board's first input";
  EXPECT_NE(saved.find(std::string("\t<index> 4 </index>\n\t<type> 3 </type>\n<name>\n") + board_input +
                       "\n</name>\n<input_device>\n"),
            std::string::npos)
      << "no HD board slot";
  EXPECT_NE(saved.find(" <deltacast>\n <use_deinterlacing> 1 </use_deinterlacing>\n </deltacast>\n"), std::string::npos);
  EXPECT_NE(saved.find(std::string("\t<index> 5 </index>\n\t<type> 8 </type>\n<name>\n") + sdi_card +
                       "\n</name>\n<bluefish_input_device>\n<base>\n"),
            std::string::npos)
      << "no card slot";
  EXPECT_NE(saved.find("<input>\n<card>\n1\n</card>\n<connector>\n5\n</connector>\n</input>\n"), std::string::npos)
      << "the card's connector";
  const std::string card_mode = "<auto_format_detection>\n0\n</auto_format_detection>\n<data_format>\n" +
                                std::to_string(hd720p50) + "\n</data_format>\n";
  EXPECT_NE(saved.find(card_mode), std::string::npos) << "the capture card's mode";
  EXPECT_NE(saved.find("<HTC_Vive>\n<openvr>\n<en> 1 </en>\n</openvr>\n"), std::string::npos) << "the Vive's switch";
  EXPECT_NE(saved.find("<Oculus_Rift>\n<oculus>\n<en> 0 </en>\n</oculus>\n"), std::string::npos);
  EXPECT_NE(saved.find("<midi_in_device>\n<slot_index>\n3\n</slot_index>\n<device_infos>\n<io_device_info>\n\n"
                       "<type>\n100\n</type>\n\n<manufacturer>\n\n</manufacturer>\n\n<model_name>\nPads (2)\n"),
            std::string::npos)
      << "the MIDI slot is not saved:\n"
      << saved;

  // Started again, the clip shows the bars without any click.
  connect_a_tracking_camera();
  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  answer_the_camera_report(window);
  hide_logs(window);
  // The saved router connects again by itself.
  for (int look = 0; look < 80 && videohub.accepted() < 2; ++look) process_->collect(250);
  EXPECT_GE(videohub.accepted(), 2) << "the saved router does not connect again";
  // The I/O Manager comes back shown, the saved projector listed and polled again.
  find_the_saved_projector_polled(window, projector);
  // The I/O Manager comes back as it was left: shown.
  show_input_devices();
  ASSERT_NE(tree.find(new_device_id), nullptr);
  hide_io_manager();
  screen = wait_for_screen([&](const auto& s) { return sdi_card_difference(s) <= 12; });
  shoot("input_device_sdi_card_again");
  EXPECT_LE(sdi_card_difference(screen), 12) << "the saved inputs are not read back";
  save_a_camera_preset(window);

  // Ctrl+S: the I/O file holds one section per registered module, in offset
  // order, the slot's chosen layout and no older mapping section.
  const std::string io_file = project() + "/config/default_save.io";
  std::filesystem::remove(io_file);
  x_.send_chord(window, {"Control_L"}, "s");
  for (int look = 0; look < 80 && !std::filesystem::exists(io_file); ++look) process_->collect(250);
  std::ifstream again(io_file);
  const std::string resaved((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  for (const char* tag : {"<MIDI>", "<Art-Net>", "<Input_Devices>", "<Audio_Devices>", "<Audio_Analysis>",
                          "<Matrix_Switcher>", "<Projector_Devices>", "<Network_Switch>", "<Ostrels>",
                          "<Light_Sensors>", "<Oculus_Rift>", "<HTC_Vive>", "<DirectInput>"}) {
    const std::size_t found = resaved.find(std::string("\n") + tag + "\n", at);
    EXPECT_NE(found, std::string::npos) << tag << " missing or out of order:\n" << resaved;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(resaved.rfind("\n<io_module_interface>\n", 0), 0u) << resaved;
  EXPECT_NE(resaved.find(" <pixel_format> 6 </pixel_format>\n"), std::string::npos) << resaved;
  EXPECT_EQ(resaved.find("I/O_Mapping"), std::string::npos);
  EXPECT_NE(resaved.find("<blackmagic_sdi_matrix_device>"), std::string::npos) << "Ctrl+S keeps the router";
  // The card's mode is read back with the slot.
  EXPECT_NE(resaved.find(card_mode), std::string::npos) << "the capture card's mode after the restart";
  // The Vive came back switched on, and so tried its runtime again by itself.
  EXPECT_NE(resaved.find("<openvr>\n<en> 1 </en>\n</openvr>\n"), std::string::npos);
  EXPECT_NE(process_->output().find(vive_without_headset), std::string::npos) << "the saved switch is not read back";
  // The switch came back with its password, which the file holds only sealed.
  EXPECT_NE(resaved.find("<name>\nSwitch 0\n</name>\n<username>\nadmin\n</username>\n<password>\n"),
            std::string::npos)
      << resaved;
  EXPECT_EQ(resaved.find("pass 42"), std::string::npos) << "the password in the clear";
  {
    const std::size_t from = resaved.find("<password>\n");
    const std::size_t to = resaved.find("\n</password>", from);
    ASSERT_NE(to, std::string::npos);
    const std::string sealed = resaved.substr(from + 11, to - from - 11);
    const oxel::test::scoped_environment key_folder("XDG_CONFIG_HOME", config_home);
    EXPECT_EQ(platform::os::unprotect_secret(sealed), "pass 42") << sealed;
  }

  // File > Reset Project, answered "Yes": the Input Devices list is empty.
  // (The menu bar is no window of the item tree: "File" is its first title.)
  x_.send_pointer(window, 57, 8, 1, 0);
  x_.send_pointer(window, 57, 8, 1, 2);
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("Reset Project") != nullptr; });
  ASSERT_NE(tree.find_label("Reset Project"), nullptr) << "the File menu did not open";
  click(tree.find_label("Reset Project")->area);
  tree = wait_for_tree([](const item_tree& t) {
    return t.find_label("Yes") != nullptr || t.find_label("Confirm Reset Project") != nullptr;
  });
  shoot("reset_project_question");
  // Enter chooses "Yes", the box's first button.
  x_.send_chord(window, {}, "Return");
  // The key only once the question is gone (a busy program may take a while
  // to reset), and again when the window did not come.
  wait_for_tree([](const item_tree& t) { return t.find_label("Confirm Reset Project") == nullptr; });
  for (int attempt = 0; attempt < 3; ++attempt) {
    x_.send_chord(window, {"Alt_L"}, "i");
    tree = wait_for_tree([](const item_tree& t) { return t.find_label("Input Devices") != nullptr; });
    if (tree.find_label("Input Devices") != nullptr) break;
  }
  show_input_devices();
  const auto emptied = [](const item_tree& t) {
    return t.find(new_device_id) != nullptr && t.find_label("1- Test Pattern") == nullptr &&
           t.find_label(std::string("3- ") + capture_card) == nullptr;
  };
  tree = wait_for_tree(emptied);
  shoot("io_manager_after_reset");
  EXPECT_TRUE(emptied(tree)) << "the Input Devices list keeps its slots after Reset Project";
  check_the_joystick_page(window);
  finish(window);
  // Closed after Reset Project, the program saved a new project's I/O file:
  // no switch, the router's slot emptied, and Art-Net's fixtures as a new
  // project has them, one empty preset.
  std::ifstream closed(io_file);
  const std::string after_reset((std::istreambuf_iterator<char>(closed)), std::istreambuf_iterator<char>());
  EXPECT_NE(after_reset.find("<switch_size>\n0\n</switch_size>"), std::string::npos) << after_reset;
  EXPECT_EQ(after_reset.find("<blackmagic_sdi_matrix_device>"), std::string::npos) << after_reset;
  EXPECT_NE(after_reset.find("<presets_size> 1 </presets_size>\n <pfixtures_v2>  <pfixtures_size> 0 </pfixtures_size>"),
            std::string::npos)
      << after_reset;
}

// A project whose slot 0 holds the test pattern's capture input and whose
// Input Device clip shows that slot. Started, the program opens the input
// while it loads the project, so its frames come before the main window: the
// output shows the bars within a few frames of the window's first, both with
// the I/O file as written here and with the one the program saves on the way
// out. (Counted in frames, not seconds: a busy machine slows both alike.)
TEST_F(screen_program, a_saved_input_device_clip_shows_its_devices_frames_from_the_first_frames_after_a_start) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.push_back(std::string("OXEL_CAPTURE_INPUTS=Test Pattern=") + test_pattern_input);
  oxel::test::write_paused_project(project(), [](oxel::varelo_model&, oxel::show::sequence& s) {
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_input_device);
    clip->duration = oxel::timing::time(0);
    clip->state.ii = 0;
  });
  if (HasFatalFailure()) return;
  std::ofstream(project() + "/config/default_save.io", std::ios::binary)
      << "\n<io_module_interface>\n<Input_Devices>\n<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n"
      << "\t<type> " << oxel::input_device::dshow_device_kind << " </type>\n<name>\nTest Pattern\n</name>\n"
      << "</input_device>\n\t<next_generate_slot_id> 1 </next_generate_slot_id>\n</input_device_manager>\n"
      << "</Input_Devices>\n</io_module_interface>\n";
  int frame_width = 0, frame_height = 0;
  const std::vector<std::uint8_t> bars = reference_frame(frame_width, frame_height);
  ASSERT_FALSE(bars.empty()) << "FFmpeg made no frame of " << test_pattern_input;
  // At the test's pause of 100 ms between turns of the loop: about a second
  // and a half, and the last look's 250 ms.
  constexpr long long most_frames = 18;
  for (const char* start : {"the project as written", "the project as the program saved it"}) {
    SCOPED_TRACE(start);
    const unsigned long window = start_program();
    ASSERT_NE(window, 0u) << process_->output();
    const long long first = oxel::test::shown_frames(frame_count_file());
    const auto screen =
        wait_for_screen([&](const auto& s) { return bars_difference(s, bars, frame_width, frame_height) <= 6; });
    const long long shown = oxel::test::shown_frames(frame_count_file());
    shoot("saved_input_device_clip");
    EXPECT_LE(bars_difference(screen, bars, frame_width, frame_height), 6) << "the output shows no test pattern";
    EXPECT_LE(shown - first, most_frames) << "the bars came " << shown - first << " frames after the window's first";
    finish(window);
    if (HasFatalFailure()) return;
    EXPECT_NE(oxel::test::read_file(project() + "/config/default_save.io").find("\nTest Pattern\n"), std::string::npos)
        << "the slot is not saved";
  }
}

// Auto Import, opened from the System menu, watches the project's
// "auto_import" folder. Paused (its "Status" toggle on: the label says OFF),
// a clip put into the folder stays out of the library when "Check Now" is
// clicked, and the log says the import is paused. Its status on again,
// "Check Now" imports the clip as the File Manager's Import does: the clip
// and its converted copy (the default settings convert after an import)
// reach the content folder, and the File Manager (Alt+F) lists the clip.
TEST_F(screen_program, auto_import_imports_what_comes_into_its_folder_only_while_its_status_is_on) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string clip = oxel::test::media_clip(
      "auto_import_48x32.mp4", "-f lavfi -i color=c=0x2E8B57:size=48x32:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty()) << "ffmpeg made no clip";
  oxel::test::write_paused_project(project(), [](oxel::varelo_model&, oxel::show::sequence&) {});
  if (HasFatalFailure()) return;
  const std::string watched = project() + "/auto_import";
  fs::create_directories(watched);
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  constexpr int menu_bar_id = 295, status_label_id = 41203, status_toggle_id = 41202, check_now_id = 41206;
  // System > Auto Import, clicked on the menu bar.
  const auto on_bar = [](const std::string& entry) {
    return [entry](const item_tree& t) {
      const int bar = t.index_of(t.find(menu_bar_id));
      return bar < 0 ? nullptr : t.find_label(entry, bar);
    };
  };
  item_tree tree =
      click_until(window, on_bar("System"), [&](const item_tree& t) { return on_bar("Auto Import")(t) != nullptr; });
  tree = click_until(window, on_bar("Auto Import"),
                     [](const item_tree& t) { return t.find(status_label_id) != nullptr; });
  ASSERT_NE(tree.find(status_label_id, "Auto Import Status : ON"), nullptr) << "the Auto Import window opens with its status on";

  // Paused: "Check Now" leaves the clip where it is.
  tree = click_until(window, [](const item_tree& t) { return t.find(status_toggle_id); },
                     [](const item_tree& t) { return t.find(status_label_id, "Auto Import Status : OFF") != nullptr; });
  ASSERT_NE(tree.find(status_label_id, "Auto Import Status : OFF"), nullptr) << "the toggle does not pause";
  // "Check Now" clicked until `done` (bounded: three clicks, each waited
  // for `bound_ms`; a click a busy program lost is given again).
  const auto check_now_until = [&](int bound_ms, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
      const auto* check = tree.find(check_now_id);
      if (check == nullptr) return;
      x_.send_pointer(window, check->area.centre_x(), check->area.centre_y(), 1, 0);
      x_.send_pointer(window, check->area.centre_x(), check->area.centre_y(), 1, 2);
      oxel::test::wait_until(*process_, bound_ms, done);
    }
  };
  ASSERT_NE(tree.find(check_now_id), nullptr) << "no Check Now button";
  fs::copy_file(clip, watched + "/arrived.mp4");
  const auto said_paused = [&] { return process_->output().find("Auto Import is paused") != std::string::npos; };
  check_now_until(5000, said_paused);
  ASSERT_TRUE(said_paused()) << "Check Now while paused says nothing";
  const std::string content = project() + "/content";
  EXPECT_FALSE(fs::exists(content + "/arrived.mp4")) << "a paused Auto Import imported the clip";

  // On again: "Check Now" imports it, converted, and the File Manager lists it.
  tree = click_until(window, [](const item_tree& t) { return t.find(status_toggle_id); },
                     [](const item_tree& t) { return t.find(status_label_id, "Auto Import Status : ON") != nullptr; });
  ASSERT_NE(tree.find(status_label_id, "Auto Import Status : ON"), nullptr);
  const auto imported = [&] { return fs::exists(content + "/arrived.mp4") && fs::exists(content + "/arrived.vci"); };
  check_now_until(30000, imported);
  EXPECT_TRUE(fs::exists(content + "/arrived.mp4")) << "the clip is not imported";
  EXPECT_TRUE(fs::exists(content + "/arrived.vci")) << "the clip is not converted";
  EXPECT_TRUE(fs::exists(watched + "/arrived.mp4")) << "the watched folder keeps its file";
  x_.send_chord(window, {"Alt_L"}, "f");
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("arrived.mp4") != nullptr; });
  shoot("auto_import_file_manager");
  EXPECT_NE(tree.find_label("arrived.mp4"), nullptr) << "the File Manager does not list the imported clip";
  finish(window);
}

// A label typed for an input slot in the I/O Manager's "Active Devices"
// list (a double click on the row, the text, Return) is saved with Ctrl+S
// and, the program started again, the row shows it as it was typed: also
// the label's closing tag in it, which once made it read back empty.
TEST_F(screen_program, a_label_typed_for_an_input_slot_reads_back_as_typed_after_a_restart) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/config");
  const std::string typed = "Cam </label> left";
  const std::string row_text = "1- " + typed;
  const auto key_of = [](char c) -> std::pair<std::vector<std::string>, std::string> {
    if (c == ' ') return {{}, "space"};
    if (c == '<') return {{}, "less"};
    if (c == '>') return {{"Shift_L"}, "period"};
    if (c == '/') return {{}, "slash"};
    if (c >= 'A' && c <= 'Z') return {{"Shift_L"}, std::string(1, static_cast<char>(c - 'A' + 'a'))};
    return {{}, std::string(1, c)};
  };
  const auto in_rows = [](const item_tree& t, const std::string& label) {
    const oxel::test::shown_item* rows = t.find(active_devices_id);
    return rows != nullptr ? t.find_label(label, t.index_of(rows)) : nullptr;
  };
  const auto show_input_devices = [&](unsigned long window) {
    // Started again, the program shows the I/O Manager when the save held it shown.
    if (settled_tree().find_label("Input Devices") == nullptr) x_.send_chord(window, {"Alt_L"}, "i");
    return click_until(window, [](const item_tree& t) { return t.find_label("Input Devices"); },
                       [](const item_tree& t) { return t.find(new_device_id, "New Device") != nullptr; });
  };

  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  item_tree tree = show_input_devices(window);
  ASSERT_NE(tree.find(new_device_id, "New Device"), nullptr) << "the I/O Manager shows no Input Devices page";
  tree = click_until(window, [](const item_tree& t) { return t.find(new_device_id); },
                     [&](const item_tree& t) { return in_rows(t, "1- No Device") != nullptr; });
  ASSERT_NE(in_rows(tree, "1- No Device"), nullptr) << "\"New Device\" made no slot";
  // The row's editor takes the typed text in place of the row's.
  for (int attempt = 0; attempt < 3 && in_rows(tree, row_text) == nullptr; ++attempt) {
    hide_logs(window);
    tree = settled_tree();
    const oxel::test::shown_item* row = in_rows(tree, "1- No Device");
    ASSERT_NE(row, nullptr) << "the slot's row is gone";
    x_.send_double_click(window, row->area.centre_x(), row->area.centre_y());
    oxel::test::wait_for_input_taken(*process_);
    for (const char c : typed) {
      const auto [modifiers, key] = key_of(c);
      x_.send_chord(window, modifiers, key);
    }
    x_.send_chord(window, {}, "Return");
    tree = wait_for_tree([&](const item_tree& t) { return in_rows(t, row_text) != nullptr; });
  }
  ASSERT_NE(in_rows(tree, row_text), nullptr) << "the row does not show the typed label";

  const std::string io_file = project() + "/config/default_save.io";
  std::filesystem::remove(io_file);
  x_.send_chord(window, {"Control_L"}, "s");
  const auto saved = [&] {
    std::ifstream in(io_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("</input_device_manager>") != std::string::npos ? text : std::string();
  };
  for (int look = 0; look < 80 && saved().empty(); ++look) process_->collect(250);
  const std::string text = saved();
  ASSERT_FALSE(text.empty()) << "Ctrl+S wrote no input slots into " << io_file;
  EXPECT_NE(text.find("<label>\nCam &lt;/label&gt; left\n</label>\n"), std::string::npos)
      << "the label is written on its line, escaped:\n" << text;
  finish(window);

  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  hide_logs(window);
  tree = show_input_devices(window);
  ASSERT_NE(tree.find(new_device_id, "New Device"), nullptr) << "the I/O Manager shows no Input Devices page";
  tree = wait_for_tree([&](const item_tree& t) { return in_rows(t, row_text) != nullptr; });
  EXPECT_NE(in_rows(tree, row_text), nullptr) << "the started program's row does not show the typed label";
  finish(window);
}
