#include "oxel/mapping/keyboard_mapping_source.h"

#include "oxel/gl/ui/oglui/key_shortcut.h"

namespace {

constexpr int shift_key = 16;
constexpr int control_key = 17;
constexpr int alt_key = 18;

}  // namespace

std::string keyboard_mapping_source::on_key(int key, int action, const modifiers& held) {
  if (action != pressed || key == shift_key || key == control_key || key == alt_key) return {};
  const oxel::oglui::key_shortcut combination("", "", key, held.ctrl, held.alt, held.shift, -999999999,
                                              oxel::bit_field<std::uint32_t>(1u), false);
  std::string text = combination.to_string();
  if (sent_.size() >= kept_events) sent_.erase(sent_.begin());
  sent_.push_back(text);
  return text;
}
