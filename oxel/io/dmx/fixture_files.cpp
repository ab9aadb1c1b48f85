// Template files: one template element per ".fix" file, exchanged between
// installations, and the import of a list of chosen files.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/log_stream.h"
#include "platform/os/atomic_file.h"

namespace oxel::io::dmx {

namespace {

constexpr const char* import_log_channel = "io.artnet_fixture_manager";

// Template files are text files of the other platform's text mode: each line
// ends with CR LF.
std::string with_crlf_line_ends(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Files written on either platform read alike: each CR LF becomes LF.
std::string with_lf_line_ends(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') out += text[i];
  return out;
}

// The path's extension in lower case, with its dot; empty when the file
// name has none.
std::string lower_extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t separator = path.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

void artnet_fixture_manager::export_template(const std::string& path) {
  const fixture_template* current = find_template(current_custom_fixture_id);
  if (current == nullptr) return;
  const std::string file_name = path.find(".fix") == std::string::npos ? path + ".fix" : path;
  std::ostringstream element;
  current->write_xml(element);
  if (!platform::os::write_file_atomically(file_name, with_crlf_line_ends(element.str())))
    std::cout << "error: \nunable to find file : " << file_name << std::endl;
}

void artnet_fixture_manager::import_fixture_files(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.size() < 4) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      log_warning.begin_message(import_log_channel) << "Import fixture error: \nunable to find file : " << path
                                                    << log_end;
      continue;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string extension = lower_extension(path);
    if (extension == ".fix") import_template_text(text);
    else if (extension == ".xml") import_ma2_fixture_type(text);
  }
}

fixture_template* artnet_fixture_manager::import_template_text(const std::string& text) {
  auto imported = std::make_unique<fixture_template>(-1, "fixture");
  std::istringstream in(with_lf_line_ends(text));
  imported->read_xml(in);
  // The id stored in the file is the exporting installation's.
  imported->id = next_generate_custom_fixture_id++;
  current_custom_fixture_id = imported->id;
  templates.push_back(std::move(imported));
  return templates.back().get();
}

}  // namespace oxel::io::dmx
