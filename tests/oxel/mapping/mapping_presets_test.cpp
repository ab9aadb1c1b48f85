// The manager's presets: its state when new, the dynamic mappings of the
// global and the current preset, the removal of an object's mappings from
// every preset, older tag texts, and how the update applies each mapping mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

using oxel::mapping::mapping_data;
using oxel::mapping::mapping_manager;
using oxel::mapping::mapping_preset;

class tagged_source : public oxel::mappable_object {
 public:
  explicit tagged_source(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }
  void convert_legacy_tags(oxel::mapping::external_event_data& event) override {
    event.add_parameter(std::make_shared<oxel::auto_parameter_text>("Tag", 0, event.tags.begin()->second));
  }

 private:
  std::string name_;
};

mapping_data clip_mapping(const std::string& string_id, bool dynamic, std::int32_t id = -1) {
  mapping_data m;
  m.id = id;
  m.external_device_type = "Desk";
  m.local_event.string_id = string_id;
  m.dynamic = dynamic;
  m.active = !dynamic;
  return m;
}

class mapping_presets : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  void TearDown() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  mapping_manager& manager() { return *oxel::singleton<mapping_manager>::get_instance(); }
  // Files a mapping in a preset as the panel would.
  static std::int32_t file(mapping_preset& preset, mapping_data m) {
    m.id = preset.next_generate_mapping_data_id++;
    preset.mappings[m.external_device_type].push_back(m);
    return m.id;
  }
  static const mapping_data& in(const mapping_preset& preset, std::int32_t id) {
    for (const auto& [type, list] : preset.mappings)
      for (const mapping_data& m : list)
        if (m.id == id) return m;
    throw std::runtime_error("no mapping " + std::to_string(id));
  }
};

TEST_F(mapping_presets, a_new_manager_holds_the_global_preset_only) {
  mapping_manager& m = manager();
  EXPECT_EQ(m.get_name(), "MAPPING_MANAGER");
  EXPECT_EQ(m.get_global_preset().name, "Global Mappings");
  EXPECT_EQ(m.get_global_preset().id, 0);
  EXPECT_EQ(m.find_preset(0), &m.get_global_preset());
  EXPECT_EQ(m.find_preset(-3), &m.get_global_preset());
  EXPECT_EQ(m.find_preset(1), nullptr);
  EXPECT_TRUE(m.get_presets().empty());
  EXPECT_EQ(m.get_current_preset_id(), 0);
  EXPECT_EQ(m.get_next_preset_id(), 1);
  EXPECT_EQ(m.get_type_filter(), "All");
  EXPECT_EQ(m.get_search_filter(), "");
  EXPECT_EQ(m.get_scope_filter(), 0);
  EXPECT_EQ(m.get_mapping_widget_size(), (std::pair<std::int32_t, std::int32_t>{1004, 150}));
  EXPECT_FALSE(m.is_learning());
  EXPECT_TRUE(m.are_mappings_changed());
  EXPECT_TRUE(m.is_legacy_conversion_pending());
}

TEST_F(mapping_presets, presets_take_new_ids_and_a_copy_counts_on_from_its_largest_mapping) {
  mapping_preset source("Show", 9);
  for (const std::int32_t id : {0, 3, 5}) source.mappings["Desk"].push_back(clip_mapping("", false, id));
  EXPECT_EQ(mapping_preset("copy of Show", 10, source).next_generate_mapping_data_id, 6);
  EXPECT_EQ(mapping_preset("copy of empty", 11, mapping_preset("empty", 1)).next_generate_mapping_data_id, 0);

  const std::int32_t first = manager().create_preset();
  const std::int32_t second = manager().duplicate_preset(first);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(manager().find_preset(first)->name, "I/O preset 1");
  EXPECT_EQ(manager().find_preset(second)->name, "copy of I/O preset 1");
  EXPECT_EQ(manager().duplicate_preset(7), -1);
  EXPECT_EQ(manager().get_next_preset_id(), 3);
}

TEST_F(mapping_presets, clip_tokens_switch_dynamic_mappings_of_the_global_and_current_preset_only) {
  mapping_manager& m = manager();
  const std::int32_t current = m.create_preset();
  const std::int32_t other = m.create_preset();
  m.set_current_preset_id(current);
  const std::string clip7 = "</sid> 1 </cid> 7 ";
  const std::int32_t g7 = file(m.get_global_preset(), clip_mapping(clip7, true));
  const std::int32_t g17 = file(m.get_global_preset(), clip_mapping("</sid> 1 </cid> 17 ", true));
  const std::int32_t fixed = file(m.get_global_preset(), clip_mapping(clip7, false));
  const std::int32_t c7 = file(*m.find_preset(current), clip_mapping(clip7, true));
  const std::int32_t o7 = file(*m.find_preset(other), clip_mapping(clip7, true));
  m.clear_refresh_request();

  m.set_dynamic_mappings_active("", true);
  EXPECT_FALSE(in(m.get_global_preset(), g7).active) << "an empty text changes nothing";
  EXPECT_FALSE(m.is_refresh_requested());
  m.set_dynamic_mappings_active("</cid> 7 ", true);
  EXPECT_TRUE(in(m.get_global_preset(), g7).active);
  EXPECT_FALSE(in(m.get_global_preset(), g17).active) << "clip 17 is not clip 7";
  EXPECT_TRUE(in(*m.find_preset(current), c7).active);
  EXPECT_FALSE(in(*m.find_preset(other), o7).active) << "a preset that is not current";
  EXPECT_TRUE(m.is_refresh_requested());

  m.set_dynamic_mappings_active("</cid> 7 ", false);
  EXPECT_FALSE(in(m.get_global_preset(), g7).active);
  EXPECT_TRUE(in(m.get_global_preset(), fixed).active) << "a mapping that does not follow its clip";

  m.set_dynamic_mappings_active("</cid> 7 ", true);
  m.find_preset(other)->mappings["Desk"].front().active = true;
  m.deactivate_dynamic_mappings();
  for (const mapping_preset* p : {&m.get_global_preset(), m.find_preset(current), m.find_preset(other)})
    for (const mapping_data& d : p->mappings.at("Desk")) EXPECT_EQ(d.active, !d.dynamic) << p->name;
}

// A source's matches and captured events reach the mappings of the global
// and the current preset at the next update, not those of another preset.
TEST_F(mapping_presets, the_update_applies_the_global_and_current_presets) {
  tagged_source desk("Desk");
  mapping_manager& m = manager();
  const std::int32_t current = m.create_preset();
  const std::int32_t other = m.create_preset();
  m.set_current_preset_id(current);
  const auto button = [](int item) {
    mapping_data d = clip_mapping("", false);
    d.local_event.item_type = oxel::oglui::type_button;
    d.local_event.id = item;
    d.external_event.add_parameter(std::make_shared<oxel::auto_parameter_text>("Tag", 0, "go"));
    return d;
  };
  file(m.get_global_preset(), button(1));
  file(*m.find_preset(current), button(2));
  file(*m.find_preset(other), button(3));
  std::vector<int> pressed;
  oxel::oglui::test::ui().set_event_callback([&pressed](oxel::oglui::event& e) {
    pressed.push_back(e.id);
    return true;
  });
  desk.send_external_event([](oxel::mapping::external_event_data& e) {
    e.value = 1.0;
    return true;
  });
  EXPECT_EQ(m.get_matched_mappings(0).size(), 1u);
  EXPECT_EQ(m.get_matched_mappings(current).size(), 1u);
  EXPECT_TRUE(m.get_matched_mappings(other).empty());
  m.update();
  EXPECT_EQ(pressed, (std::vector<int>{1, 2}));
  EXPECT_TRUE(m.get_matched_mappings(current).empty());

  pressed.clear();
  oxel::mapping::external_event_data captured = button(0).external_event;
  captured.value = 1.0;
  desk.capture_external_event(captured);
  m.update();
  EXPECT_EQ(pressed, (std::vector<int>{1, 2})) << "the same tag text";
  m.update();
  EXPECT_EQ(pressed.size(), 2u) << "a captured event is applied once";
}

TEST_F(mapping_presets, an_objects_mappings_leave_every_preset_with_their_records) {
  mapping_manager& m = manager();
  const std::int32_t preset = m.create_preset();
  m.add_mapping(clip_mapping("</cid> 7 ", false));
  m.add_mapping(clip_mapping("</cid> 8 ", false));
  file(*m.find_preset(preset), clip_mapping("</cid> 7 ", false));
  m.clear_mappings_changed();
  std::string text;
  m.write_object_mappings(text, "</cid> 7 ");
  EXPECT_EQ(text.rfind("<mappings>\n", 0), 0u);
  int records = 0;
  for (auto at = text.find("<mapping_data>"); at != std::string::npos; at = text.find("<mapping_data>", at + 1)) ++records;
  EXPECT_EQ(records, 2);
  EXPECT_EQ(m.get_mapping_count(), 1u);
  EXPECT_TRUE(m.find_preset(preset)->mappings.at("Desk").empty());
  EXPECT_TRUE(m.are_mappings_changed());
  std::string none;
  m.write_object_mappings(none, "");
  EXPECT_EQ(none, "<mappings>\n\n</mappings>\n");
}

TEST_F(mapping_presets, older_tags_wait_for_their_source) {
  mapping_manager& m = manager();
  mapping_data older = clip_mapping("", false);
  older.external_device_type = "Console";
  older.external_event.tags = {{"KEY", "f5"}};
  const std::int32_t id = m.add_mapping(older);
  m.update();
  EXPECT_EQ(m.find_mapping(id)->external_event.tags.size(), 1u) << "no source named Console yet";
  EXPECT_TRUE(m.is_legacy_conversion_pending());
  m.update();
  EXPECT_TRUE(m.is_legacy_conversion_pending());
  {
    tagged_source console("Console");
    m.update();
    EXPECT_TRUE(m.find_mapping(id)->external_event.tags.empty());
    EXPECT_EQ(m.find_mapping(id)->external_event.get_tag_text(), "Tag=f5");
    EXPECT_FALSE(m.is_legacy_conversion_pending());
  }
}

TEST_F(mapping_presets, the_keyboard_maps_its_lower_case_key_names) {
  keyboard_mapping_source keys;
  const oxel::mapping::external_event_data t = keys.get_default_external_event();
  EXPECT_EQ(t.get_tag_text(), "Key=No key");
  EXPECT_EQ(t.value, 1.0);
  EXPECT_EQ(t.min_value, 1.0);
  EXPECT_EQ(t.max_value, 1.0);
  EXPECT_EQ(t.rescale_max, 1.0);
  oxel::mapping::external_event_data older;
  older.tags = {{"a", "F5"}, {"b", "x"}};
  keys.convert_legacy_tags(older);
  EXPECT_EQ(older.get_tag_text(), "Key=F5");
  older.value = 0.0;
  EXPECT_TRUE(keyboard_mapping_source::match_key(older, "f5"));
  EXPECT_EQ(older.value, 1.0);
  EXPECT_FALSE(keyboard_mapping_source::match_key(older, "f6"));

  mapping_data m;
  m.external_device_type = "Keyboard";
  m.external_event = older;
  const std::int32_t id = manager().add_mapping(m);
  keys.on_key(116, keyboard_mapping_source::pressed, {});  // F5
  EXPECT_EQ(manager().get_matched_mappings().count(id), 1u);
}

// One table of the mode table's cases, each a mapping onto a real item
// whose current value the relative modes read.
TEST_F(mapping_presets, each_mode_gives_its_item_the_value_the_mode_table_says) {
  auto& ui = *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  auto* panel = new oxel::oglui::container("Mapped", 900, true, true, false, {0, 0});
  auto* slider = new oxel::oglui::slider("level", 20, 50.0, 0.0, 100.0);
  auto* ltc = new oxel::oglui::slider_ltc("time", 21, 500.0, 0.0, 1000.0);
  auto* toggle = new oxel::oglui::toggle("on", 22, true);
  for (oxel::oglui::item* it : std::initializer_list<oxel::oglui::item*>{slider, ltc, toggle}) panel->add_item(it);
  ui.add_container(panel);
  std::vector<oxel::oglui::event> sent;
  bool undo_on_while_sent = true;
  oxel::oglui::test::ui().set_event_callback([&](oxel::oglui::event& e) {
    sent.push_back(e);
    undo_on_while_sent = oxel::singleton<oxel::undo_manager>::get_instance()->is_enable_;
    return true;
  });
  struct row {
    const char* what;
    int item_type, id, mode;
    double value, ext_min, ext_max, local_min, local_max;
    bool sends;
    double d_value;  // sliders
    bool b_value;    // toggles
    int i_value, caller;
  };
  const row rows[] = {
      {"direct slider", oxel::oglui::type_slider, 20, 0, 0.5, 0, 1, 20, 80, true, 50, false, 0, -1},
      {"direct toggle above half", oxel::oglui::type_toggle, 22, 0, 0.6, 0, 1, 0, 1, true, 0, true, 0, -1},
      {"direct toggle at half", oxel::oglui::type_toggle, 22, 0, 0.5, 0, 1, 0, 1, true, 0, false, 0, -1},
      {"push to toggle flips", oxel::oglui::type_toggle, 22, 1, 0.9, 0, 1, 0, 1, true, 0, true, 0, -1},
      {"push to toggle at half", oxel::oglui::type_toggle, 22, 1, 0.5, 0, 1, 0, 1, false, 0, false, 0, -1},
      {"knob 3 raises", oxel::oglui::type_slider, 20, 2, 3, 0, 128, 0, 100, true, 53, false, 0, -1},
      {"knob 67 lowers", oxel::oglui::type_slider, 20, 2, 67, 0, 128, 0, 100, true, 47, false, 0, -1},
      {"knob clamped", oxel::oglui::type_slider, 20, 2, 60, 0, 128, 0, 55, true, 55, false, 0, -1},
      {"knob on time code by the count", oxel::oglui::type_slider_ltc, 21, 2, 67, 0, 128, 0, 100, true, 497, false,
       0, -1},
      {"button under half", oxel::oglui::type_button, 30, 0, 0.4, 0, 1, 0, 1, false, 0, false, 0, -1},
      {"button above half", oxel::oglui::type_button, 30, 0, 0.6, 0, 1, 0, 1, true, 0, false, 0, -1},
      {"list entry and caller", oxel::oglui::type_list, 31, 0, 0.1, 0, 1, 0, 1, true, 0, false, 4, 77},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    mapping_data m;
    m.local_event.item_type = r.item_type;
    m.local_event.id = r.id;
    m.local_event.rescale_min = r.local_min;
    m.local_event.rescale_max = r.local_max;
    m.local_event.value = 4;
    m.local_event.list_caller_id = 77;
    m.external_event.value = r.value;
    m.external_event.rescale_min = r.ext_min;
    m.external_event.rescale_max = r.ext_max;
    m.external_event.mapping_mode = r.mode;
    // The items as the relative modes find them.
    slider->set_value(50.0, false);
    ltc->set_value(500.0, false);
    toggle->set_value(false);
    sent.clear();
    manager().apply_mapping(m);
    ASSERT_EQ(sent.size(), r.sends ? 1u : 0u);
    if (!r.sends) continue;
    const oxel::oglui::event& e = sent.front();
    EXPECT_TRUE(e.external_trigger);
    EXPECT_FALSE(undo_on_while_sent) << "no undo step for a mapped change";
    EXPECT_TRUE(oxel::singleton<oxel::undo_manager>::get_instance()->is_enable_) << "undo on again";
    if (r.item_type == oxel::oglui::type_slider || r.item_type == oxel::oglui::type_slider_ltc) {
      EXPECT_DOUBLE_EQ(e.d_value, r.d_value);
    }
    if (r.item_type == oxel::oglui::type_toggle) { EXPECT_EQ(e.b_value, r.b_value); }
    if (r.item_type == oxel::oglui::type_list) {
      EXPECT_EQ(e.i_value, r.i_value);
      EXPECT_EQ(e.caller_id, r.caller);
    }
  }

  // Relative trigger 0.2: +0.3 presses, -0.3 only takes the new reference.
  mapping_data trigger;
  trigger.local_event.item_type = oxel::oglui::type_button;
  trigger.local_event.id = 30;
  trigger.external_event.mapping_mode = 3;
  trigger.external_event.rescale_max = 0.2;
  sent.clear();
  for (const double v : {0.3, 0.0, 0.1, 0.35}) {
    trigger.external_event.value = v;
    manager().apply_mapping(trigger);
  }
  EXPECT_EQ(sent.size(), 2u) << "pressed at 0.3 and at 0.35 (0.35 from the reference 0.0)";
  EXPECT_DOUBLE_EQ(trigger.local_event.last_value, 0.35);
}

}  // namespace
