/*
 * Reads the tagged text element that particle classes share, token by token, and logs closing tags
 * that do not match. The element reader tests the opening tag, then hands base tags to the
 * parent's reader and other tokens to the class's own callback, until the closing tag or the end
 * of the text. The close checks turn a source name into an element name for their messages.
 */
#include "oxel/physics/particle/particle_element.h"

#include "oxel/graph/graph_module.h"

namespace oxel::physics::particle {

namespace {

// The element a reader's source name reads: "particle_emitter" for
// "oxel/physics/particle/particle_emitter_impl".
std::string element_of(const std::string& source) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string name = source.substr(source.find_last_of('/') + 1);
  const std::string suffix = "_impl";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

std::string record_of(const std::string& element) { return "particle record <" + element + ">"; }

bool check_element_close(const std::string& token, const std::string& expected, const std::string& element) {
  return graph::check_record_close(token, expected, record_of(element));
}

// What the scopes of one element's readers share: an element's bases are
// read inside it, as parts of the same record.
constexpr char element_scope_key = 0;

}  // namespace

bool check_close_tag(const std::string& token, const std::string& expected, const char* source) {
  return check_element_close(token, expected, element_of(source));
}

bool expect_close_tag(std::istream& in, const std::string& expected, const char* source) {
  return xml_utils::expect_close(in, expected, [source](const std::string& found, const std::string& tag) {
    xml_utils::report_record_close("graph", record_of(element_of(source)), found, tag);
  });
}

bool read_particle_element(std::istream& in, const std::string& name, const std::vector<element_base>& bases,
                           const std::function<void(std::istream&, const std::string&)>& own_tag) {
  const std::string open = '<' + name + '>';
  const std::string close = "</" + name + '>';
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    // A failed extraction leaves error flags set, and seekg does nothing on a failed stream, so
    // the flags are cleared first.
    in.clear();
    in.seekg(at);
    return false;
  }
  // Made after the opening tag has matched, so a refused element opens no scope; it lasts until
  // the function returns.
  const xml_utils::record_scope record(xml_utils::record_scope::part, nullptr, &element_scope_key, "graph");
  // The token is tested before the next one is read because a base may have left the element's own
  // closing tag in it.
  while (token != close && in >> token) {
    if (token == close) break;
    const element_base* base = nullptr;
    for (const element_base& b : bases)
      if (b.tag == token) base = &b;
    if (base != nullptr) {
      base->read(in);
      // Extraction at the end of the text can leave the old token in place; cleared, it stays
      // empty and is reported as ended text.
      token.clear();
      in >> token;
      // For the tag "<base_v2>" the expected text is "</base_v2>".
      check_element_close(token, "</" + base->tag.substr(1), name);
    } else if (own_tag) {
      own_tag(in, token);
    }
  }
  check_element_close(graph::token_met(in, token), close, name);
  return true;
}

}  // namespace oxel::physics::particle
