/*
 * Saves and loads a grouping node as one tagged block, with the shared primitive block in its base
 * element and null_id in its lt_id element.
 */
#include <string>

#include "oxel/assert.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/sg_xml.h"

namespace oxel::sg {

namespace {

constexpr const char* null_source = "oxel/sg/null_primitive_impl";

}  // namespace

std::ostream& null_primitive::save(std::ostream& out) const {
  out << "<null_primitive>\n<base>\n";
  write_primitive_block(out);
  out << "</base>\n<lt_id>\n" << null_id << "\n</lt_id>\n\n</null_primitive>\n";
  return out;
}

std::istream& null_primitive::load(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<null_primitive>") {
    block::rewind(in, start);
    return in;
  }
  // The elements may come in either order or be absent; an unknown token is passed over, and a
  // missing lt_id leaves null_id as it was.
  while (in >> token && token != "</null_primitive>") {
    if (token == "<base>") {
      read_primitive_block(in);
      block::expect_close(in, "</base>", null_source);
    } else if (token == "<lt_id>") {
      in >> null_id;
      block::expect_close(in, "</lt_id>", null_source);
    }
  }
  xml::check_close(token, "</null_primitive>", null_source);
  return in;
}

}  // namespace oxel::sg
