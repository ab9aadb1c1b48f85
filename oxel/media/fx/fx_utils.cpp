#include "oxel/media/fx/fx_utils.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "oxel/media/fx/light_fx.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace fx_utils {

namespace {

void write_text(std::ostream& out, std::string_view tag, const std::string& text) {
  out << '<' << tag << ">\n" << xml_utils::escape_text(text) << "\n</" << tag << ">\n";
}

template <typename T>
void write_number(std::ostream& out, std::string_view tag, T value) {
  out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

constexpr const char* utils_source = "oxel/media/fx/fx_utils";

// A number after its opening tag, then the closing tag; a number that cannot
// be read keeps the value and is reported.
template <typename T>
void read_number(std::istream& in, T& value, const std::string& end_tag) {
  T read = value;
  if (in >> read) {
    value = read;
  } else if (!in.bad() && !in.eof()) {
    in.clear();
    log_error.begin_message("xml") << utils_source << " : the value before " << end_tag << " cannot be read"
                                   << log_end;
  }
  std::string token;
  in >> token;
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), end_tag, utils_source, __LINE__);
}

}  // namespace

std::ostream& write_parameter(const fx_parameter& p, std::ostream& out) {
  out << "<fx_parameter>\n";
  write_text(out, "name", p.name);
  write_text(out, "tooltip", p.tooltip);
  write_number(out, "id", p.id);
  write_number(out, "type", p.type);
  write_number(out, "value", savable(p.value));
  write_text(out, "s_value", p.s_value);
  write_number(out, "min_value", savable(p.min_value));
  write_number(out, "max_value", savable(p.max_value));
  write_number(out, "default_value", savable(p.default_value));
  for (const combo_item& item : p.combo_items) {
    out << "<combo_item>\n";
    write_text(out, "name", item.name);
    write_number(out, "id", item.id);
    out << "\n</combo_item>\n";
  }
  out << "\n</fx_parameter>\n";
  return out;
}

std::istream& read_parameter(fx_parameter& p, std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<fx_parameter>") {
    in.clear();
    if (start != std::istream::pos_type(-1)) in.seekg(start);
    return in;
  }
  // A part of the effect read around it (its fault is the effect's one
  // warning); the record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [&p] { return "effect parameter <fx_parameter> \"" + p.name + "\""; }, &p, "fx");
  p.combo_items.clear();
  while (in.good() && token != "</fx_parameter>") {
    if (!(in >> token)) break;
    if (token == "<name>") {
      p.name = string_utils::read_escaped_text(in, "</name>");
    } else if (token == "<tooltip>") {
      p.tooltip = string_utils::read_escaped_text(in, "</tooltip>");
    } else if (token == "<s_value>") {
      p.s_value = string_utils::read_escaped_text(in, "</s_value>");
    } else if (token == "<id>") {
      read_number(in, p.id, "</id>");
    } else if (token == "<type>") {
      read_number(in, p.type, "</type>");
    } else if (token == "<value>") {
      read_number(in, p.value, "</value>");
    } else if (token == "<min_value>") {
      read_number(in, p.min_value, "</min_value>");
    } else if (token == "<max_value>") {
      read_number(in, p.max_value, "</max_value>");
    } else if (token == "<default_value>") {
      read_number(in, p.default_value, "</default_value>");
    } else if (token == "<combo_item>") {
      combo_item item("", -1);
      while (in.good() && token != "</combo_item>") {
        if (!(in >> token)) break;
        if (token == "<name>") item.name = string_utils::read_escaped_text(in, "</name>");
        else if (token == "<id>") read_number(in, item.id, "</id>");
      }
      // The loop stops at the closing tag or where the text ends (or fails).
      xml_utils::record_closes(token == "</combo_item>" ? token : std::string(), "</combo_item>");
      // Appended as read: the saved range stays.
      p.combo_items.push_back(item);
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == "</fx_parameter>" ? token : std::string(), "</fx_parameter>");
  return in;
}

}  // namespace fx_utils

std::ostream& write_fx(std::ostream& out, const light_fx* fx) {
  if (fx != nullptr) fx->write(out);
  return out;
}

std::istream& read_fx(std::istream& in, light_fx* fx) {
  if (fx != nullptr) fx->read(in);
  return in;
}

namespace {

// The one generator of both draws, seeded once from the device.
std::mt19937& generator() {
  static std::once_flag once;
  static std::mt19937 engine;
  std::call_once(once, [] { engine.seed(std::random_device{}()); });
  return engine;
}

}  // namespace

float random_float(float min, float max) {
  if (!(min < max)) return min;
  const std::uint32_t draw = generator()();
  const float u = static_cast<float>(draw >> 8) * (1.0f / 16777216.0f);
  const float value = min + u * (max - min);
  // Rounding can reach max itself; the range stays open there.
  return value < max ? value : std::nextafter(max, min);
}

int random_int(int min, int max) {
  if (min >= max) return min;
  std::uniform_int_distribution<int> pick(min, max);
  return pick(generator());
}

}  // namespace oxel::media::fx
