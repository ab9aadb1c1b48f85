// The manager's element of the project file, and the mapping state as text,
// as the undo steps of the show carry it.
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"
#include "platform/os/atomic_file.h"

namespace oxel::mapping {

namespace {

template <typename T>
void write_field(std::ostream& out, const char* tag, const T& value) {
  out << "\n<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// The token after a field's value must be its closing tag: by the tagged
// text's one rule, a fault is a warning naming the record being read.
void expect_token(std::istream& in, const std::string& close) { xml_utils::expect_record_close(in, close); }

}  // namespace

std::ostream& mapping_manager::write(std::ostream& out) const {
  out << "<mapping_manager>\n";
  write_field(out, "current_preset_id", current_preset_id_);
  write_field(out, "next_generate_preset_id", next_generate_preset_id_);
  out << "\n<global_preset>\n";
  write_mapping_preset(out, global_preset_);
  out << "\n</global_preset>\n";
  out << "\n<mapping_widget_size>\n"
      << mapping_widget_size_.first << ' ' << mapping_widget_size_.second << "\n</mapping_widget_size>\n";
  for (const mapping_preset& preset : presets_) {
    out << "\n<preset_iter>\n";
    write_mapping_preset(out, preset);
    out << "\n</preset_iter>\n";
  }
  out << "</mapping_manager>\n";
  return out;
}

void mapping_manager::write_xml(std::string& out) const {
  std::ostringstream text;
  write(text);
  out += text.str();
}

bool mapping_manager::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<mapping_manager>") {
    in.clear();
    in.seekg(start);
    return false;
  }
  // A closing tag out of place is one warning naming the record it was met
  // in (the manager's own fields, or one of its presets), and reading goes on.
  const xml_utils::record_scope record([] { return std::string("the mapping manager"); }, "mapping");
  mapping_preset global{global_preset_name, 0};
  std::vector<mapping_preset> presets;
  std::int32_t current = 0;
  std::int32_t next_preset = 1;
  std::pair<std::int32_t, std::int32_t> size = mapping_widget_size_;
  // The earlier form held the global preset's records directly in the element.
  bool older_form = false;
  for (std::istream::pos_type at = in.tellg(); in >> token && token != "</mapping_manager>"; at = in.tellg()) {
    if (token == "<current_preset_id>") {
      in >> current;
      expect_token(in, "</current_preset_id>");
    } else if (token == "<next_generate_preset_id>") {
      in >> next_preset;
      expect_token(in, "</next_generate_preset_id>");
    } else if (token == "<global_preset>") {
      read_mapping_preset(in, global);
      expect_token(in, "</global_preset>");
    } else if (token == "<mapping_widget_size>") {
      in >> size.first >> size.second;
      expect_token(in, "</mapping_widget_size>");
    } else if (token == "<preset_iter>") {
      mapping_preset preset;
      read_mapping_preset(in, preset);
      expect_token(in, "</preset_iter>");
      presets.push_back(std::move(preset));
    } else if (token == "<next_generate_mapping_data_id>") {
      in >> global.next_generate_mapping_data_id;
      expect_token(in, "</next_generate_mapping_data_id>");
      older_form = true;
    } else if (token == "<mapping_data>") {
      in.seekg(at);
      mapping_data m;
      read_mapping_data(in, m);
      // No saved id may be handed out again.
      if (m.id >= global.next_generate_mapping_data_id) global.next_generate_mapping_data_id = m.id + 1;
      global.mappings[m.external_device_type].push_back(std::move(m));
      older_form = true;
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</mapping_manager>");
  if (older_form) {
    global.name = global_preset_name;
    global.id = 0;
  }
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  global_preset_ = std::move(global);
  presets_ = std::move(presets);
  next_generate_preset_id_ = next_preset;
  current_preset_id_ = find_preset(current) != nullptr ? current : 0;
  mapping_widget_size_ = size;
  legacy_conversion_pending_ = true;
  mark_changed();
  return true;
}

bool mapping_manager::read_xml(const xml_stream& root) {
  if (root.get_tag() != "mapping_manager") {
    log_error.begin_message("mapping_manager") << "mapping state: <" << root.get_tag()
                                               << "> is no <mapping_manager> element; nothing changed" << log_end;
    return false;
  }
  std::istringstream in(root.to_string());
  return read(in);
}

void mapping_manager::export_preset(std::int32_t preset_id, std::string path) const {
  const mapping_preset* preset = find_preset(preset_id);
  if (preset == nullptr) return;
  if (path.find(".iop") == std::string::npos) path += ".iop";
  const bool written = static_cast<bool>(platform::os::write_file_atomically(path, [&](std::ostream& out) {
    write_mapping_preset(out, *preset);
    return true;
  }));
  if (!written) std::cout << "error: \nunable to find file : " << path << std::endl;
}

}  // namespace oxel::mapping
