/*
 * Keeps a document of projector outputs, UI options and canvas settings, and converts it to and
 * from tagged text. write() emits the values between tags, and read() takes them back token by
 * token, provided the opening tag is there. Output ids come from a running counter that is itself
 * part of the document: add_output() draws from it and remove_output() resets it once the list is
 * empty. read() ends with repair_output_ids(), which brings the loaded ids and the counter into
 * line.
 */
#include "header/varelo_data.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>

#include "header/project_text.h"

namespace {

void write_number(std::ostream& out, const char* tag, int value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

}  // namespace

varelo_data::varelo_data(const std::string& key) : ip_id(Varelo::project_text::one_line(key)) {}

void varelo_data::set_ip_id(const std::string& text) { ip_id = Varelo::project_text::one_line(text); }

// The id counter is compared too, so documents with equal outputs still differ if their next
// output would get another id.
bool varelo_data::operator==(const varelo_data& other) const {
  return outputs == other.outputs && ui == other.ui && ip_id == other.ip_id &&
         canvas_width == other.canvas_width && canvas_height == other.canvas_height &&
         varelo_type == other.varelo_type && auto_window_creation == other.auto_window_creation &&
         letter_boxed_window == other.letter_boxed_window && msaa == other.msaa &&
         next_generate_projector_id == other.next_generate_projector_id;
}

// The id is the counter's value and the label shows that value plus one, padded to two digits: id
// 0 gives " 01", id 9 gives " 10". The sum is made in long long because n + 1 would overflow at
// INT_MAX, where the counter stays put.
varelo_output& varelo_data::add_output() {
  const int n = next_generate_projector_id;
  const long long number_value = static_cast<long long>(n) + 1;
  next_generate_projector_id = n == INT_MAX ? n : n + 1;
  const std::string number =
      std::string(" ") + (number_value < 10 ? "0" : "") + std::to_string(number_value);
  outputs.emplace_back(ip_id + number, ip_id + number, n);
  return outputs.back();
}

// An index out of range removes nothing. Removing one of several outputs leaves the counter alone,
// so the next output does not take the freed number; numbering restarts only when the list is
// empty.
void varelo_data::remove_output(int index) {
  if (index >= 0 && index < get_output_count()) outputs.erase(std::next(outputs.begin(), index));
  if (outputs.empty()) next_generate_projector_id = 0;
}

// The pointer refers to the stored element, not a copy, so it must not be used after that output
// is removed or read() clears the list.
varelo_output* varelo_data::get_output(int index) {
  if (index < 0 || index >= get_output_count()) return nullptr;
  return &*std::next(outputs.begin(), index);
}

std::vector<varelo_output*> varelo_data::get_outputs() {
  std::vector<varelo_output*> all;
  for (varelo_output& o : outputs) all.push_back(&o);
  return all;
}

void varelo_data::write(std::ostream& out) const {
  out << "<varelo_data>\n";
  out << "<next_generate_projector_id> " << next_generate_projector_id << " </next_generate_projector_id>\n";
  out << "<outputs>\n";
  for (const varelo_output& o : outputs) {
    out << "<output_iter>\n";
    o.write(out);
    out << "\n</output_iter>\n";
  }
  out << "\n</outputs>\n";
  out << "<ui_options>\n";
  ui.write(out);
  out << "</ui_options>\n";
  Varelo::project_text::write_text_value(out, "ip_id", ip_id);
  write_number(out, "canvas_width", canvas_width);
  write_number(out, "canvas_height", canvas_height);
  write_number(out, "varelo_type", varelo_type);
  write_number(out, "auto_window_creation", auto_window_creation ? 1 : 0);
  write_number(out, "letter_boxed_window", letter_boxed_window ? 1 : 0);
  write_number(out, "msaa", msaa ? 1 : 0);
  out << "</varelo_data>\n";
}

void varelo_data::read(std::istream& in) {
  using Varelo::project_text::check_close;
  using Varelo::project_text::expect_close;
  using Varelo::project_text::read_value;
  const auto start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<varelo_data>") {
    // seekg() does nothing while the fail flag is set, as it is after reading from empty input, so
    // the flags are cleared first. The object is still unchanged here.
    in.clear();
    in.seekg(start);
    return;
  }
  // Only the outputs are emptied; a setting whose tag is absent from the input keeps its present
  // value.
  outputs.clear();
  // add_output() advances the member while outputs load, so the stored counter is held apart and
  // put in place afterwards. With a stored 5 and two outputs, the member is overwritten with 5 at
  // the end.
  int counter = next_generate_projector_id;
  while (in.good() && token != "</varelo_data>") {
    // At end of input the extraction can leave the string untouched; without clearing, the
    // previous tag would be handled again.
    token.clear();
    in >> token;
    if (token == "<next_generate_projector_id>") {
      read_value(in, "next_generate_projector_id", counter, "varelo_data");
    } else if (token == "<outputs>") {
      while (in.good() && token != "</outputs>") {
        token.clear();
        in >> token;
        if (token == "<output_iter>") {
          // The new output starts with a generated id and label, then read() fills it from the
          // input.
          add_output().read(in);
          expect_close(in, "</output_iter>", "varelo_data outputs");
        }
      }
      check_close(token, "</outputs>", "varelo_data");
    } else if (token == "<ui_options>") {
      ui.read(in);
      expect_close(in, "</ui_options>", "varelo_data");
    } else if (token == "<ip_id>") {
      Varelo::project_text::read_text_value(in, "ip_id", ip_id);
    } else if (token == "<canvas_width>") {
      read_value(in, "canvas_width", canvas_width, "varelo_data");
    } else if (token == "<canvas_height>") {
      read_value(in, "canvas_height", canvas_height, "varelo_data");
    } else if (token == "<controller>") {
      bool controller = false;
      if (read_value(in, "controller", controller, "varelo_data") || !in.fail()) {
        varelo_type = controller ? 0 : 2;
      }
    } else if (token == "<varelo_type>") {
      // The number is parsed only to move past it. The type ends as 0, even if an earlier
      // controller tag had set 2.
      int ignored = 0;
      read_value(in, "varelo_type", ignored, "varelo_data");
      varelo_type = 0;
    } else if (token == "<auto_window_creation>") {
      read_value(in, "auto_window_creation", auto_window_creation, "varelo_data");
    } else if (token == "<letter_boxed_window>") {
      read_value(in, "letter_boxed_window", letter_boxed_window, "varelo_data");
    } else if (token == "<msaa>") {
      read_value(in, "msaa", msaa, "varelo_data");
    }
  }
  check_close(token, "</varelo_data>", "varelo_data");
  next_generate_projector_id = counter;
  repair_output_ids();
}

// The first output with a given id keeps it; a later duplicate or a negative id takes the
// counter's value. With the counter at 1, ids 0, 0, 1 become 0, 1, 2: the second moves to 1, which
// makes the third a duplicate in turn.
void varelo_data::repair_output_ids() {
  int highest = -1;
  std::set<int> used;
  for (varelo_output& o : outputs) {
    highest = std::max(highest, o.id);
    if (highest < INT_MAX) next_generate_projector_id = std::max(next_generate_projector_id, highest + 1);
    if (o.id < 0 || used.count(o.id) != 0) {
      o.id = next_generate_projector_id;
      if (next_generate_projector_id < INT_MAX) ++next_generate_projector_id;
    }
    used.insert(o.id);
  }
}
