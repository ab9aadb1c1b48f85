// Runs the program on a show of one layer and adds every kind of clip the
// layer's right-click menu offers, the way a user does: each new clip shows
// its page in the Clip Editor, with its items, and an edit made there is
// kept by the clip in the saved project.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/keystone_fx.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/shadow/shadow.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_session.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_text.h"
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

// Named, not anonymous: the test sources are compiled in batches.
namespace clip_pages_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
// The show's items are numbered from here.
constexpr int show_base = 20000000;

// The layer's first clip, a red FX Stack clip that shows where the row is.
constexpr std::array<int, 3> anchor_colour{229, 51, 51};

// The project: a layer holding the anchor clip, the cue "opening" (id 4)
// for a Cue clip to start, and the recorded session "rehearsal" (id 7) for
// a Shadow Session clip to play.
void write_one_layer_project(const std::string& project) {
  const bool had_cues = oxel::singleton<oxel::cue_interface>::exists();
  oxel::cue opening;
  opening.name = "opening";
  opening.id = 4;
  oxel::singleton<oxel::cue_interface>::get_instance()->cues.push_back(opening);
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& shown) {
    oxel::show::sub_sequence* root = shown.sub_sequences.front();
    oxel::show::layer* row = root->add_layer(false);
    ASSERT_NE(row, nullptr);
    // New clips last a 24th of the show, so that eleven of them fit beside
    // one another after the anchor.
    const std::int64_t frames = shown.duration.to_frames();
    shown.data->clip_show_time.from_frames(frames / 24);
    auto anchor = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    anchor->duration.from_frames(frames / 16);
    anchor->name = "anchor";
    anchor->state.cc_v2 = {0.9, 0.2, 0.2, 1.0};
  });
  if (!had_cues) oxel::singleton<oxel::cue_interface>::destroy_instance();
  // The project's recorded input, as the program keeps it beside the show.
  oxel::shadow::shadow_manager shadows;
  oxel::shadow::shadow* first = shadows.get_shadow(0, oxel::shadow::shadow_manager::custom_key);
  ASSERT_NE(first, nullptr);
  first->sessions.emplace_back("rehearsal", "", oxel::shadow::shadow_manager::custom_key, 7);
  fs::create_directories(project + "/config/Shadow");
  std::ofstream out(project + "/config/Shadow/save.shadow");
  out << "<shadow_interface>\n<sm>\n";
  oxel::shadow::shadow_manager::write(out, shadows);
  out << "</sm>\n</shadow_interface>\n";
  ASSERT_TRUE(out.good());
}

// The box of the pixels of `colour` (within 2 levels); -1s when none.
std::array<int, 4> colour_box(const std::vector<std::uint8_t>& rgb, int width, const std::array<int, 3>& colour) {
  std::array<int, 4> box{-1, -1, -1, -1};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    bool same = true;
    for (std::size_t c = 0; c < 3; ++c) same = same && std::abs(rgb[i + c] - colour[c]) <= 2;
    if (!same) continue;
    const int x = static_cast<int>((i / 3) % static_cast<std::size_t>(width));
    const int y = static_cast<int>((i / 3) / static_cast<std::size_t>(width));
    if (box[0] < 0) box = {x, y, x, y};
    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  }
  return box;
}

class clip_pages_program : public oxel::test::item_tree_program_fixture {
 protected:
  void click(unsigned long window, int x, int y, int button = 1) {
    x_.send_pointer(window, x, y, button, 1);
    x_.send_pointer(window, x, y, button, 0);
    x_.send_pointer(window, x, y, button, 2);
  }
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS")) {
      x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
      std::ofstream(std::string(folder) + "/" + name + ".txt") << oxel::test::read_file(tree_file());
    }
  }
  // Saves (Ctrl+S) and gives the saved project's text; empty when no save came.
  std::string save(unsigned long window) {
    fs::remove(saved_file());
    x_.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved_file()); ++look) process_->collect(250);
    process_->collect(250);
    return oxel::test::read_file(saved_file());
  }
  // Types the keys of `text`, then Return.
  void type(unsigned long window, const std::string& text) {
    for (const char c : text) x_.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    x_.send_chord(window, {}, "Return");
  }
  // Closes the Logs window the start-up shows over the Clip Editor's shared page.
  void close_logs(unsigned long window) {
    for (int look = 0; look < 20; ++look) {
      process_->collect(250);
      const std::vector<std::uint8_t> close_button = x_.capture(754, 17, 12, 12);
      if (std::any_of(close_button.begin(), close_button.end(), [](std::uint8_t v) { return v > 150; })) {
        click(window, 760, 23);
        return;
      }
    }
  }
  void finish(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }

};

// Whether the selected clip of `kind` in a saved project passes `check`;
// the clips are read back with the program's own reader (its effects named
// by the effect factory).
bool saved_selected_clip(const std::string& text, int kind,
                         const std::function<bool(const oxel::show::layer_container&)>& check) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  bool passes = false;
  const std::string open = "<lc_v4>";
  const std::string close = "</lc_v4>";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    std::istringstream in(text.substr(at, end + close.size() - at));
    oxel::show::layer_container clip;
    in >> clip;
    if (clip.state.mm == kind && clip.selected && clip.name != "anchor") passes = check(clip);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  return passes;
}

// An item of a kind's page: its id (from the show's base) and its label (a
// combo's is the entry it shows).
struct page_item {
  int offset;
  const char* label;
};

// The Clip Editor's page area: beside the shared page and the preview, the
// last of the items the editor's properties box holds; null when not shown.
const shown_item* page_area(const item_tree& tree) {
  const shown_item* shared = tree.find_label("Shared Clip Properties");
  if (shared == nullptr) return nullptr;
  const shown_item* last = nullptr;
  for (const shown_item& it : tree.items())
    if (it.parent == shared->parent) last = &it;
  return last == shared ? nullptr : last;
}

// What a kind's case does on its page: the edit, given the page as shown;
// false when an item it needs is not there.
using page_edit = std::function<bool(const item_tree&)>;

struct kind_case {
  const char* entry;  // of the layer's menu
  int kind;
  const char* title;  // of the Clip Editor's page area
  std::vector<page_item> items;
  const char* edit;  // what the edit does, for the messages
  page_edit make_edit;
  std::function<bool(const oxel::show::layer_container&)> kept;
};

TEST_F(clip_pages_program, every_clip_kind_the_layers_menu_adds_shows_its_page_and_keeps_its_edit) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_one_layer_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  x_.send_chord(window, {"Alt_L"}, "t");
  const auto shows_anchor = [](const item_tree& t) { return t.find_label("anchor") != nullptr; };
  item_tree tree = wait_for_tree(shows_anchor);
  ASSERT_TRUE(shows_anchor(tree)) << "the timeline shows the layer's clip";
  close_logs(window);

  // The edits, through the page's own items.
  const auto click_item = [&](int offset) {
    return [this, window, offset](const item_tree& t) {
      const shown_item* it = t.find(show_base + offset);
      if (it == nullptr) return false;
      click(window, it->area.centre_x(), it->area.centre_y());
      return true;
    };
  };
  const auto type_into_slider = [&](int offset, const std::string& value) {
    return [this, window, offset, value](const item_tree& t) {
      const shown_item* it = t.find(show_base + offset);
      if (it == nullptr) return false;
      x_.send_double_click(window, it->area.centre_x(), it->area.centre_y());
      oxel::test::wait_for_input_taken(*process_);
      type(window, value);
      return true;
    };
  };
  // Types into a search field, then clicks the list's row of that label.
  const auto search_and_pick = [&](int field, const std::string& words, int list, const std::string& row) {
    return [this, window, field, words, list, row](const item_tree& t) {
      const shown_item* it = t.find(show_base + field);
      if (it == nullptr) return false;
      click(window, it->area.centre_x(), it->area.centre_y());
      oxel::test::wait_for_input_taken(*process_);
      type(window, words);
      // The list narrowed to the words: its first row is the one wanted, in view.
      const item_tree found = wait_for_tree([&](const item_tree& now) {
        const shown_item* rows = now.find(show_base + list);
        if (rows == nullptr) return false;
        const shown_item* pick = now.find_label(row, now.index_of(rows));
        const shown_item* first = nullptr;
        for (const shown_item& it : now.items())
          if (&it != rows && now.inside(now.index_of(&it), now.index_of(rows)) && !it.label.empty()) {
            first = &it;
            break;
          }
        return pick != nullptr && pick == first && rows->client.holds(pick->area);
      });
      const shown_item* rows = found.find(show_base + list);
      const shown_item* pick = rows == nullptr ? nullptr : found.find_label(row, found.index_of(rows));
      if (pick == nullptr) return false;
      click(window, pick->area.centre_x(), pick->area.centre_y());
      return true;
    };
  };
  const auto parameter = [](std::int64_t id, double value) {
    return [id, value](const oxel::show::layer_container& clip) {
      return clip.has_default_keyframe(id) && std::abs(clip.get_default_value(id) - value) < 1e-6;
    };
  };

  const std::vector<kind_case> cases = {
      {"Add Empty Clip", oxel::show::clip_kind_empty, "Empty Clip", {}, "opacity typed as 0.5",
       type_into_slider(140, "0.5"), parameter(5, 0.5)},
      {"Add Media", oxel::show::clip_kind_media, "Media Properties",
       {{189, ""}, {283, "In"}, {181, "In point"}, {284, "Out"}, {185, "Out point"}, {277, "Duration"},
        {222, "once"}, {221, "loop"}, {223, "ping"}, {282, "IT"}, {243, "In"}, {192, "Media Speed"},
        {157, "Media Volume"}, {3000002, "Audio Config"}, {179, "Free Run"}, {180, "Frame Accurate"},
        {184, "Frame Blending"}, {158, "Set Original Size"}, {276, "Set Original Length"}, {24000, "Media File List"}},
       "\"Frame Blending\" clicked", click_item(184), parameter(11, 1.0)},
      {"Add FX Stack", oxel::show::clip_kind_fx_stack, "FX Stack Properties",
       {{3030, ""}, {25000, "FX List"}, {25006, " Build Fx Graph "}, {202, "Scaling Normal"},
        {139, "Snap To Source"}, {179, "Free Run"}, {137, "Unused"}, {138, "Unused"}, {25004, "FX parameters"}},
       "\"solid\" searched in the effect list and \"solid color\" picked", search_and_pick(3030, "solid", 25000, "solid color"),
       [](const oxel::show::layer_container& clip) {
         auto* stack = dynamic_cast<const oxel::media::fx::stack_fx*>(clip.state.fxs.get());
         return stack != nullptr && stack->entries.size() == 1 && stack->entries.front().fx != nullptr &&
                stack->entries.front().fx->get_name() == "solid color";
       }},
      {"Add FX Graph", oxel::show::clip_kind_fx_graph, "FX Graph Properties",
       {{202, "Scaling Normal"}, {139, "Snap To Source"}, {179, "Free Run"}, {40001, ""}},
       "\"Free Run\" clicked", click_item(179), parameter(9, 1.0)},
      {"Add Virtual Projector", oxel::show::clip_kind_virtual_projector, "Virtual Projector Properties",
       {{137, "No source"}, {202, "Scaling Normal"}, {3089, "Enable Shadows"}, {3090, "Normal Shading"},
        {3075, "Select Virtual Projector"}},
       "\"Enable Shadows\" clicked", click_item(3089),
       [](const oxel::show::layer_container& clip) { return clip.state.vrs; }},
      {"Add Input Device", oxel::show::clip_kind_input_device, "Input Device Properties",
       {{158, "Set Original Size"}, {209, "Select source device"}},
       "\"Set Original Size\" clicked without a device: the clip keeps its size", click_item(158),
       [&](const oxel::show::layer_container& clip) {
         return parameter(2, 1.0)(clip) && parameter(3, 1.0)(clip) &&
                process_->output().find("invalid original resolution") != std::string::npos;
       }},
      {"Add Cue", oxel::show::clip_kind_cue, "Cue Properties", {{280, ""}, {281, ""}, {226, "Select source cue"}},
       "\"open\" searched in the cues and \"Cue 4 : opening\" picked",
       search_and_pick(281, "open", 226, "Cue 4 : opening"),
       [](const oxel::show::layer_container& clip) { return clip.state.ci == 4; }},
      {"Add Proxy", oxel::show::clip_kind_proxy, "Proxy Properties",
       {{50643040, "No source"}, {50643041, "draw only in composer"}}, "\"draw only in composer\" clicked",
       click_item(50643041), [](const oxel::show::layer_container& clip) { return clip.state.pd; }},
      {"Add Composer", oxel::show::clip_kind_composer, "Composer Properties",
       {{50643100, "Add Source"}, {50643052, "Use Source Alpha"}, {50643053, "Use Custom Resolution"},
        {50643054, "width"}, {50643055, "height"}},
       "\"Add Source\" clicked", click_item(50643100),
       [](const oxel::show::layer_container& clip) {
         return clip.composer_.source_ids.size() == 1 && clip.composer_.source_ids.front().id == -1;
       }},
      {"Add Composition", oxel::show::clip_kind_composition, "Composition Properties",
       {{50643067, ""}, {50643086, "In"}, {50643068, "In point"}, {50643087, "Out"},
        {50643069, "Out point"}, {50643071, "once"}, {50643070, "loop"}, {50643072, "ping"}, {50643085, "IT"},
        {50643074, "Internal Time"}, {50643077, "Custom Resolution"}, {50643078, "width"}, {50643079, "height"},
        {50643075, "Free Run"}, {50643076, "play speed"}},
       "\"Custom Resolution\" clicked", click_item(50643077),
       [](const oxel::show::layer_container& clip) { return clip.state.comst.custom; }},
      {"Add Shadow Session", oxel::show::clip_kind_shadow_session, "Shadow Properties",
       {{290, ""}, {291, "Select Shadow"}}, "\"rehe\" searched in the sessions and \"rehearsal\" picked",
       search_and_pick(290, "rehe", 291, "rehearsal"),
       [](const oxel::show::layer_container& clip) { return clip.state.sss.s_id == 7; }},
  };
  // The item each page alone shows: its last.
  std::vector<int> own_items;
  for (const kind_case& c : cases) own_items.push_back(c.items.empty() ? 0 : c.items.back().offset);

  for (std::size_t k = 0; k < cases.size(); ++k) {
    const kind_case& c = cases[k];
    SCOPED_TRACE(c.entry);
    // The layer's row, and right of its last clip an empty place.
    tree = item_tree::read(tree_file());
    const shown_item* anchor = tree.find_label("anchor");
    ASSERT_NE(anchor, nullptr);
    const shown_item* row = tree.parent_of(*anchor);
    ASSERT_NE(row, nullptr);
    int last_right = anchor->area.right();
    std::size_t blocks = 0;
    for (std::size_t i = 0; i < tree.items().size(); ++i)
      if (tree.items()[i].parent == anchor->parent) {
        ++blocks;
        last_right = std::max(last_right, tree.items()[i].area.right());
      }
    const int x = last_right + 12;
    const int y = row->area.centre_y();
    ASSERT_LT(x + 12, row->area.right()) << "no room left on the row";
    // The menu at the pointer, its entry, then the new clip selected.
    bool added = false;
    for (int attempt = 0; attempt < 3 && !added; ++attempt) {
      click(window, x, y, 3);
      const std::string entry = c.entry;
      const item_tree menu = wait_for_tree([&](const item_tree& t) { return t.find_label(entry) != nullptr; });
      const shown_item* pick = menu.find_label(entry);
      if (pick == nullptr) continue;
      click(window, pick->area.centre_x(), pick->area.centre_y());
      const item_tree after = wait_for_tree([&](const item_tree& t) {
        std::size_t now = 0;
        const shown_item* a = t.find_label("anchor");
        for (const shown_item& it : t.items()) now += a != nullptr && it.parent == a->parent ? 1 : 0;
        return now > blocks;
      });
      const shown_item* a = after.find_label("anchor");
      std::size_t now = 0;
      for (const shown_item& it : after.items()) now += a != nullptr && it.parent == a->parent ? 1 : 0;
      added = now > blocks;
    }
    ASSERT_TRUE(added) << "the menu's entry adds a clip on the row";
    // The page with its items, and none of the other kinds' pages.
    const std::string title = c.title;
    const auto page_shown = [&](const item_tree& t) {
      const shown_item* area = page_area(t);
      if (area == nullptr || area->label != title) return false;
      for (const page_item& want : c.items)
        if (t.find(show_base + want.offset, want.label, t.index_of(area)) == nullptr) return false;
      return true;
    };
    tree = wait_for_tree(page_shown);
    shoot("page_" + std::to_string(k));
    const shown_item* area = page_area(tree);
    ASSERT_NE(area, nullptr) << "the Clip Editor shows its page area";
    EXPECT_EQ(area->label, title) << "the page area's title";
    for (const page_item& want : c.items)
      EXPECT_NE(tree.find(show_base + want.offset, want.label, tree.index_of(area)), nullptr)
          << "the page shows item " << want.offset << " \"" << want.label << "\"";
    for (std::size_t other = 0; other < cases.size(); ++other) {
      const bool shared = std::any_of(c.items.begin(), c.items.end(),
                                      [&](const page_item& p) { return p.offset == own_items[other]; });
      if (other != k && own_items[other] != 0 && !shared) {
        EXPECT_EQ(tree.find(show_base + own_items[other]), nullptr)
            << "the page of " << cases[other].entry << " is not shown";
      }
    }
    // The edit, then the saved project: the new clip (of the kind, the last
    // added) keeps it.
    ASSERT_TRUE(c.make_edit(tree)) << c.edit;
    bool kept = false;
    for (int attempt = 0; attempt < 10 && !kept; ++attempt) {
      process_->collect(500);
      kept = saved_selected_clip(save(window), c.kind, c.kept);
    }
    EXPECT_TRUE(kept) << "the saved clip keeps the edit: " << c.edit;
  }
  shoot("end");
  finish(window);
}

// A project of two layers: a linear gradient from orange to blue, drawn
// invisibly (alpha 0), and over it the selected FX Stack clip "stacked" that
// takes the gradient's layer as its source, rescales it to 16 x 9 blocks and
// shades them with the toon shader.
void write_stacked_project(const std::string& project) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& shown) {
    oxel::show::sub_sequence* root = shown.sub_sequences.front();
    oxel::show::layer* source = root->add_layer(false);
    ASSERT_NE(source, nullptr);
    source->alpha = 0.0;
    auto drawn = source->create_container(source->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    drawn->duration = oxel::timing::time(0);
    drawn->name = "gradient";
    auto* gradient_stack = dynamic_cast<oxel::media::fx::stack_fx*>(drawn->state.fxs.get());
    ASSERT_NE(gradient_stack, nullptr);
    const auto* gradient = gradient_stack->add_fx("linear_gradient");
    ASSERT_NE(gradient, nullptr);
    const std::int64_t gradient_id = static_cast<std::int64_t>(gradient->id);
    drawn->add_stack_fx_keyframes();
    const std::array<double, 8> colours{0.9, 0.5, 0.1, 1.0, 0.1, 0.3, 0.9, 1.0};
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const std::int64_t id = gradient_id + 5 + static_cast<std::int64_t>(k);
      ASSERT_EQ(drawn->default_keyframes.count(id), 1u);
      drawn->default_keyframes[id].default_keyframe.d_value = colours[k];
    }
    oxel::show::layer* row = root->add_layer(false);
    ASSERT_NE(row, nullptr);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = "stacked";
    clip->selected = true;
    clip->state.fs1 = source->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    const auto* rescale = stack->add_fx("rescale");
    ASSERT_NE(rescale, nullptr);
    const std::int64_t rescale_id = static_cast<std::int64_t>(rescale->id);
    ASSERT_NE(stack->add_fx("toon shader"), nullptr);
    clip->add_stack_fx_keyframes();
    for (const auto& [parameter, value] : {std::pair<std::int64_t, double>{3, 16.0}, {4, 9.0}}) {
      ASSERT_EQ(clip->default_keyframes.count(rescale_id + parameter), 1u);
      clip->default_keyframes[rescale_id + parameter].default_keyframe.d_value = value;
    }
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

// The part of the output the windows leave uncovered: the screen right of
// the Clip Editor, every fourth pixel of every fourth row.
std::vector<std::uint8_t> output_samples(oxel::test::x_window_client& x) {
  const rectangle seen{1364, 40, 540, 1000};
  const std::vector<std::uint8_t> rgb = x.capture(seen.x, seen.y, seen.width, seen.height);
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < seen.height; y += 4)
    for (int x_at = 0; x_at < seen.width; x_at += 4) {
      const std::size_t i = (static_cast<std::size_t>(y) * seen.width + x_at) * 3;
      if (i + 2 < rgb.size()) samples.insert(samples.end(), rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i) + 3);
    }
  return samples;
}

// The largest difference of one colour level between two pictures; 256 when
// they differ in size.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// " Build Fx Graph " on the FX Stack page, answered "Yes": the stack becomes
// a graph that the FX Graph window (Alt+X) lists, the clip an FX Graph clip
// playing it (its page shows), and the output shows the same picture as the
// stack drew; the saved project keeps the clip's new kind and its graph.
TEST_F(clip_pages_program, build_fx_graph_turns_the_stack_into_a_listed_graph_that_draws_the_same_picture) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stacked_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  constexpr int build_button = show_base + 25006;
  // The clip picked on the timeline (Alt+T) shows its page.
  x_.send_chord(window, {"Alt_L"}, "t");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find_label("stacked") != nullptr; });
  for (int attempt = 0; attempt < 3 && tree.find(build_button) == nullptr; ++attempt) {
    const shown_item* block = tree.find_label("stacked");
    ASSERT_NE(block, nullptr) << "the timeline shows the clip";
    click(window, block->area.centre_x(), block->area.centre_y());
    tree = wait_for_tree([](const item_tree& t) { return t.find(build_button) != nullptr; });
  }
  ASSERT_NE(tree.find(build_button, " Build Fx Graph "), nullptr) << "the FX Stack page shows its button";
  // The stack's picture, once two looks agree: steps of the gradient. The
  // looks lie at least two shown frames apart: on a starved machine one
  // frame can last longer than the pause, and two looks within it would
  // agree on a picture the next frames still change.
  const auto steady_output = [&] {
    std::vector<std::uint8_t> seen = output_samples(x_);
    for (int look = 0; look < 40; ++look) {
      process_->collect(250);
      oxel::test::wait_for_input_taken(*process_);
      std::vector<std::uint8_t> again = output_samples(x_);
      if (again == seen && *std::max_element(seen.begin(), seen.end()) > 40) break;
      seen = std::move(again);
    }
    return seen;
  };
  const std::vector<std::uint8_t> stacked = steady_output();
  shoot("stacked");
  ASSERT_FALSE(stacked.empty());
  const auto [darkest, brightest] = std::minmax_element(stacked.begin(), stacked.end());
  ASSERT_GT(*brightest - *darkest, 60) << "the stack draws a picture of more than one colour";

  // The button asks first; "Yes" converts.
  bool asked = false;
  for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
    const shown_item* button = tree.find(build_button);
    ASSERT_NE(button, nullptr);
    click(window, button->area.centre_x(), button->area.centre_y());
    tree = wait_for_tree([](const item_tree& t) { return t.find_label("Yes") != nullptr; });
    asked = tree.find_label("Yes") != nullptr;
  }
  ASSERT_TRUE(asked) << "the button asks whether to convert the clip";
  const shown_item* yes = tree.find_label("Yes");
  click(window, yes->area.centre_x(), yes->area.centre_y());
  tree = wait_for_tree([](const item_tree& t) {
    const shown_item* area = page_area(t);
    return area != nullptr && area->label == "FX Graph Properties";
  });
  const shown_item* area = page_area(tree);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->label, "FX Graph Properties") << "the clip is an FX Graph clip";
  // The graph's picture: the stack's, to a level or two.
  std::vector<std::uint8_t> graphed = output_samples(x_);
  for (int look = 0; look < 60 && largest_difference(stacked, graphed) > 2; ++look) {
    process_->collect(250);
    graphed = output_samples(x_);
  }
  shoot("graphed");
  EXPECT_LE(largest_difference(stacked, graphed), 2) << "the graph draws the stack's picture";

  // The FX Graph window lists the new graph.
  x_.send_chord(window, {"Alt_L"}, "x");
  constexpr int graph_list = show_base + 50763209;
  const auto lists_graph = [](const item_tree& t) {
    const shown_item* rows = t.find(graph_list);
    if (rows == nullptr) return false;
    for (const shown_item& it : t.items())
      if (t.inside(t.index_of(&it), t.index_of(rows)) && it.label.rfind("stacked - ", 0) == 0) return true;
    return false;
  };
  tree = wait_for_tree(lists_graph);
  shoot("listed");
  EXPECT_TRUE(lists_graph(tree)) << "the FX Graph window lists the graph made of the stack";
  // The saved clip plays the graph.
  bool kept = false;
  for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
    const std::string text = save(window);
    kept = saved_selected_clip(text, oxel::show::clip_kind_fx_graph, [](const oxel::show::layer_container& clip) {
      return clip.state.fxts.fxtid >= 0;
    }) && text.find("stacked - ") != std::string::npos;
  }
  EXPECT_TRUE(kept) << "the saved project holds the FX Graph clip and its graph";
  finish(window);
}

// A project of one layer playing the selected FX Stack clip `name`, whose
// stack holds the one effect `effect`.
void write_one_effect_project(const std::string& project, const std::string& name, const std::string& effect) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [&](oxel::varelo_model&, oxel::show::sequence& shown) {
    oxel::show::layer* row = shown.sub_sequences.front()->add_layer(false);
    ASSERT_NE(row, nullptr);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = name;
    clip->selected = true;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->add_fx(effect), nullptr);
    clip->add_stack_fx_keyframes();
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}


// The keystone's own panel on the FX Stack page lies inside the Clip Editor's
// page area, its corners placed like the corners of the picture, and answers
// the pointer: a drag to the right and up over its "corner 3" moves that
// corner there, and the saved clip's keystone holds it and bends the picture
// with it.
TEST_F(clip_pages_program, the_keystone_panel_fits_the_page_area_and_a_drag_over_its_corner_moves_the_corner) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_one_effect_project(project(), "mapped", "keystone");
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  constexpr int parameters_box = show_base + 25004;
  constexpr int corner_3 = show_base + 531000 + 5;
  const auto shown = [](const item_tree& t) {
    const shown_item* box = t.find(parameters_box, "keystone");
    return box != nullptr && t.find(corner_3, "", t.index_of(box)) != nullptr;
  };
  x_.send_chord(window, {"Alt_L"}, "t");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find_label("mapped") != nullptr; });
  for (int attempt = 0; attempt < 3 && !shown(tree); ++attempt) {
    const shown_item* block = tree.find_label("mapped");
    ASSERT_NE(block, nullptr) << "the timeline shows the clip";
    click(window, block->area.centre_x(), block->area.centre_y());
    tree = wait_for_tree(shown);
  }
  ASSERT_TRUE(shown(tree)) << "the FX Stack page shows the keystone's panel with \"corner 3\"";
  const shown_item* area = page_area(tree);
  ASSERT_NE(area, nullptr);
  const int box = tree.index_of(tree.find(parameters_box, "keystone"));
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (tree.inside(static_cast<int>(i), box)) {
      EXPECT_TRUE(area->client.holds(it.area))
          << "\"" << it.label << "\" (" << it.id << ") at " << it.area.x << "," << it.area.y << " " << it.area.width
          << "x" << it.area.height << " lies inside the page area, which ends at x " << area->client.right()
          << " and y " << area->client.bottom();
    }
  }
  EXPECT_EQ(oxel::test::items_outside_their_parents(tree, box), std::vector<std::string>{});
  // Corner 2 (left, up) above corner 1 (left, down), corner 3 (right, up)
  // beside corner 2 and above corner 4 (right, down).
  const auto at = [&](int offset) { return tree.find(show_base + 531000 + offset, "", box); };
  const shown_item* left_up = at(3);
  const shown_item* left_down = at(9);
  const shown_item* right_up = at(5);
  const shown_item* right_down = at(7);
  ASSERT_TRUE(left_up != nullptr && left_down != nullptr && right_up != nullptr && right_down != nullptr);
  EXPECT_LE(left_up->area.bottom(), left_down->area.y);
  EXPECT_LE(left_up->area.right(), right_up->area.x);
  EXPECT_EQ(left_up->area.y, right_up->area.y);
  EXPECT_LE(right_up->area.bottom(), right_down->area.y);
  EXPECT_LE(left_down->area.right(), right_down->area.x);
  const shown_item* corner = tree.find(corner_3, "", box);
  const int x = corner->area.centre_x();
  const int y = corner->area.centre_y();
  x_.send_pointer(window, x, y, 1, 1);
  x_.send_pointer(window, x, y, 1, 0);
  for (int step = 1; step <= 4; ++step) x_.send_pointer(window, x + 10 * step, y - 5 * step, 1, 1);
  x_.send_pointer(window, x + 40, y - 20, 1, 2);
  shoot("keystone");
  bool moved = false;
  for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
    process_->collect(500);
    moved = saved_selected_clip(save(window), oxel::show::clip_kind_fx_stack, [](const oxel::show::layer_container& clip) {
      const auto* stack = dynamic_cast<const oxel::media::fx::stack_fx*>(clip.state.fxs.get());
      const auto* keystone = stack == nullptr || stack->entries.empty()
                                 ? nullptr
                                 : dynamic_cast<const oxel::media::fx::keystone_fx*>(stack->entries.front().fx.get());
      if (keystone == nullptr || keystone->pos_right_up.x() <= 100.0 || keystone->pos_right_up.y() <= 100.0)
        return false;
      // The picture's top right corner now lands up and to the right of the
      // output's, where the corner was dragged; the other corners stay.
      const oxel::math::matrix<3, 3, double> bend = keystone->calibration.get_homography();
      const auto lands = [&](double x, double y) {
        return oxel::calibration::calibration_2d_interface::apply(bend, {x, y});
      };
      const auto top_right = lands(1.0, 1.0);
      const auto bottom_left = lands(0.0, 0.0);
      return top_right.x() > 1.0 && top_right.y() > 1.0 && std::abs(bottom_left.x()) < 1e-6 &&
             std::abs(bottom_left.y()) < 1e-6;
    });
  }
  EXPECT_TRUE(moved) << "the saved keystone's corner 3 moved right and up, and its homography with it";
  finish(window);
}


// The quad transfer's panel on the FX Stack page lies inside the Clip
// Editor's page area, its list of quads in view; "add quad" clicked there
// adds a quad the list then shows, and the saved clip holds it.
TEST_F(clip_pages_program, the_quad_transfer_panel_fits_the_page_area_and_its_add_quad_button_adds_a_row) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_one_effect_project(project(), "cut", "quad_transfer");
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  constexpr int parameters_box = show_base + 25004;
  constexpr int add_quad = show_base + 531000 + 4;
  constexpr int quads = show_base + 531000 + 24;
  const auto shown = [](const item_tree& t) {
    const shown_item* box = t.find(parameters_box, "quad_transfer");
    return box != nullptr && t.find(add_quad, "", t.index_of(box)) != nullptr;
  };
  x_.send_chord(window, {"Alt_L"}, "t");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find_label("cut") != nullptr; });
  for (int attempt = 0; attempt < 3 && !shown(tree); ++attempt) {
    const shown_item* block = tree.find_label("cut");
    ASSERT_NE(block, nullptr) << "the timeline shows the clip";
    click(window, block->area.centre_x(), block->area.centre_y());
    tree = wait_for_tree(shown);
  }
  ASSERT_TRUE(shown(tree)) << "the FX Stack page shows the quad transfer's panel";
  shoot("quad_transfer");
  const shown_item* area = page_area(tree);
  const shown_item* box = tree.find(parameters_box, "quad_transfer");
  ASSERT_NE(area, nullptr);
  EXPECT_LE(box->area.right(), area->area.right()) << "the panel ends inside the page area (" << box->area.width
                                                   << " px wide from x " << box->area.x << ")";
  const shown_item* list = tree.find(quads);
  ASSERT_NE(list, nullptr);
  const shown_item* first = tree.find_label("Q 1", tree.index_of(list));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(area->client.holds(first->area)) << "the first quad's row is in view";
  const shown_item* add = tree.find(add_quad);
  ASSERT_TRUE(area->client.holds(add->area)) << "\"add quad\" is in view";

  bool added = false;
  for (int attempt = 0; attempt < 3 && !added; ++attempt) {
    add = tree.find(add_quad);
    ASSERT_NE(add, nullptr);
    click(window, add->area.centre_x(), add->area.centre_y());
    tree = wait_for_tree([](const item_tree& t) {
      const shown_item* rows = t.find(quads);
      return rows != nullptr && t.find_label("Q 2", t.index_of(rows)) != nullptr;
    });
    const shown_item* rows = tree.find(quads);
    added = rows != nullptr && tree.find_label("Q 2", tree.index_of(rows)) != nullptr;
  }
  ASSERT_TRUE(added) << "the list shows the added quad";
  const shown_item* second = tree.find_label("Q 2", tree.index_of(tree.find(quads)));
  EXPECT_TRUE(page_area(tree)->client.holds(second->area)) << "the added quad's row is in view";
  bool kept = false;
  for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
    process_->collect(500);
    kept = saved_selected_clip(save(window), oxel::show::clip_kind_fx_stack, [](const oxel::show::layer_container& clip) {
      const auto* stack = dynamic_cast<const oxel::media::fx::stack_fx*>(clip.state.fxs.get());
      const auto* cut = stack == nullptr || stack->entries.empty()
                            ? nullptr
                            : dynamic_cast<const oxel::media::fx::quad_transfer_fx*>(stack->entries.front().fx.get());
      return cut != nullptr && cut->quads.size() == 2;
    });
  }
  EXPECT_TRUE(kept) << "the saved quad transfer holds two quads";
  finish(window);
}

// A project of one layer playing the selected FX Stack clip "graded": a
// gradient from dark to light grey, under a colour correction whose curves
// are straight.
void write_graded_project(const std::string& project) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& shown) {
    oxel::show::layer* row = shown.sub_sequences.front()->add_layer(false);
    ASSERT_NE(row, nullptr);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = "graded";
    clip->selected = true;
    ASSERT_NE(clip->state.ccs, nullptr);
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    const auto* gradient = stack->add_fx("linear_gradient");
    ASSERT_NE(gradient, nullptr);
    const std::int64_t gradient_id = static_cast<std::int64_t>(gradient->id);
    clip->add_stack_fx_keyframes();
    const std::array<double, 8> colours{0.15, 0.15, 0.15, 1.0, 0.85, 0.85, 0.85, 1.0};
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const std::int64_t id = gradient_id + 5 + static_cast<std::int64_t>(k);
      ASSERT_EQ(clip->default_keyframes.count(id), 1u);
      clip->default_keyframes[id].default_keyframe.d_value = colours[k];
    }
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

// The selected clip's master curve in a saved project; empty when there is none.
oxel::color_curves::curve saved_master_curve(const std::string& text) {
  oxel::color_curves::curve master;
  saved_selected_clip(text, oxel::show::clip_kind_fx_stack, [&](const oxel::show::layer_container& clip) {
    if (clip.state.ccs) master = clip.state.ccs->curves.curves[oxel::color_curves::master];
    return true;
  });
  return master;
}

// The output where no window covers it: the screen below the Timeline
// window, above the status bar, every fourth pixel of every fourth row.
std::vector<std::uint8_t> output_below_timeline(oxel::test::x_window_client& x) {
  const rectangle seen{0, 890, screen_width, 160};
  const std::vector<std::uint8_t> rgb = x.capture(seen.x, seen.y, seen.width, seen.height);
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < seen.height; y += 4)
    for (int x_at = 0; x_at < seen.width; x_at += 4) {
      const std::size_t i = (static_cast<std::size_t>(y) * seen.width + x_at) * 3;
      if (i + 2 < rgb.size()) samples.insert(samples.end(), rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i) + 3);
    }
  return samples;
}

// The Clip Editor's "Curves" box, opened and scrolled into view: a drag up
// from the middle of its plot bends the master curve there, the output
// brightens, the saved clip's correction holds the raised point, and one
// Ctrl+Z takes the whole drag back.
TEST_F(clip_pages_program, a_drag_in_the_curves_box_bends_the_clips_master_curve_and_brightens_the_output) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  write_graded_project(project());
  if (HasFatalFailure()) return;
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  constexpr int curves_box = show_base + 254;
  constexpr int curves_editor = show_base + 255;
  x_.send_chord(window, {"Alt_L"}, "t");
  item_tree tree = wait_for_tree([](const item_tree& t) { return t.find_label("graded") != nullptr; });
  for (int attempt = 0; attempt < 3 && tree.find(curves_box) == nullptr; ++attempt) {
    const shown_item* block = tree.find_label("graded");
    ASSERT_NE(block, nullptr) << "the timeline shows the clip";
    click(window, block->area.centre_x(), block->area.centre_y());
    tree = wait_for_tree([](const item_tree& t) { return t.find(curves_box) != nullptr; });
  }
  close_logs(window);
  // The shared page scrolls (wheel) until the box's title bar, then the
  // whole plot once the box is open, lies in the page's view.
  const auto in_view = [](const item_tree& t, int id, int height) {
    const shown_item* page = t.find_label("Shared Clip Properties");
    const shown_item* it = t.find(id);
    if (page == nullptr || it == nullptr) return false;
    rectangle top = it->area;
    top.height = std::min(top.height, height);
    return page->client.holds(top);
  };
  const auto scroll_to = [&](int id, int height) {
    for (int turn = 0; turn < 40; ++turn) {
      tree = item_tree::read(tree_file());
      if (in_view(tree, id, height)) return true;
      const shown_item* page = tree.find_label("Shared Clip Properties");
      if (page == nullptr) return false;
      const shown_item* it = tree.find(id);
      const int wheel = it != nullptr && it->area.y < page->client.y ? 4 : 5;
      const std::optional<int> was = it != nullptr ? std::optional<int>(it->area.y) : std::nullopt;
      // Over the page's own margin: the open plot takes the wheel to zoom.
      const int wheel_x = page->client.x + 2;
      x_.send_pointer(window, wheel_x, page->client.centre_y(), wheel, 0);
      x_.send_pointer(window, wheel_x, page->client.centre_y(), wheel, 2);
      // One notch at a time: the next is chosen from where this one left
      // the item (a busy program takes queued notches together and overshoots).
      tree = wait_for_tree(
          [&](const item_tree& t) {
            const shown_item* now = t.find(id);
            return (now != nullptr ? std::optional<int>(now->area.y) : std::nullopt) != was;
          },
          8);
    }
    return false;
  };
  ASSERT_TRUE(scroll_to(curves_box, 16)) << "the Curves box's title comes into view";
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    const shown_item* bar = tree.find(curves_box);
    ASSERT_NE(bar, nullptr);
    x_.send_double_click(window, bar->area.x + 30, bar->area.y + 8);
    tree = wait_for_tree([&](const item_tree& t) {
      const shown_item* box = t.find(curves_box);
      return box != nullptr && box->area.height > 200;
    });
    const shown_item* box = tree.find(curves_box);
    opened = box != nullptr && box->area.height > 200;
  }
  ASSERT_TRUE(opened) << "a double click on its title opens the Curves box";
  ASSERT_TRUE(scroll_to(curves_editor, 100000)) << "the plot comes into view";
  const shown_item* plot = tree.find(curves_editor);
  ASSERT_NE(plot, nullptr);
  ASSERT_GT(plot->area.width, 100);
  shoot("curves_open");

  std::vector<std::uint8_t> before = output_below_timeline(x_);
  for (int look = 0; look < 40; ++look) {
    process_->collect(250);
    std::vector<std::uint8_t> again = output_below_timeline(x_);
    if (again == before && *std::max_element(before.begin(), before.end()) > 100) break;
    before = std::move(again);
  }
  ASSERT_FALSE(before.empty());
  ASSERT_GT(*std::max_element(before.begin(), before.end()), 100) << "the clip draws its gradient";
  ASSERT_GT(std::count_if(before.begin(), before.end(), [](std::uint8_t v) { return v > 90 && v < 165; }), 100)
      << "the gradient shows mid-tones";

  // Press on the straight master curve at its middle, drag a quarter of the plot up.
  const int x = plot->area.x + plot->area.width / 2;
  const int y = plot->area.y + plot->area.height / 2;
  const int rise = plot->area.height / 4;
  x_.send_pointer(window, x, y, 1, 1);
  x_.send_pointer(window, x, y, 1, 0);
  for (int step = 1; step <= 4; ++step) x_.send_pointer(window, x, y - rise * step / 4, 1, 1);
  x_.send_pointer(window, x, y - rise, 1, 2);
  shoot("curves_dragged");

  // The saved clip's master curve: the ends and the raised middle point.
  oxel::color_curves::curve master;
  const auto raised = [](const oxel::color_curves::curve& c) {
    return c.size() == 3 && std::abs(c[1].x() - 0.5) < 0.03 && std::abs(c[1].y() - 0.75) < 0.03 &&
           c.front() == oxel::color_curves::point(0, 0) && c.back() == oxel::color_curves::point(1, 1);
  };
  std::string text;
  for (int attempt = 0; attempt < 5 && !raised(master); ++attempt) {
    process_->collect(500);
    text = save(window);
    master = saved_master_curve(text);
  }
  ASSERT_EQ(master.size(), 3u) << "the saved master curve holds the added point";
  EXPECT_NEAR(master[1].x(), 0.5, 0.03);
  EXPECT_NEAR(master[1].y(), 0.75, 0.03) << "raised by a quarter of the plot";
  EXPECT_NE(text.find("<cv> 3 0 0 "), std::string::npos) << "the correction's text lists the three points";

  // The output's mid-tones brighten (0.5 goes to 0.75), its black and white stay.
  const auto mid_tone_lift = [&](const std::vector<std::uint8_t>& now) {
    double lift = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i)
      if (before[i] > 90 && before[i] < 165) {
        lift += now[i] - before[i];
        ++count;
      }
    return count > 0 ? lift / count : 0.0;
  };
  std::vector<std::uint8_t> after = output_below_timeline(x_);
  for (int look = 0; look < 40 && mid_tone_lift(after) < 40.0; ++look) {
    process_->collect(250);
    after = output_below_timeline(x_);
  }
  shoot("curves_output");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_GT(mid_tone_lift(after), 40.0) << "the bent curve brightens the clip's mid-tones";
  int ends_moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i)
    if ((before[i] < 8 || before[i] > 247) && std::abs(after[i] - before[i]) > 8) ++ends_moved;
  EXPECT_EQ(ends_moved, 0) << "black and white stay where the curve's ends are";

  // One undo step for the press and the whole drag.
  x_.send_chord(window, {"Control_L"}, "z");
  const auto straight = [](const oxel::color_curves::curve& c) {
    return c == oxel::color_curves::curve{oxel::color_curves::point(0, 0), oxel::color_curves::point(1, 1)};
  };
  for (int attempt = 0; attempt < 5 && !straight(master); ++attempt) {
    process_->collect(500);
    master = saved_master_curve(save(window));
  }
  EXPECT_TRUE(straight(master)) << "Ctrl+Z once gives the straight curve back";

  // The box's corner dragged down makes the box and its plot taller alike.
  ASSERT_TRUE(scroll_to(curves_box, 100000)) << "the whole box comes into view";
  const shown_item* box = tree.find(curves_box);
  plot = tree.find(curves_editor);
  ASSERT_TRUE(box != nullptr && plot != nullptr);
  const int plot_height = plot->area.height;
  const int gap = box->area.height - plot->area.height;
  const int corner_x = box->area.right() - 4;
  const int corner_y = box->area.bottom() - 4;
  x_.send_pointer(window, corner_x, corner_y, 1, 1);
  x_.send_pointer(window, corner_x, corner_y, 1, 0);
  for (int step = 1; step <= 4; ++step) x_.send_pointer(window, corner_x, corner_y + 10 * step, 1, 1);
  x_.send_pointer(window, corner_x, corner_y + 40, 1, 2);
  tree = wait_for_tree([&](const item_tree& t) {
    const shown_item* grown = t.find(curves_editor);
    return grown != nullptr && grown->area.height >= plot_height + 40;
  });
  box = tree.find(curves_box);
  plot = tree.find(curves_editor);
  ASSERT_TRUE(box != nullptr && plot != nullptr);
  EXPECT_EQ(plot->area.height, plot_height + 40) << "the plot grows with the box";
  EXPECT_EQ(box->area.height - plot->area.height, gap);

  // "Red" chosen: the next drag bends the red curve alone.
  constexpr int curve_choice = show_base + 256;
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    const shown_item* choice = tree.find(curve_choice);
    ASSERT_NE(choice, nullptr);
    click(window, choice->area.centre_x(), choice->area.centre_y());
    const item_tree open = wait_for_tree([&](const item_tree& t) {
      for (const shown_item& it : t.items())
        if (it.label == "Red" && it.id != curve_choice) return true;
      return false;
    });
    const shown_item* red = nullptr;
    for (const shown_item& it : open.items())
      if (it.label == "Red" && it.id != curve_choice) red = &it;
    if (red == nullptr) continue;
    click(window, red->area.centre_x(), red->area.centre_y());
    tree = wait_for_tree([&](const item_tree& t) { return t.find(curve_choice, "Red") != nullptr; });
    chosen = tree.find(curve_choice, "Red") != nullptr;
  }
  ASSERT_TRUE(chosen) << "the curve choice shows \"Red\"";
  plot = tree.find(curves_editor);
  ASSERT_NE(plot, nullptr);
  const int red_x = plot->area.x + plot->area.width / 2;
  const int red_y = plot->area.y + plot->area.height / 2;
  x_.send_pointer(window, red_x, red_y, 1, 1);
  x_.send_pointer(window, red_x, red_y, 1, 0);
  for (int step = 1; step <= 4; ++step) x_.send_pointer(window, red_x, red_y - plot->area.height * step / 16, 1, 1);
  x_.send_pointer(window, red_x, red_y - plot->area.height / 4, 1, 2);
  std::array<oxel::color_curves::curve, oxel::color_curves::count> saved{};
  for (int attempt = 0; attempt < 5 && saved[oxel::color_curves::red].size() != 3; ++attempt) {
    process_->collect(500);
    const std::string now = save(window);
    saved_selected_clip(now, oxel::show::clip_kind_fx_stack, [&](const oxel::show::layer_container& clip) {
      if (clip.state.ccs) saved = clip.state.ccs->curves.curves;
      return true;
    });
  }
  ASSERT_EQ(saved[oxel::color_curves::red].size(), 3u) << "the red curve holds the added point";
  EXPECT_NEAR(saved[oxel::color_curves::red][1].y(), 0.75, 0.03);
  for (const int other : {oxel::color_curves::green, oxel::color_curves::blue, oxel::color_curves::master})
    EXPECT_TRUE(straight(saved[static_cast<std::size_t>(other)])) << "curve " << other << " stays straight";
  finish(window);
}

}  // namespace clip_pages_support
