// The `<icon>` record of an icon; its texture is not saved.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/icon.h"

namespace oxel::oglui {

void icon::write(std::ostream& out) const {
  out << "<icon>\n<icon_item> ";
  item::write(out);
  out << " </icon_item> </icon>\n";
}

void icon::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<icon>") {
    detail::rewind(in, start);
    return;
  }
  while (in && token != "</icon>") {
    if (!(in >> token)) break;
    if (token == "<icon_item>") {
      item::read(in);
      OXEL_EXPECT_RECORD_CLOSE(in, "</icon_item>");
    }
  }
  OXEL_CHECK_RECORD_CLOSE(token, "</icon>");
}

}  // namespace oxel::oglui
