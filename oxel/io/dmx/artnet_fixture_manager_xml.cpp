// The fixture manager's element of the project file.
#include <istream>
#include <ostream>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dmx/fixture_xml_internal.h"
#include "oxel/log_stream.h"

namespace oxel::io::dmx {

namespace {


void write_field(std::ostream& out, const char* tag, std::int32_t value) {
  out << "\n<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

std::int32_t read_field(std::istream& in, const std::string& closing) {
  return detail::read_number<std::int32_t>(in, closing);
}

void expect_token(std::istream& in, const std::string& expected) {
  std::string token;
  in >> token;
  detail::closes(in, token, expected);
}

// A fresh fixture of the kind the opening tag names, with the placeholder
// values the element then replaces; null for a token that opens no fixture.
std::unique_ptr<artnet_fixture> placeholder_for(const std::string& token, bool built_in_only) {
  if (token.find("barco_dml_1200") != std::string::npos) return std::make_unique<barco_dml_1200>(-1, "DML", 0);
  if (token.find("zap_yoke") != std::string::npos) return std::make_unique<zap_yoke>(-1, "ZAP", 0);
  if (token.find("blizzard") != std::string::npos) return std::make_unique<blizzard>(-1, "BLZ", 0);
  if (token.find("panasonic_camera") != std::string::npos)
    return std::make_unique<panasonic_camera>(-1, "Panasonic Camera", "192.168.0.10", 80);
  if (token.find("ml_ostid_fixture") != std::string::npos) return std::make_unique<ml_ostid_fixture>(-1, "MORVANE OSTID", 0);
  if (!built_in_only && token == "<fixture>") return std::make_unique<artnet_fixture>(-1, "", 0);
  return nullptr;
}

// Reads up to `count` fixture elements into the list. The count is not
// trusted: a token that opens no fixture element ends the list, with one
// warning, and is left for the caller. So does a token that only holds a
// kind's name (its reader takes nothing of it) and the end of the text.
void read_fixture_list(std::istream& in, int count, fixture_list& list, bool built_in_only) {
  for (int i = 0; i < count; ++i) {
    const std::string token = detail::peek_token(in);
    std::unique_ptr<artnet_fixture> fixture = placeholder_for(token, built_in_only);
    const std::istream::pos_type start = in.tellg();
    if (fixture != nullptr) fixture->read_xml(in);
    if (fixture == nullptr || !in || in.tellg() == start) {
      log_warning.begin_message("io.artnet") << "Fixture list ends after " << i << " of " << count
                                             << " fixtures at \"" << token << "\"" << log_end;
      return;
    }
    list.push_back(std::move(fixture));
  }
}

void write_fixture_list(std::ostream& out, const fixture_list& list) {
  for (const std::unique_ptr<artnet_fixture>& f : list) f->write_xml(out);
}

}  // namespace

std::ostream& artnet_fixture_manager::write_xml(std::ostream& out) const {
  out << " <fixture_manager>\n ";
  write_field(out, "current_preset_index", current_preset_index);
  write_field(out, "save_mode", save_mode);
  write_field(out, "current_custom_fixture_id", current_custom_fixture_id);
  write_field(out, "next_generate_fixture_id", next_generate_fixture_id);
  write_field(out, "next_generate_custom_fixture_id", next_generate_custom_fixture_id);
  out << " <fixtures> " << fixtures.size() << "\n";
  write_fixture_list(out, fixtures);
  out << " </fixtures> \n";
  out << " <presets_v2> " << " <presets_size> " << presets.size() << " </presets_size>\n";
  for (const fixture_preset& preset : presets) {
    out << " <pfixtures_v2> " << " <pfixtures_size> " << preset.fixtures.size() << " </pfixtures_size> "
        << " <pfixtures_name>\n" << xml_utils::escape_text(preset.name) << "\n</pfixtures_name>\n"
        << " <pfixtures_id>\n" << preset.id << "\n</pfixtures_id>\n";
    write_fixture_list(out, preset.fixtures);
    out << " </pfixtures_v2> \n";
  }
  out << " </presets_v2> \n";
  for (const std::unique_ptr<fixture_template>& t : templates) {
    out << " <fixture_template> \n";
    t->write_xml(out);
    out << "\n</fixture_template> \n";
  }
  out << " </fixture_manager>\n ";
  return out;
}

namespace {

// A preset is a record of its own, named by its name (its id follows the
// name, and may be the fault).
xml_utils::record_scope preset_record(const fixture_preset& preset) {
  return detail::record([&preset] { return "fixture preset \"" + preset.name + "\""; });
}

// The older preset form: presets without name or id, of the built-in kinds.
void read_older_presets(std::istream& in, std::vector<fixture_preset>& presets) {
  int count = 0;
  in >> count;
  for (int l = 0; l < count; ++l) {
    std::string token;
    if (!(in >> token)) break;  // the count is not trusted
    if (token != "<pfixtures>") continue;
    int n = 0;
    in >> n;
    fixture_preset preset;
    preset.name = "Preset " + std::to_string(l);
    preset.id = l;
    const xml_utils::record_scope record = preset_record(preset);
    read_fixture_list(in, n, preset.fixtures, true);
    expect_token(in, "</pfixtures>");
    presets.push_back(std::move(preset));
  }
  expect_token(in, "</presets>");
}

void read_presets(std::istream& in, std::vector<fixture_preset>& presets) {
  int count = 0;
  std::string token;
  in >> token;
  if (token == "<presets_size>") count = read_field(in, "</presets_size>");
  for (int j = 0; j < count; ++j) {
    if (!(in >> token)) break;  // the count is not trusted
    if (token != "<pfixtures_v2>") continue;
    int n = 0;
    if (detail::read_opening(in, "<pfixtures_size>")) n = read_field(in, "</pfixtures_size>");
    fixture_preset preset;
    const xml_utils::record_scope record = preset_record(preset);
    if (detail::read_opening(in, "<pfixtures_name>")) {
      if (std::optional<std::string> name = detail::read_one_line(in, "</pfixtures_name>")) preset.name = *name;
    }
    preset.id = detail::read_opening(in, "<pfixtures_id>") ? read_field(in, "</pfixtures_id>") : j;
    read_fixture_list(in, n, preset.fixtures, false);
    expect_token(in, "</pfixtures_v2>");
    presets.push_back(std::move(preset));
  }
  expect_token(in, "</presets_v2>");
}

}  // namespace

std::istream& artnet_fixture_manager::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<fixture_manager>")) return in;
  const xml_utils::record_scope record = detail::record([] { return std::string("the fixture manager"); }, this);
  clear();
  std::string token;
  while (in >> token && token != "</fixture_manager>") {
    if (token == "<current_preset_index>") {
      current_preset_index = read_field(in, "</current_preset_index>");
    } else if (token == "<save_mode>") {
      save_mode = read_field(in, "</save_mode>");
    } else if (token == "<current_custom_fixture_id>") {
      current_custom_fixture_id = read_field(in, "</current_custom_fixture_id>");
    } else if (token == "<next_generate_fixture_id>") {
      next_generate_fixture_id = read_field(in, "</next_generate_fixture_id>");
    } else if (token == "<next_generate_custom_fixture_id>") {
      next_generate_custom_fixture_id = read_field(in, "</next_generate_custom_fixture_id>");
    } else if (token == "<fixtures>") {
      int count = 0;
      in >> count;
      read_fixture_list(in, count, fixtures, false);
      expect_token(in, "</fixtures>");
    } else if (token == "<presets>") {
      read_older_presets(in, presets);
    } else if (token == "<presets_v2>") {
      read_presets(in, presets);
    } else if (token == "<fixture_template>") {
      auto t = std::make_unique<fixture_template>(-1, "fixture");
      t->read_xml(in);
      expect_token(in, "</fixture_template>");
      templates.push_back(std::move(t));
    }
  }
  detail::closes(in, token, "</fixture_manager>");
  update_oglui();
  return in;
}

}  // namespace oxel::io::dmx
