#pragma once

#include <iosfwd>
#include <string>

namespace oxel::oglui {

class item;

// Classes whose record holds only the base item record write it wrapped as
// "<tag>\n<base> " record " </base> </tag>\n".
void write_base_element(std::ostream& out, const item& it, const std::string& tag);
// Reads such an element into the item's base record. When the stream does not
// start with "<tag>" it is left where it was and false is returned. The
// closing tags are checked as assertions at `source`.
bool read_base_element(std::istream& in, item& it, const std::string& tag, const char* source);

}  // namespace oxel::oglui
