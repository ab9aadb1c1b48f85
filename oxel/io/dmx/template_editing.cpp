// The data side of the template editor: templates made, renamed and
// deleted, controls added, and each edit of a template's control pushed
// into the fixtures made from that template.
#include <algorithm>

#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {

fixture_template* artnet_fixture_manager::add_template() {
  const std::int32_t template_id = next_generate_custom_fixture_id++;
  current_custom_fixture_id = template_id;
  templates.push_back(std::make_unique<fixture_template>(template_id, "Custom " + std::to_string(template_id + 1)));
  return templates.back().get();
}

void artnet_fixture_manager::add_template_control(std::int32_t template_id) {
  fixture_template* target = find_template(template_id);
  if (target == nullptr) return;
  fixture_control control;
  if (!target->controls.empty()) {
    // The new control follows the last channel of the highest one.
    const fixture_control& last = target->controls.rbegin()->second;
    control.break_group_value_ = last.break_group_value_;
    control.dmx_channel = last.dmx_channel + last.channel_depth;
    // Past the channels' reach a project could not read it back.
    if (!is_channel_in_reach(control.dmx_channel)) return;
  }
  target->set_control(control);
  propagate_template_control(target, control.get_key());
}

void artnet_fixture_manager::remove_template(std::int32_t template_id) {
  // Fixtures made from the template keep working with their own copy.
  const auto found = std::find_if(templates.begin(), templates.end(), [template_id](const auto& t) {
    return t != nullptr && t->id == template_id;
  });
  if (found != templates.end()) templates.erase(found);
}

void artnet_fixture_manager::rename_template(std::int32_t template_id, const std::string& text) {
  if (fixture_template* target = find_template(template_id)) target->name = text;
}

void artnet_fixture_manager::propagate_template_control(const fixture_template* source, std::int32_t control_key) {
  if (source == nullptr) return;
  for (const std::unique_ptr<artnet_fixture>& f : fixtures) update_fixture_control(f.get(), source, control_key);
  for (fixture_preset& preset : presets)
    for (const std::unique_ptr<artnet_fixture>& f : preset.fixtures) update_fixture_control(f.get(), source, control_key);
}

void artnet_fixture_manager::update_fixture_control(artnet_fixture* fixture, const fixture_template* source,
                                                    std::int32_t control_key) {
  if (fixture == nullptr || source == nullptr || fixture->fixture_template.id != source->id) return;
  std::map<std::int32_t, fixture_control>& controls = fixture->fixture_template.controls;
  const auto t = source->controls.find(control_key);
  const auto f = controls.find(control_key);
  if (t == source->controls.end()) {
    if (f != controls.end()) controls.erase(f);
    return;
  }
  if (f == controls.end()) {
    // A fresh copy, with the template's default value.
    controls.emplace(control_key, t->second);
    return;
  }
  const fixture_control& from = t->second;
  fixture_control& to = f->second;
  to.name = from.name;
  to.channel_depth = from.channel_depth;
  to.control_type = from.control_type;
  to.dmx_channel_fine = from.dmx_channel_fine;
  // The fixture's value keeps its place within the range; an empty old
  // range has no place, and the value goes to the new minimum.
  const double old_span = to.max_value - to.min_value;
  to.value = old_span != 0.0 ? from.min_value + (from.max_value - from.min_value) * (to.value - to.min_value) / old_span
                             : from.min_value;
  to.min_value = from.min_value;
  to.max_value = from.max_value;
  to.predefined_values = from.predefined_values;
  to.is_inverted = from.is_inverted;
  to.is_visible = from.is_visible;
}

}  // namespace oxel::io::dmx
