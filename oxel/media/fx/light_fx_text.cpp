#include <sstream>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

constexpr const char* light_fx_source = "oxel/media/fx/light_fx_text";

// A value that could not be read ends the block; what was read stays.
void report_unreadable(const std::string& name) {
  log_error.begin_message("xml") << light_fx_source << " : the value of \"" << name << "\" cannot be read" << log_end;
}

bool holds_text(const fx_parameter& p) {
  return p.type == fx_parameter_type::text || p.type == fx_parameter_type::label;
}

void drop_line_end(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Puts the stream back to `at` after a failed look-ahead.
void rewind(std::istream& in, std::istream::pos_type at) {
  in.clear();
  if (at != std::istream::pos_type(-1)) in.seekg(at);
}

// The value of a compact line whose parameter was found; the stream stands
// after the name.
void read_compact_value(std::istream& in, fx_parameter& p) {
  if (holds_text(p)) {
    // The rest of the name line, then the next line as it is: an empty text
    // stays empty and the following parameter is read normally.
    std::string rest;
    std::getline(in, rest);
    std::string text;
    std::getline(in, text);
    drop_line_end(text);
    p.s_value = text;
  } else {
    in >> p.value;
  }
  if (in.fail()) report_unreadable(p.name);
}

// Whether some name holding blanks starts with this word and a blank.
bool begins_a_long_name(const std::vector<fx_parameter>& parameters, const std::string& word) {
  for (const fx_parameter& p : parameters)
    if (p.name.size() > word.size() && p.name.compare(0, word.size(), word) == 0 && p.name[word.size()] == ' ')
      return true;
  return false;
}

}  // namespace

void light_fx::write(std::ostream& out) const {
  out << '<' << class_name_ << ">\n";
  const bool full = writes_full_parameters();
  for (const fx_parameter& p : parameters_) {
    if (full) {
      fx_utils::write_parameter(p, out);
    } else if (holds_text(p)) {
      out << p.name << " \n" << p.s_value;
    } else {
      out << p.name << ' ' << fx_utils::savable(p.value);
    }
    out << '\n';
  }
  out << "</" << class_name_ << ">\n";
}

void light_fx::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  const bool begins = (in >> token) && token.size() == class_name_.size() + 2 && token.front() == '<' &&
                      token.back() == '>' && token.compare(1, class_name_.size(), class_name_) == 0;
  if (!begins) {
    rewind(in, start);
    return;
  }
  const xml_utils::record_scope record = block_reading::effect_record(class_name_);
  const std::string end_tag = "</" + class_name_ + '>';
  bool first_block = true;
  while (in.good() && token != end_tag) {
    const std::istream::pos_type before = in.tellg();
    if (!(in >> token)) break;
    if (token == end_tag) break;
    // Only the tag itself opens a block: a word that merely holds it ("x<fx_parameter>")
    // is no block, and reading it as one would never move past it.
    if (token == "<fx_parameter>") {
      rewind(in, before);
      if (first_block) {
        first_block = false;
        parameters_.clear();
      }
      fx_parameter p("", -1, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, "");
      fx_utils::read_parameter(p, in);
      parameters_.push_back(p);
      continue;
    }
    // A name holding blanks ("invert r") is matched whole: the longest such
    // name that the line starts with, followed by a blank (or ending the
    // line, for a text parameter whose blank was lost).
    if (begins_a_long_name(parameters_, token)) {
      const std::istream::pos_type after_token = in.tellg();
      rewind(in, before);
      in >> std::ws;
      std::string line;
      std::getline(in, line);
      drop_line_end(line);
      std::size_t best = 0;
      fx_parameter* whole = nullptr;
      for (fx_parameter& p : parameters_) {
        const std::size_t n = p.name.size();
        if (n <= best || p.name.find(' ') == std::string::npos || line.compare(0, n, p.name) != 0) continue;
        if (line.size() > n && line[n] != ' ') continue;
        if (line.size() == n && !holds_text(p)) continue;
        best = n;
        whole = &p;
      }
      if (whole != nullptr) {
        if (holds_text(*whole)) {
          std::string text;
          std::getline(in, text);
          drop_line_end(text);
          whole->s_value = text;
        } else {
          std::istringstream value(line.substr(best));
          double v = 0.0;
          if (value >> v) whole->value = v;
          else report_unreadable(whole->name);
        }
        continue;
      }
      rewind(in, after_token);
    }
    fx_parameter* found = nullptr;
    for (fx_parameter& p : parameters_) {
      if (p.name == token) {
        found = &p;
        break;
      }
    }
    // Unknown: only this word is skipped; the next one is read as a name.
    if (found != nullptr) read_compact_value(in, *found);
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == end_tag ? token : std::string(), end_tag);
  apply_parameters();
}

}  // namespace oxel::media::fx
