#include "oxel/physics/particle/particle_element.h"

#include "oxel/assert.h"

namespace oxel::physics::particle {

bool check_close_tag(const std::string& token, const std::string& expected, const char* source, unsigned line) {
  if (token == expected) return true;
  const std::string expression = "token == \"" + expected + "\"";
  report_assertion(false, expression.c_str(), source, line, nullptr);
  return false;
}

bool read_particle_element(std::istream& in, const std::string& name, const char* source,
                           const std::vector<element_base>& bases,
                           const std::function<void(std::istream&, const std::string&)>& own_tag) {
  const std::string open = '<' + name + '>';
  const std::string close = "</" + name + '>';
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    in.clear();
    in.seekg(at);
    return false;
  }
  while (token != close && in >> token) {
    if (token == close) break;
    const element_base* base = nullptr;
    for (const element_base& b : bases)
      if (b.tag == token) base = &b;
    if (base != nullptr) {
      base->read(in);
      token.clear();
      in >> token;
      check_close_tag(token, "</" + base->tag.substr(1), source, __LINE__);
    } else if (own_tag) {
      own_tag(in, token);
    }
  }
  check_close_tag(token, close, source, __LINE__);
  return true;
}

}  // namespace oxel::physics::particle
