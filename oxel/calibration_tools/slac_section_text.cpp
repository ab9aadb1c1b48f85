// The engine's section of the project: its states, the current index and
// the ground plane of the multi-view calibration.
#include "oxel/calibration/tagged_text.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"

namespace oxel::calibration {

namespace {
constexpr const char* source = "oxel/calibration_tools/structured_light_auto_calibration";
}

std::ostream& structured_light_auto_calibration::write_xml(std::ostream& out) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  out << "<slac>\n";
  tagged_text::write_inline(out, "current_preset_index", current_preset_index_);
  for (const slac_preset& preset : presets_) {
    out << "<preset_list_iter>\n";
    preset.write_xml(out);
    // The line break sets the closing tag apart from the state's text, as the reader splits on
    // white space.
    out << "\n</preset_list_iter>\n";
  }
  tagged_text::write_block(out, "ground_plane_id", runner_.get_ground_plane_id());
  out << "</slac>\n";
  return out;
}

// Without the opening tag nothing changes. Otherwise the states and the index are gathered locally
// and replace the present ones together at the end, while the ground plane is set as soon as it is
// read. The tags may come in any order, and unknown tokens are passed over.
std::istream& structured_light_auto_calibration::read_xml(std::istream& in) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!tagged_text::probe_open_tag(in, "<slac>")) return in;
  std::vector<slac_preset> presets;
  // A section that gives no index keeps the present one.
  int current = current_preset_index_;
  std::string token;
  while (in && token != "</slac>") {
    if (!(in >> token)) break;
    if (token == "<current_preset_index>") {
      tagged_text::read_value(in, current, "</current_preset_index>", source, __LINE__);
    } else if (token == "<preset_list_iter>") {
      slac_preset preset;
      preset.read_xml(in);
      presets.push_back(preset);
      tagged_text::expect_close(in, "</preset_list_iter>", source, __LINE__);
    } else if (token == "<ground_plane_id>") {
      std::int32_t id = -1;
      // An unreadable id becomes -1, the same value as the starting one.
      if (!(in >> id)) id = -1;
      runner_.set_ground_plane_id(id);
      tagged_text::expect_close(in, "</ground_plane_id>", source, __LINE__);
    }
  }
  tagged_text::check_close(token, "</slac>", source, __LINE__);
  // What was read stays, even from a section cut short; the list is never empty.
  set_presets(std::move(presets), current);
  // Needs the new list in place, since it applies the state that is current after the replacement.
  apply_preset_code(get_current_preset());
  set_frame_sequence();
  update_panels();
  return in;
}

}  // namespace oxel::calibration
