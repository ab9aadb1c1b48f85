#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show::test_support {

// The Clip Editor's kind pages under test: a show of 300 frames with three
// named root layers and a screen (the scene object "wall") whose
// sub-sequence has two, its windows built at id base 20,000,000.
class clip_page_test : public show_test {
 public:
  static constexpr int base = 20000000;

  static timing::time at_frame(std::int64_t n) {
    timing::time t;
    t.from_frames(n);
    return t;
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    ui().set_surface_size(1920, 1080);
    show = std::make_unique<show_interface>();
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->duration = at_frame(300);
    seq->set_screen_resolution(-1, 1920, 1080);
    root = seq->get_current_sub_sequence();
    for (int i = 0; i < 3; ++i) root->add_layer(false)->name = "row " + std::to_string(i + 1);
    wall = scene.add_primitive("wall.obj", nullptr);
    screen = seq->add_sub_sequence(wall->get_id());
    screen->name = "wall";
    for (int i = 0; i < 2; ++i) screen->add_layer(false)->name = "screen row " + std::to_string(i + 1);
    show->get_sequence_interface().set_scene_graph(&scene);
    show->build_oglui_interface(base);
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
  }
  void TearDown() override {
    show->get_sequence_interface().set_scene_graph(nullptr);
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    show_test::TearDown();
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  show_data& data() { return show->get_show_data(); }
  // The only selected clip, of `kind`, alone on row `row` of `part`, frames 30 to 90.
  std::shared_ptr<layer_container> select_clip(sub_sequence* part, int row, int kind) {
    seq->clear_container_selection();
    layer* target = part->layers[static_cast<std::size_t>(row)];
    target->containers.clear();
    auto clip = target->create_container(target->id, at_frame(30), kind);
    clip->duration = at_frame(60);
    clip->selected = true;
    return clip;
  }
  // The clip editor's shared page and page area, as every frame refreshes them.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  // The item at `offset` of the page of `kind`; null without either.
  template <typename T>
  T* find(int kind, int offset, int type) {
    oglui::container* page = editor().get_kind_page(kind);
    return page != nullptr ? dynamic_cast<T*>(page->find_item(base + offset, type)) : nullptr;
  }
  // A combo's entries as "text=id".
  static std::vector<std::string> entries(const oglui::combo* c) {
    std::vector<std::string> out;
    for (int i = 0; c != nullptr && i < c->get_item_count(); ++i)
      out.push_back(c->get_item(i)->name + "=" + std::to_string(c->get_item(i)->id));
    return out;
  }
  // An event of the page item at `offset` as the refresh left it, naming the clip.
  oglui::event item_event(int kind, int offset, int type) {
    oglui::event e;
    e.id = base + offset;
    e.type = type;
    e.event_type = oglui::event_type::selection_changed;
    e.event_name = "edit";
    if (oglui::item* it = find<oglui::item>(kind, offset, type)) e.string_id = it->get_string_id();
    return e;
  }
  std::size_t undo_steps() { return singleton<undo_manager>::get_instance()->get_undo_count(); }

  sg::scene_graph scene;
  sg::primitive* wall = nullptr;
  std::unique_ptr<show_interface> show;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  sub_sequence* screen = nullptr;
};

}  // namespace oxel::show::test_support
