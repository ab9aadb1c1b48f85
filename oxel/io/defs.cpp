#include "oxel/io/defs.h"

#include <sstream>

#include "oxel/assert.h"
#include "oxel/xml_utils.h"

namespace oxel::io {

namespace {

// Whole lines up to the closing tag, joined with "\n"; the line that ended
// the reading is left in `last`.
std::string read_text_lines(std::istream& in, const std::string& close, std::string& last) {
  if (in.peek() == '\n') in.get();
  std::string text, line;
  bool first = true;
  last.clear();
  while (std::getline(in, line)) {
    if (line == close) {
      last = line;
      break;
    }
    if (!first) text += "\n";
    text += line;
    first = false;
  }
  return text;
}

}  // namespace

void write_io_device_info(std::ostream& out, const io_device_info& info) {
  out << "\n<io_device_info>\n"
      << "\n<type>\n" << info.type << "\n</type>\n"
      << "\n<manufacturer>\n" << info.manufacturer << "\n</manufacturer>\n"
      << "\n<model_name>\n" << info.model_name << "\n</model_name>\n"
      << "\n<id>\n" << info.id << "\n</id>\n"
      << "\n</io_device_info>\n";
}

void read_io_device_info(std::istream& in, io_device_info& info) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<io_device_info>") {
    in.clear();
    in.seekg(start);
    return;
  }
  // A part of the record that holds it (a slot of a device manager), the
  // record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part,
      [&info] { return "device description <io_device_info> \"" + info.model_name + "\""; }, &info, "io");
  while (in.good() && token != "</io_device_info>") {
    if (!(in >> token)) break;
    if (token == "<type>") {
      if (!(in >> info.type)) {
        in.clear();
      }
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</type>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<manufacturer>") {
      info.manufacturer = read_text_lines(in, "</manufacturer>", token);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</manufacturer>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<model_name>") {
      info.model_name = read_text_lines(in, "</model_name>", token);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</model_name>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<id>") {
      info.id = read_text_lines(in, "</id>", token);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</id>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == "</io_device_info>" ? token : std::string(), "</io_device_info>");
}

std::string to_string(const io_device_info& info) {
  std::ostringstream out;
  write_io_device_info(out, info);
  return out.str();
}

io_device_info from_string(const std::string& text) {
  io_device_info info;
  std::istringstream in(text);
  read_io_device_info(in, info);
  return info;
}

}  // namespace oxel::io
