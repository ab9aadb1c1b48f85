/*
 * Turns key presses into mapping events carrying the text of the key combination. on_key builds
 * the text, records it in a bounded list, and then takes one of two paths: a learning manager
 * receives a complete event to pair, otherwise match_key is run against the existing mappings.
 * Both paths, the default event and converted older events keep the text under the same parameter
 * id, so they stay comparable.
 */
#include "oxel/mapping/keyboard_mapping_source.h"

#include <memory>

#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace {

constexpr int shift_key = 16;
constexpr int control_key = 17;
constexpr int alt_key = 18;
constexpr std::int32_t key_parameter = 0;

oxel::mapping::external_event_data key_event(const std::string& key) {
  oxel::mapping::external_event_data event;
  event.value = event.min_value = event.max_value = event.rescale_min = event.rescale_max = 1.0;
  event.add_parameter(std::make_shared<oxel::auto_parameter_text>("Key", key_parameter, key));
  return event;
}

}  // namespace

std::string keyboard_mapping_source::on_key(int key, int action, const modifiers& held) {
  // Releases and bare modifier presses leave before anything is recorded; a modifier counts only
  // through `held` when another key goes down.
  if (action != pressed || key == shift_key || key == control_key || key == alt_key) return {};
  const oxel::oglui::key_shortcut combination("", "", key, held.ctrl, held.alt, held.shift, -999999999,
                                              oxel::bit_field<std::uint32_t>(1u), false);
  std::string text = combination.to_string();
  // Dropping the oldest text before adding keeps the list at 64 entries at most.
  if (sent_.size() >= kept_events) sent_.erase(sent_.begin());
  sent_.push_back(text);
  const std::string name = oxel::string_utils::to_lower(text);
  // A learned mapping keeps the combination as it is written ("F9"); the
  // matching ignores the case.
  if (oxel::singleton<oxel::mapping::mapping_manager>::exists() &&
      oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->is_learning())
    capture_external_event(key_event(text));
  else
    send_external_event([&name](oxel::mapping::external_event_data& event) { return match_key(event, name); });
  return text;
}

oxel::mapping::external_event_data keyboard_mapping_source::get_default_external_event() const {
  return key_event("No key");
}

void keyboard_mapping_source::convert_legacy_tags(oxel::mapping::external_event_data& event) {
  // An event without tags gets an empty key text instead of dereferencing begin() of an empty
  // container.
  const std::string first = event.tags.empty() ? std::string() : event.tags.begin()->second;
  event.add_parameter(std::make_shared<oxel::auto_parameter_text>("Key", key_parameter, first));
}

bool keyboard_mapping_source::match_key(oxel::mapping::external_event_data& event, const std::string& key_name) {
  const oxel::auto_parameter_text* key = event.get_text_parameter(key_parameter);
  // Only the stored text is lowered here, so `key_name` must already be lower case: a stored
  // "Ctrl+F9" matches "ctrl+f9" but never "Ctrl+F9". The event is left untouched unless it
  // matches.
  if (key == nullptr || oxel::string_utils::to_lower(key->text) != key_name) return false;
  event.value = 1.0;
  return true;
}
