/*
 * Stores one output as tagged text, with each tag and each value on its own line, and reads that
 * form back. Names are reduced to one line on entry because the reader takes the name line by
 * line.
 */
#include "header/varelo_output.h"

#include "header/project_text.h"
#include "oxel/xml_utils.h"

namespace {

void write_number(std::ostream& out, const char* tag, int value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

varelo_output::varelo_output(std::string name_text, std::string label_text, int output_id)
    : name(Varelo::project_text::one_line(std::move(name_text))),
      label(std::move(label_text)),
      id(output_id) {}

void varelo_output::set_name(const std::string& text) { name = Varelo::project_text::one_line(text); }

void varelo_output::write(std::ostream& out) const {
  out << "<varelo_output>\n";
  Varelo::project_text::write_text_value(out, "name", name);
  write_number(out, "id", id);
  write_number(out, "c_width", c_width);
  write_number(out, "c_height", c_height);
  write_number(out, "o_x", o_x);
  write_number(out, "o_y", o_y);
  write_number(out, "linked_output", linked_output);
  out << "</varelo_output>\n";
}

// The last line before </name> wins, and the placeholder no_name becomes an empty name. If the
// input ends first, token stays empty and that is what check_close receives.
bool varelo_output::read_name(std::istream& in, std::string& value) {
  value.clear();
  std::string line;
  Varelo::project_text::read_line(in, line);  // rest of the tag's line
  std::string token;
  while (in.good() && Varelo::project_text::read_line(in, line)) {
    if (line == "</name>") {
      token = line;
      break;
    }
    value = oxel::xml_utils::unescape_text(line);
  }
  if (value == "no_name") value.clear();
  return Varelo::project_text::check_close(token, "</name>", "varelo_output");
}

void varelo_output::read(std::istream& in) {
  using Varelo::project_text::read_value;
  const auto start = in.tellg();
  std::string token;
  in >> token;
  // The record must end with the tag that matches its opening one, so a projector_data block runs
  // to </projector_data>; write() emits only the varelo_output form.
  std::string close_tag;
  if (token == "<varelo_output>") {
    close_tag = "</varelo_output>";
  } else if (token == "<projector_data>") {
    close_tag = "</projector_data>";
  } else {
    // Clearing comes first because seekg does nothing on a failed stream; the caller then finds
    // the unrecognised token unread.
    in.clear();
    in.seekg(start);
    return;
  }
  struct int_field {
    const char* tag;
    int* value;
  };
  const int_field fields[] = {{"id", &id},   {"c_width", &c_width}, {"c_height", &c_height},
                              {"o_x", &o_x}, {"o_y", &o_y},         {"linked_output", &linked_output}};
  while (in.good() && token != close_tag) {
    // At the end of input the extraction can leave the string untouched, which would handle the
    // previous tag twice.
    token.clear();
    in >> token;
    if (token == "<name>") {
      read_name(in, name);
      continue;
    }
    // Fields may come in any order, and one that is absent keeps its current value.
    for (const int_field& f : fields) {
      if (token == std::string("<") + f.tag + ">") {
        read_value(in, f.tag, *f.value, "varelo_output");
        break;
      }
    }
  }
  Varelo::project_text::check_close(token, close_tag, "varelo_output");
}
