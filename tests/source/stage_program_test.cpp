// Runs the program on a stage of a plane and a projector and looks at what a
// user sees: the interface keeps its texts and widgets in every rendering
// mode of the 3D Scene window, and a clip put where it plays is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/log_panel.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

namespace stage_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::wait_for_window;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

// The program on a project of its own, with the item tree it writes.
class stage_program : public oxel::test::item_tree_program_fixture {
 protected:
  // The shown item with the label, once the tree holds it.
  std::optional<oxel::test::shown_item> item_labelled(const std::string& label) {
    const item_tree tree = wait_for_tree([&](const item_tree& t) { return t.find_label(label) != nullptr; });
    const oxel::test::shown_item* it = tree.find_label(label);
    if (it == nullptr) return std::nullopt;
    return *it;
  }
  void click(unsigned long window, int x, int y) {
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  // Saves the project (Ctrl+S) and returns what was written; empty when
  // nothing came (bounded wait).
  std::string save(unsigned long window) {
    fs::remove(saved_file());
    x_.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved_file()); ++look) process_->collect(250);
    process_->collect(250);
    return oxel::test::read_file(saved_file());
  }
  // View > `entry` in the 3D Scene window, until the saved editor is in
  // `mode` (bounded: three tries); false when it never was.
  bool choose_rendering(unsigned long window, const std::string& entry, int mode) {
    const std::string saved_mode = "<rendering_mode> " + std::to_string(mode) + " </rendering_mode>";
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(window, 178, 87);
      const std::optional<oxel::test::shown_item> item = item_labelled(entry);
      if (!item) continue;
      click(window, item->area.centre_x(), item->area.centre_y());
      oxel::test::wait_for_input_taken(*process_);
      if (save(window).find(saved_mode) != std::string::npos) return true;
    }
    return false;
  }
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }

};

}  // namespace stage_support

namespace stage_support {

// A projector 3 in front of the origin, looking at it through a square lens
// of 20 degrees; the editor looks at the origin from 4 in front.
oxel::sg::projector* add_projector(oxel::sg::scene_graph& scene) {
  auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
  if (device == nullptr) return nullptr;
  device->set_translation({0.0, 0.0, 3.0}, true);
  device->look_at({0.0, 0.0, 0.0});
  oxel::sg::view_control& view = device->get_current_view_control();
  view.view_fovy = 20.0;
  view.view_aspect_ratio = 1.0;
  device->texture_projection_mix = 1.0;
  device->beam_opacity = 0.0;
  scene.sg_ui_.view_control.set_position({0.0, 0.0, 4.0});
  scene.sg_ui_.view_control.aim_at({0.0, 0.0, 0.0});
  return device;
}

// Adds a layer to the timeline whose FX Stack clip fills the picture with
// a solid colour (opaque) from the show's start on; null when the effect is
// missing.
oxel::show::layer* add_solid_colour_layer(oxel::show::sub_sequence& part, const std::array<double, 3>& colour) {
  oxel::show::layer* row = part.add_layer(false);
  auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
  clip->duration = oxel::timing::time(0);
  auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
  auto* entry = stack == nullptr ? nullptr : stack->add_fx("solid color");
  if (entry == nullptr || entry->fx == nullptr) return nullptr;
  clip->add_stack_fx_keyframes();
  for (int k = 0; k < 4; ++k) {
    const std::int64_t id = static_cast<std::int64_t>(entry->id) + 2 + k;
    if (clip->default_keyframes.count(id) != 1u) return nullptr;
    clip->default_keyframes[id].default_keyframe.d_value = k < 3 ? colour[static_cast<std::size_t>(k)] : 1.0;
  }
  return row;
}

// The colour of the clip on the plane's own timeline.
constexpr std::array<double, 3> plane_clip_colour{0.9, 0.5, 0.1};

// A stage of a 2 x 2 plane at the origin, whose own timeline plays a solid
// colour clip, and the projector; the editor in the rendering mode given
// (3 textured, 1 projection, 2 shadows).
void write_stage_project(const std::string& project, int rendering_mode) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [&](oxel::varelo_model& model, oxel::show::sequence& shown) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto* plane = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0, 2.0, 1.0}, true);
    ASSERT_NE(add_projector(scene), nullptr);
    scene.deselect_all();
    scene.sg_ui_.rendering_mode = rendering_mode;
    shown.sg_ = &scene;
    shown.update_screens();
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(plane->get_id());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(add_solid_colour_layer(*screen, plane_clip_colour), nullptr);
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

}  // namespace stage_support


namespace stage_support {

// Light text on the panels' dark greys: the pixels of an area brighter than
// 150 in every channel.
int text_pixels(oxel::test::x_window_client& x, const rectangle& area) {
  const std::vector<std::uint8_t> pixels = x.capture(area.x, area.y, area.width, area.height);
  int bright = 0;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
    bright += pixels[i] > 150 && pixels[i + 1] > 150 && pixels[i + 2] > 150 ? 1 : 0;
  return bright;
}

}  // namespace stage_support

// The interface keeps its texts and widgets in the 3D Scene window's
// projection and shadows modes: the main menu bar, the window's menu bar,
// its tabs and the rows of its primitive list show as much text after
// View > "Projection Rendering" and View > "Shadows Rendering" as in the
// textured mode, and so after a restart with the shadows mode saved.
namespace stage_support {

TEST_F(stage_program, the_interface_keeps_its_texts_in_the_projection_and_shadows_modes_and_after_a_restart) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stage_project(project(), 3);
  if (HasFatalFailure()) return;
  // The texts looked at: the main window's menu bar ("File" to "Help"), the
  // 3D Scene window's ("Primitive" to "Options Panels"), its "Modeling"
  // tab and its primitive rows.
  struct texts {
    int main_menu = 0, editor_menu = 0, tab = 0, rows = 0;
    bool editor_shown = false;
  };
  const auto read_texts = [&] {
    const item_tree tree = item_tree::read(tree_file());
    texts seen;
    seen.editor_shown = tree.find_label("Modeling") != nullptr;
    seen.main_menu = text_pixels(x_, {0, 0, 620, 16});
    seen.editor_menu = text_pixels(x_, {0, 79, 360, 16});
    if (const auto* tab = tree.find_label("Modeling")) seen.tab = text_pixels(x_, tab->area);
    for (const char* row : {"Plane", "Projector"})
      if (const auto* it = tree.find_label(row)) seen.rows += text_pixels(x_, it->area);
    return seen;
  };
  // Puts the Logs window out of the way when a warning brought it up, then
  // opens the 3D Scene window: with Alt+C, or, when the project was saved
  // with it open, by waiting for it to open by itself (Alt+C would close it
  // again). Each step waits for the tree to show what the next one needs.
  const auto logs_shown = [](const item_tree& t) { return t.find(oxel::log_panel::widget_id) != nullptr; };
  const auto open_editor = [&](unsigned long window, bool opens_by_itself) {
    wait_for_tree([](const item_tree& t) { return !t.empty(); });
    for (int attempt = 0; attempt < 3 && logs_shown(item_tree::read(tree_file())); ++attempt) {
      x_.send_chord(window, {"Alt_L"}, "l");
      wait_for_tree([&](const item_tree& t) { return !logs_shown(t); });
    }
    const auto editor_shown = [](const item_tree& t) { return t.find_label("Modeling") != nullptr; };
    if (!opens_by_itself) x_.send_chord(window, {"Alt_L"}, "c");
    wait_for_tree(editor_shown);
  };
  // Waits (bounded) until every text shows at least as much as `reference`
  // less a tenth; the texts last seen.
  const auto texts_as = [&](const texts& reference) {
    texts seen = read_texts();
    const auto kept = [&](const texts& s) {
      return s.main_menu * 10 >= reference.main_menu * 9 && s.editor_menu * 10 >= reference.editor_menu * 9 &&
             s.tab * 10 >= reference.tab * 9 && s.rows * 10 >= reference.rows * 9;
    };
    for (int look = 0; look < 20 && !kept(seen); ++look) {
      process_->collect(250);
      seen = read_texts();
    }
    return seen;
  };
  const auto expect_texts = [](const texts& seen, const texts& reference, const char* when) {
    EXPECT_TRUE(seen.editor_shown) << when << ": the 3D Scene window is shown";
    EXPECT_GE(seen.main_menu * 10, reference.main_menu * 9) << when << ": the main menu bar";
    EXPECT_GE(seen.editor_menu * 10, reference.editor_menu * 9) << when << ": the 3D Scene window's menu bar";
    EXPECT_GE(seen.tab * 10, reference.tab * 9) << when << ": the Modeling tab";
    EXPECT_GE(seen.rows * 10, reference.rows * 9) << when << ": the primitive rows";
  };

  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  open_editor(window, false);
  wait_for_tree([](const item_tree& t) {
    return t.find_label("Plane") != nullptr && t.find_label("Projector") != nullptr;
  });
  // Texts can reach the screen some frames after the tree lists their items.
  const auto all_drawn = [](const texts& s) { return s.main_menu > 40 && s.editor_menu > 40 && s.tab > 20 && s.rows > 40; };
  texts textured = read_texts();
  for (int look = 0; look < 40 && !all_drawn(textured); ++look) {
    process_->collect(100);
    textured = read_texts();
  }
  shoot("textured");
  ASSERT_GT(textured.main_menu, 40) << "the main menu bar's texts";
  ASSERT_GT(textured.editor_menu, 40) << "the 3D Scene window's menu bar";
  ASSERT_GT(textured.tab, 20) << "the Modeling tab";
  ASSERT_GT(textured.rows, 40) << "the primitive rows";
  for (const auto& [entry, saved_mode] : {std::pair{"Projection Rendering", 1}, std::pair{"Shadows Rendering", 2}}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(choose_rendering(window, entry, saved_mode)) << "the saved editor is in the chosen mode";
    const texts seen = texts_as(textured);
    shoot(std::string("mode_") + std::to_string(saved_mode));
    expect_texts(seen, textured, entry);
  }
  finish(window);
  if (HasFatalFailure()) return;

  // The shadows mode was saved with the project: the next start shows it,
  // texts and all.
  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  open_editor(window, true);
  ASSERT_NE(save(window).find("<rendering_mode> 2 </rendering_mode>"), std::string::npos);
  const texts restarted = texts_as(textured);
  shoot("restarted");
  expect_texts(restarted, textured, "after the restart");
  finish(window);
}

}  // namespace stage_support

namespace stage_support {

// The colour of the clip on the root's timeline.
constexpr std::array<double, 3> root_clip_colour{0.1, 0.7, 0.3};

// The editor looks at the origin from its right and below, so that the
// plane shows right of the Projector View.
const oxel::math::vector<3, double> side_eye{-3.25, 1.25, 8.0};

// A stage of the projector alone, whose sequence plays a clip on its root
// and holds the timeline of the screen the next primitive will be (read
// from the file before its object exists), with a clip of its own.
void write_projector_project(const std::string& project, int rendering_mode) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [&](oxel::varelo_model& model, oxel::show::sequence& shown) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    oxel::sg::projector* device = add_projector(scene);
    ASSERT_NE(device, nullptr);
    // A narrow lens lights the middle of the plane only, and no pixel grid
    // shows over its light.
    device->get_current_view_control().view_fovy = 10.0;
    device->portal_intensity = 0.0;
    scene.sg_ui_.view_control.set_position(side_eye);
    scene.sg_ui_.view_control.aim_at({side_eye.x(), side_eye.y(), 0.0});
    scene.deselect_all();
    scene.sg_ui_.rendering_mode = rendering_mode;
    shown.sg_ = &scene;
    shown.update_screens();
    oxel::show::sub_sequence* root = shown.find_sub_sequence_by_screen(-1);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(add_solid_colour_layer(*root, root_clip_colour), nullptr);
    oxel::show::sub_sequence* screen = shown.add_sub_sequence(scene.get_next_primitive_id());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(add_solid_colour_layer(*screen, plane_clip_colour), nullptr);
    // The resolution its object had when the project was saved.
    shown.resolutions[screen->screen_id] = {256, 256};
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

// The clip's orange as the textured view shows it: red well above green,
// green well above blue.
bool looks_orange(const std::uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  return r > 120 && g * 10 > r * 4 && g * 10 < r * 7 && b * 10 < r * 3;
}

// The clip's orange lit by a projector (scaled by the light, a highlight
// added): red well above blue, green about half way.
bool looks_lit_orange(const std::uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  return r - b > 50 && (g - b) * 10 > (r - b) * 3 && (g - b) * 10 < (r - b) * 7;
}

bool looks_like(const std::uint8_t* p, const std::array<double, 3>& colour, int tolerance) {
  for (std::size_t k = 0; k < 3; ++k)
    if (std::abs(p[k] - static_cast<int>(colour[k] * 255.0 + 0.5)) > tolerance) return false;
  return true;
}

// A clip put where it plays is shown. The root's clip fills the main view
// while the only other timeline is of a screen the scene does not hold yet
// (read from the file); a plane added from the 3D Scene window's
// "Primitive" > "Default Objects" menu becomes that screen: the textured
// view shows its own clip over it, and in Projection Rendering the plane
// carries the clip's picture where the projector's frustum meets it and its
// own unlit grey around.
TEST_F(stage_program, a_plane_added_from_the_primitive_menu_carries_the_clip_of_its_own_timeline) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_projector_project(project(), 3);
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  // The main view right of where the windows open.
  const auto main_view_shows_root = [&] {
    const std::vector<std::uint8_t> p = x_.capture(1500, 800, 1, 1);
    return p.size() == 3u && looks_like(p.data(), root_clip_colour, 4);
  };
  bool root_shown = main_view_shows_root();
  for (int look = 0; look < 80 && !root_shown; ++look) {
    process_->collect(250);
    root_shown = main_view_shows_root();
  }
  EXPECT_TRUE(root_shown) << "the root's clip in the main view";

  x_.send_chord(window, {"Alt_L"}, "c");
  wait_for_tree([](const item_tree& t) { return t.find_label("Modeling") != nullptr; });
  // The Logs window the start-up shows over the 3D Scene window is closed.
  for (int look = 0; look < 20; ++look) {
    process_->collect(250);
    const std::vector<std::uint8_t> close_button = x_.capture(754, 17, 12, 12);
    if (std::any_of(close_button.begin(), close_button.end(), [](std::uint8_t v) { return v > 150; })) {
      click(window, 760, 23);
      break;
    }
  }
  process_->collect(1000);
  // The view right of the Projector View, where the plane comes.
  const rectangle strip{565, 280, 225, 440};
  const std::vector<std::uint8_t> empty_stage = x_.capture(strip.x, strip.y, strip.width, strip.height);
  // The orange pixels of the strip and their bounding box.
  struct orange_area {
    int count = 0;
    rectangle box;
  };
  const auto find_orange = [&] {
    const std::vector<std::uint8_t> now = x_.capture(strip.x, strip.y, strip.width, strip.height);
    orange_area found;
    int left = strip.width, top = strip.height, right = -1, bottom = -1;
    for (int i = 0; i < strip.width * strip.height; ++i) {
      if (!looks_orange(&now[static_cast<std::size_t>(i) * 3])) continue;
      ++found.count;
      left = std::min(left, i % strip.width);
      right = std::max(right, i % strip.width);
      top = std::min(top, i / strip.width);
      bottom = std::max(bottom, i / strip.width);
    }
    if (found.count > 0) found.box = {strip.x + left, strip.y + top, right - left + 1, bottom - top + 1};
    return found;
  };
  ASSERT_EQ(find_orange().count, 0) << "nothing orange before the plane";

  // "Primitive", its "Default Objects" group, then "Plane".
  orange_area textured;
  for (int attempt = 0; attempt < 3 && textured.count <= 400; ++attempt) {
    click(window, 60, 87);
    const std::optional<oxel::test::shown_item> group = item_labelled("Default Objects");
    if (!group) continue;
    x_.send_pointer(window, group->area.centre_x(), group->area.centre_y(), 1, 1);
    const item_tree tree = wait_for_tree([](const item_tree& t) {
      const oxel::test::shown_item* it = t.find_label("Plane");
      return it != nullptr && it->id != -999999999;
    });
    const oxel::test::shown_item* entry = tree.find_label("Plane");
    if (entry == nullptr || entry->id == -999999999) continue;
    click(window, entry->area.centre_x(), entry->area.centre_y());
    for (int look = 0; look < 40 && textured.count <= 400; ++look) {
      process_->collect(250);
      textured = find_orange();
    }
  }
  shoot("plane_textured");
  // The textured view draws the plane's whole face in its clip's colour.
  ASSERT_GT(textured.count, 400) << "the plane shows its clip in the textured view";
  const int face = textured.box.width * textured.box.height;
  EXPECT_GT(textured.count * 10, face * 8) << "the whole face";

  // In Projection Rendering only where the projector's narrow frustum
  // meets the plane (the middle quarter of its face, about) carries the
  // clip; the face around keeps the object's unlit grey (ambient 0.1).
  ASSERT_TRUE(choose_rendering(window, "Projection Rendering", 1));
  // The new plane is selected: the white lines of its outline are left out.
  int face_pixels = face;
  const auto count_face = [&](int& orange, int& unlit) {
    const rectangle& b = textured.box;
    const std::vector<std::uint8_t> now = x_.capture(b.x, b.y, b.width, b.height);
    orange = unlit = 0;
    face_pixels = 0;
    for (std::size_t i = 0; i + 2 < now.size(); i += 3) {
      if (now[i] > 200 && now[i + 1] > 200 && now[i + 2] > 200) continue;
      ++face_pixels;
      if (looks_lit_orange(&now[i])) ++orange;
      const bool grey = std::abs(now[i] - now[i + 1]) < 6 && std::abs(now[i + 1] - now[i + 2]) < 6;
      if (grey && now[i] <= 40) ++unlit;
    }
  };
  int orange = 0, unlit = 0;
  const auto lit_in_the_middle = [&] {
    return orange * 10 > face_pixels && orange * 2 < face_pixels && unlit * 10 > face_pixels * 2;
  };
  count_face(orange, unlit);
  for (int look = 0; look < 60 && !lit_in_the_middle(); ++look) {
    process_->collect(250);
    count_face(orange, unlit);
  }
  shoot("plane_projection");
  EXPECT_TRUE(lit_in_the_middle()) << "of the face's " << face_pixels << " pixels " << orange
                                   << " show the clip and " << unlit << " the unlit grey";
  // The lit pixels lie in the middle of the face: most of its middle
  // ninth is lit, and none of a strip along its left edge.
  const rectangle& b = textured.box;
  const auto lit_share = [&](const rectangle& area) {
    const std::vector<std::uint8_t> now = x_.capture(area.x, area.y, area.width, area.height);
    int lit = 0, all = 0;
    for (std::size_t i = 0; i + 2 < now.size(); i += 3) {
      if (now[i] > 200 && now[i + 1] > 200 && now[i + 2] > 200) continue;
      ++all;
      lit += looks_lit_orange(&now[i]) ? 1 : 0;
    }
    return all > 0 ? static_cast<double>(lit) / all : 0.0;
  };
  EXPECT_GT(lit_share({b.x + b.width / 3, b.y + b.height / 3, b.width / 3, b.height / 3}), 0.7) << "the middle";
  EXPECT_LT(lit_share({b.x + 2, b.y + 2, b.width / 8, b.height - 4}), 0.05) << "the left edge";
  finish(window);
}

}  // namespace stage_support
