// The tagged-text record of the combo.
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken field, so a log points at the combo reader.
constexpr const char* record_source = "oxel/gl/ui/oglui/combo_impl";

// One "<ci>" entry whose opening tag was taken; false when it is broken.
bool read_entry(std::istream& in, std::string& name, int& id) {
  // Fields must come in the order write puts them, name before id. The first mismatch gives false,
  // perhaps with name already filled, so the caller uses the values only on true.
  std::string token;
  if (!(in >> token) || !xml_utils::check_closing_tag(token, "<name>", record_source, __LINE__)) return false;
  // The name is read as a line, which is why write puts it on a line of its own; spaces inside it
  // survive.
  if (!xml_utils::read_line_value(in, "name", name)) return false;
  if (!(in >> token) || !xml_utils::check_closing_tag(token, "<id>", record_source, __LINE__)) return false;
  if (!xml_utils::read_field(in, "id", record_source, __LINE__, id)) return false;
  return xml_utils::expect_closing_tag(in, "</ci>", record_source, __LINE__);
}

}  // namespace

void combo::write(std::ostream& out) const {
  out << "<combo>\n<combo_item> ";
  item::write(out);
  out << " </combo_item> ";
  // An entry "Dark red" with id 3 gives "<ci> <name>", the name on its own line, "</name>", then
  // "<id> 3 </id> </ci>". The blanks between the tags are needed because read takes tokens split
  // at white space.
  for (const combo_item& entry : entries_)
    out << "<ci> <name>\n" << xml_utils::escape_text(entry.name) << "\n</name>\n<id> " << entry.id << " </id> </ci> ";
  // This is a position in entries_, not an entry's id, so the order of the entries above matters.
  out << "<selected> " << selected_index_ << " </selected> ";
  out << "<highlighted> " << highlighted_index_ << " </highlighted> ";
  out << "</combo>\n";
}

void combo::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "combo")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "combo");
  // Reached only once the opening tag is found; a stream without it leaves the present entries
  // alone.
  entries_.clear();
  std::string token;
  // Tokens that match no branch are skipped one at a time.
  while (in >> token && token != "</combo>") {
    if (token == "<combo_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</combo_item>", record_source, __LINE__);
    } else if (token == "<ci>") {
      std::string name;
      int id = -1;
      // A broken entry is dropped and the loop goes on from where read_entry stopped, so the
      // entries after it move up one index.
      if (read_entry(in, name, id)) entries_.emplace_back(name, id);
    } else if (token == "<selected>") {
      xml_utils::read_field(in, "selected", record_source, __LINE__, selected_index_);
    } else if (token == "<highlighted>") {
      xml_utils::read_field(in, "highlighted", record_source, __LINE__, highlighted_index_);
    }
  }
  // The loop also ends when the stream runs out, and token may then still hold an earlier tag, so
  // the stream is passed along with it.
  xml_utils::record_closes(xml_utils::token_met(in, token), "</combo>");
}

}  // namespace oxel::oglui
