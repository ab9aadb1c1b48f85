#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::cg::detail {

// One uniform variable as the shader text declares it.
struct uniform_declaration {
  std::string name;
  std::string type_name;  // the declared type, e.g. "vec4", "sampler2DRect", a struct's name
  int array_size = -1;    // -1: not an array; 0: an array whose size is not a plain number
  bool is_struct = false; // a struct type or an interface block
  bool operator==(const uniform_declaration&) const = default;
};

// The uniforms declared at file scope, in declaration order, including those
// the compiler would drop as unused. Comments and preprocessor lines are
// skipped without evaluating conditional sections, so a uniform inside
// "#if 0" still counts. Malformed text gives the declarations read before the
// fault; it never throws. A text with several entries puts each entry's own
// uniforms in "#ifdef ENTRY_<entry>" ... "#endif" sections: only the sections
// of `entry` count (an "#else" of such a section counts for every other entry).
std::vector<uniform_declaration> parse_uniform_declarations(std::string_view source,
                                                            std::string_view entry = {});

// Whether `name` can name a GLSL function (letters, digits, '_', not starting with a digit).
bool is_identifier(std::string_view name);

}  // namespace platform::cg::detail
