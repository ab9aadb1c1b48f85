#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

// The envelope every particle class's saved element shares: the class's
// opening tag, a base tag around the parent's element, the class's own tags,
// its closing tag. Readers take tags in any order, skip unknown tokens, and
// log (without stopping at) a wrong closing tag, naming the class's element.
namespace oxel::physics::particle {

// Logs a WARNING naming the element that `source` reads ("oxel/physics/
// particle/particle_emitter_impl": <particle_emitter>), `expected` and
// `token` when `token` differs (empty: the text ended first). True when it
// is `expected`.
bool check_close_tag(const std::string& token, const std::string& expected, const char* source);
// Reads the next token and checks it as check_close_tag does.
bool expect_close_tag(std::istream& in, const std::string& expected, const char* source);

// A base tag the element accepts ("<base>", "<base_v2>", ...) and the
// reader of the parent element it holds.
struct element_base {
  std::string tag;
  std::function<void(std::istream&)> read;
};

// Reads the element `name` when the stream's next token opens it; otherwise
// leaves the stream where it was and answers false. `own_tag` is handed every
// other token of the element with the stream after it, and reads the tag's
// value and closing tag.
bool read_particle_element(std::istream& in, const std::string& name, const std::vector<element_base>& bases,
                           const std::function<void(std::istream&, const std::string&)>& own_tag = nullptr);

// Reads one value and then the tag's closing tag (checked).
template <class T>
void read_tag_value(std::istream& in, const std::string& close, T& value, const char* source) {
  in >> value;
  expect_close_tag(in, close, source);
}

}  // namespace oxel::physics::particle
