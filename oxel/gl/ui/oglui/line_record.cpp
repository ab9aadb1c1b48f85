// The `<line>` record of a line.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/line.h"

namespace oxel::oglui {

void line::write(std::ostream& out) const {
  out << "<line>\n<line_item> ";
  item::write(out);
  out << " </line_item> "
      << "<vertical> " << vertical_ << " </vertical> "
      << "<line_width> " << line_width_ << " </line_width> "
      << "<manipulable> " << manipulable_ << " </manipulable> "
      << "</line>\n";
}

void line::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<line>") {
    detail::rewind(in, start);
    return;
  }
  // The values are stored directly; the cursor is left as it is.
  while (in && token != "</line>") {
    if (!(in >> token)) break;
    if (token == "<line_item>") {
      item::read(in);
      OXEL_EXPECT_RECORD_CLOSE(in, "</line_item>");
    } else if (token == "<vertical>") {
      OXEL_READ_RECORD_VALUE(in, "vertical", vertical_);
    } else if (token == "<line_width>") {
      OXEL_READ_RECORD_VALUE(in, "line_width", line_width_);
    } else if (token == "<manipulable>") {
      OXEL_READ_RECORD_VALUE(in, "manipulable", manipulable_);
    }
  }
  OXEL_CHECK_RECORD_CLOSE(token, "</line>");
}

}  // namespace oxel::oglui
