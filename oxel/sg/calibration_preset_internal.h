#pragma once

#include <optional>
#include <string>

namespace oxel {
class clipboard_data;
}

namespace oxel::sg::detail {

// The type name of the clipboard record that carries a calibration preset.
inline constexpr const char* calibration_preset_type = "calibration preset";

// What a pasted calibration preset holds: the kind of the copied key and the
// text of its <pak> block.
struct calibration_preset_text {
  int pak_type = -1;
  std::string pak;
  bool root_tagged = true;  // false when the tree's root was not "root"
};

// The text of the preset a clipboard record holds: a "calibration preset"
// record's content, or plain text (from another program) whose tree holds
// one. Empty when the record holds no preset.
std::string calibration_preset_clipboard_text(const clipboard_data& record);

// Parses the text of a preset; nothing when the tree lacks the key's data.
// The text comes from outside the program: any bytes are safe here.
std::optional<calibration_preset_text> parse_calibration_preset(const std::string& text);

}  // namespace oxel::sg::detail
