// The Clip Editor's Proxy and Virtual Projector pages: the source layers
// they offer, the Proxy's edits with their undo steps, and the projector's
// camera list, which follows the scene and the page area.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/clip_page_test.h"

namespace oxel::show {
namespace {

constexpr int proxy_source = 50643040;
constexpr int draw_only = 50643041;

// The page fixture with the list rows' texts.
class proxy_projector_pages : public test_support::clip_page_test {
 public:
  static std::vector<std::string> rows(const oglui::list* l) {
    std::vector<std::string> out;
    for (int i = 0; l != nullptr && i < l->get_row_count(); ++i) out.push_back(l->get_list_item(i)->get_label());
    return out;
  }
};

// Both pages offer the same layers: on the root those between the header
// row and the clip's; on a screen the root's first, prefixed with its name,
// then the linked first row when the screen is linked, then its own.
TEST_F(proxy_projector_pages, both_pages_offer_the_layers_below_the_clip_after_no_source) {
  const auto entry = [](const std::string& text, const layer* row) { return text + "=" + std::to_string(row->id); };
  const std::string none = "No source=-1";
  const std::vector<std::string> root_rows = {entry("(Root) row 1", root->layers[1]),
                                              entry("(Root) row 2", root->layers[2]),
                                              entry("(Root) row 3", root->layers[3])};
  struct source_case {
    const char* name;
    sub_sequence* part;
    int row;
    bool linked;
    std::vector<std::string> expected;
  };
  std::vector<std::string> on_screen = {none};
  on_screen.insert(on_screen.end(), root_rows.begin(), root_rows.end());
  on_screen.push_back(entry("screen row 1", screen->layers[1]));
  std::vector<std::string> linked = {none};
  linked.insert(linked.end(), root_rows.begin(), root_rows.end());
  linked.push_back(entry("", screen->layers[0]));
  linked.push_back(entry("screen row 1", screen->layers[1]));
  const std::vector<source_case> cases = {
      {"lowest root row", root, 1, false, {none}},
      {"third root row", root, 3, false, {none, entry("row 1", root->layers[1]), entry("row 2", root->layers[2])}},
      {"screen", screen, 2, false, on_screen},
      {"linked screen", screen, 2, true, linked},
  };
  for (const int kind : {clip_kind_proxy, clip_kind_virtual_projector}) {
    const int combo_offset = kind == clip_kind_proxy ? proxy_source : 137;
    for (const source_case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(kind));
      screen->linked_id = c.linked ? root->id : -1;
      screen->layers[0]->name.clear();
      auto clip = select_clip(c.part, c.row, kind);
      clip->state.fs1 = -1;
      refresh();
      auto* combo = find<oglui::combo>(kind, combo_offset, oglui::type_combo);
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->get_dropdown_max_height(), 300);
      EXPECT_EQ(entries(combo), c.expected);
      EXPECT_EQ(combo->get_selected_id(), -1);
    }
  }
  screen->linked_id = -1;

  // A renamed layer keeps its text until the candidates' ids change; a
  // source that is no candidate shows nothing and stays in the clip.
  for (const int kind : {clip_kind_proxy, clip_kind_virtual_projector}) {
    SCOPED_TRACE(kind);
    const int combo_offset = kind == clip_kind_proxy ? proxy_source : 137;
    root->layers[1]->name = "row 1";
    auto clip = select_clip(root, 3, kind);
    clip->state.fs1 = root->layers[2]->id;
    refresh();
    auto* combo = find<oglui::combo>(kind, combo_offset, oglui::type_combo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->get_selected_id(), root->layers[2]->id);
    root->layers[1]->name = "renamed";
    refresh();
    ASSERT_EQ(combo->get_item_count(), 3);
    EXPECT_EQ(combo->get_item(1)->name, "row 1");
    root->add_layer(false)->name = "row 4";
    auto higher = select_clip(root, 4, kind);
    higher->state.fs1 = root->layers[4]->id;  // its own layer: no candidate
    refresh();
    ASSERT_EQ(combo->get_item_count(), 4) << "the candidates changed";
    EXPECT_EQ(combo->get_item(1)->name, "renamed");
    EXPECT_EQ(combo->get_selected_index(), -1);
    EXPECT_EQ(higher->state.fs1, root->layers[4]->id) << "the page changes no clip";
    root->layers[4]->containers.clear();
    root->remove_layer(4);
  }
}

// The Proxy's source sets the clip's source and media name, "draw only in
// composer" its flag; each is one undo step, a replay records none.
TEST_F(proxy_projector_pages, the_proxy_source_and_draw_only_in_composer_are_undoable_edits) {
  auto clip = select_clip(root, 3, clip_kind_proxy);
  refresh();
  ASSERT_NE(editor().get_kind_page(clip_kind_proxy), nullptr);
  auto* toggle = find<oglui::toggle>(clip_kind_proxy, draw_only, oglui::type_toggle);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->get_label(), "draw only in composer");
  EXPECT_FALSE(toggle->get_value());

  oglui::event source = item_event(clip_kind_proxy, proxy_source, oglui::type_combo);
  ASSERT_FALSE(source.string_id.empty()) << "the refresh names the clip";
  source.i_value = root->layers[2]->id;
  source.s_value = "row 2";
  EXPECT_TRUE(editor().oglui_callback(source));
  EXPECT_EQ(clip->state.fs1, root->layers[2]->id);
  EXPECT_EQ(clip->state.mn2, "row 2");
  oglui::event pass = item_event(clip_kind_proxy, draw_only, oglui::type_toggle);
  pass.b_value = true;
  EXPECT_TRUE(editor().oglui_callback(pass));
  EXPECT_TRUE(clip->state.pd);
  EXPECT_EQ(undo_steps(), 2u);
  refresh();
  EXPECT_TRUE(toggle->get_value()) << "the toggle shows the clip's flag";
  EXPECT_EQ(find<oglui::combo>(clip_kind_proxy, proxy_source, oglui::type_combo)->get_selected_id(),
            root->layers[2]->id);

  oglui::event replayed = pass;
  replayed.b_value = false;
  replayed.network_event = true;
  EXPECT_TRUE(editor().oglui_callback(replayed));
  EXPECT_FALSE(clip->state.pd);
  EXPECT_EQ(undo_steps(), 2u) << "a replayed edit records nothing";

  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.undo();
  undo.undo();
  const auto back = root->layers[3]->containers.front();
  EXPECT_EQ(back->state.fs1, -1);
  EXPECT_FALSE(back->state.pd);
  EXPECT_EQ(back->state.mn2, "");
}

// The camera list holds the scene's virtual cameras: one added shows on the
// next refresh, a rename changes its row, the clip's camera is selected and
// a row event picks another; the list is 100 pixels shorter than the page
// area; the other items show the clip's values.
TEST_F(proxy_projector_pages, the_projector_list_follows_the_scenes_cameras_and_the_page_area) {
  auto clip = select_clip(root, 2, clip_kind_virtual_projector);
  clip->state.vrs = true;
  clip->state.vra = 0.25;
  clip->set_default_value(144, 2.0);
  scene.add_primitive("wall.obj", nullptr);
  sg::primitive* first = scene.add_primitive("Virtual Projector", nullptr);
  first->set_label("left");
  refresh();
  auto* cameras = find<oglui::list>(clip_kind_virtual_projector, 3075, oglui::type_list);
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(rows(cameras), (std::vector<std::string>{"left"}));
  EXPECT_EQ(cameras->get_selected_index(), -1) << "no camera chosen yet";
  EXPECT_EQ(cameras->get_height(), editor().get_page_area()->get_height() - 100);
  EXPECT_EQ(cameras->get_items_size().x(), 405);
  EXPECT_TRUE(find<oglui::toggle>(clip_kind_virtual_projector, 3089, oglui::type_toggle)->get_value());
  EXPECT_DOUBLE_EQ(find<oglui::slider>(clip_kind_virtual_projector, 3090, oglui::type_slider)->get_value(), 0.25);
  EXPECT_EQ(find<oglui::combo>(clip_kind_virtual_projector, 202, oglui::type_combo)->get_selected_id(), 2);

  sg::primitive* second = scene.add_primitive("Camera", nullptr);
  second->set_label("right");
  clip->state.vri = second->get_id();
  refresh();
  EXPECT_EQ(rows(cameras), (std::vector<std::string>{"left", "right"}));
  EXPECT_EQ(cameras->get_selected_index(), 1);
  const oglui::list_item* kept = cameras->get_list_item(0);
  first->set_label("stage left");
  refresh();
  EXPECT_EQ(rows(cameras), (std::vector<std::string>{"stage left", "right"}));
  EXPECT_EQ(cameras->get_list_item(0), kept) << "a rename keeps the row";

  // A row picked on the page chooses its camera.
  oglui::event pick = item_event(clip_kind_virtual_projector, 3075, oglui::type_list);
  pick.i_value = 0;
  EXPECT_TRUE(editor().oglui_callback(pick));
  EXPECT_EQ(clip->state.vri, first->get_id());
  refresh();
  EXPECT_EQ(cameras->get_selected_index(), 0);

  // The page area grows: the list follows.
  oglui::container* area = editor().get_page_area();
  area->set_size(area->get_width(), area->get_height() + 50);
  refresh();
  EXPECT_EQ(cameras->get_height(), area->get_height() - 100);
}

// "Scaling Low" renders a projector at the smaller of its source's and its
// layer's size in each dimension, "Scaling High" at the larger, "Scaling
// Normal" (and any other value) at the layer's; without a source always the layer's.
TEST(virtual_projector_scaling, the_render_size_follows_the_scaling_quality_per_dimension) {
  const gl::texture_rectangle small(GL_RGBA8, 1, 640, 360, 1);
  const gl::texture_rectangle wide(GL_RGBA8, 2, 4096, 500, 1);
  const gl::texture_rectangle none;
  struct size_case {
    const char* name;
    int quality;
    const gl::texture* source;
    std::pair<int, int> expected;
  };
  const std::vector<size_case> cases = {
      {"low, small source", 0, &small, {640, 360}},
      {"normal, small source", 1, &small, {1920, 1080}},
      {"high, small source", 2, &small, {1920, 1080}},
      {"low, wide source", 0, &wide, {1920, 500}},
      {"high, wide source", 2, &wide, {4096, 1080}},
      {"unknown value", 7, &wide, {1920, 1080}},
      {"low without a source", 0, &none, {1920, 1080}},
      {"high without a source", 2, nullptr, {1920, 1080}},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layer::get_scaled_render_size(c.quality, 1920, 1080, c.source), c.expected);
  }
}

}  // namespace
}  // namespace oxel::show
