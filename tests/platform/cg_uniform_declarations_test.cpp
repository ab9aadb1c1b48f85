/*
 * Checks how uniform declarations are read out of shader text and how the source for one entry is
 * put together. Most tests are tables: each row's text goes through parse_uniform_declarations and
 * the returned list must equal the expected one, order included. Further tests narrow a text to a
 * single entry's sections, check which names may serve as entries, and look at the order of the
 * pieces in an assembled source. Shaders are handled purely as text here, so no test creates a
 * window or a GL context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cg/cg_internal.h"
#include "platform/cg/uniform_declarations_internal.h"

namespace platform::cg::detail {

// GoogleTest finds PrintTo by argument-dependent lookup, which would not look into the anonymous
// namespace below, so it is defined before that one opens. With it a mismatch prints readable
// fields.
void PrintTo(const uniform_declaration& d, std::ostream* os) {
  *os << "{" << d.name << ", " << d.type_name << ", " << d.array_size << ", " << d.is_struct << "}";
}

namespace {

using list = std::vector<uniform_declaration>;

// Rows name only the leading members of a declaration and leave the rest to their defaults. The
// array size is written as -1 only where is_struct has to follow it.
struct parse_case {
  const char* what;
  const char* source;
  list expected;
};

TEST(cg_uniform_declarations, uniforms_come_in_declaration_order) {
  // An array size is kept when it is a literal: `palette[3]` gives 3, while `weights[COUNT]` gives
  // 0 because macros are not expanded. An inline struct has no type name, so that field is empty.
  // An interface block is listed under its instance name, with the block name as its type:
  // `settings { ... } current` becomes {"current", "settings", -1, true}.
  const parse_case cases[] = {
      {"plain declarations keep their order, not the alphabet's",
       "uniform vec4 zeta;\nuniform float alpha;\nvoid main() {}\n",
       {{"zeta", "vec4"}, {"alpha", "float"}}},
      {"several names in one declaration, with initialisers",
       "uniform vec3 a = vec3(1.0, 2.0, 3.0), b, c = vec3(0.0);",
       {{"a", "vec3"}, {"b", "vec3"}, {"c", "vec3"}}},
      {"arrays after the name or after the type, sizes that are not numbers",
       "uniform vec4 palette[3];\nuniform mat4[2] bones;\nuniform float weights[COUNT];",
       {{"palette", "vec4", 3}, {"bones", "mat4", 2}, {"weights", "float", 0}}},
      {"qualifiers and layouts before the type",
       "layout(location = 2) uniform highp vec2 offset;\nuniform lowp sampler2DRect image;",
       {{"offset", "vec2"}, {"image", "sampler2DRect"}}},
      {"comments and directives hide nothing but themselves",
       "#version 150 compatibility\n// uniform float commented;\n/* uniform float block;\n*/"
       "uniform float kept; #notadirective\n#define X \\\n uniform float continued;\n"
       "uniform float after;",
       {{"kept", "float"}, {"after", "float"}}},
      {"conditional sections are not evaluated",
       "#if 0\nuniform float disabled;\n#endif\nuniform float enabled;",
       {{"disabled", "float"}, {"enabled", "float"}}},
      {"structs by name, inline structs and interface blocks",
       "struct light { vec3 position; float range; };\nuniform light lamp;\n"
       "uniform struct { float x; } inline_one;\n"
       "uniform settings { vec4 tint; float gain; } current;\nuniform float last;",
       {{"lamp", "light", -1, true},
        {"inline_one", "", -1, true},
        {"current", "settings", -1, true},
        {"last", "float"}}},
      {"locals, parameters and members named uniform-like are not uniforms",
       "float gain;\nvoid f(float uniform_value) { float uniform_x = 1.0; }\n"
       "uniform float real;",
       {{"real", "float"}}},
  };
  // EXPECT lets the remaining rows run after a mismatch, and c.what tells which row failed.
  for (const parse_case& c : cases)
    EXPECT_EQ(parse_uniform_declarations(c.source), c.expected) << c.what;
}

TEST(cg_uniform_declarations, malformed_text_gives_what_was_read_before_the_fault) {
  // No row may hang or lose earlier results. `b[3` without its bracket still yields b, but with
  // size 0 and not 3. An unclosed block never reaches an instance name, so its block name serves
  // as both name and type. After `uniform ;` reading resumes with the next declaration.
  const parse_case cases[] = {
      {"empty text", "", {}},
      {"uniform at the very end", "uniform", {}},
      {"type without a name", "uniform vec4", {}},
      {"unclosed comment", "uniform float a; /* uniform float b;", {{"a", "float"}}},
      {"unclosed array size", "uniform float a; uniform float b[3", {{"a", "float"}, {"b", "float", 0}}},
      {"unclosed block", "uniform float a; uniform blk { float x;", {{"a", "float"}, {"blk", "blk", -1, true}}},
      {"punctuation in place of a type", "uniform ; uniform float a;", {{"a", "float"}}},
      {"stray closing braces", "}}} uniform float a;", {{"a", "float"}}},
  };
  for (const parse_case& c : cases)
    EXPECT_EQ(parse_uniform_declarations(c.source), c.expected) << c.what;
}

// A text with several entries: shared uniforms, then each entry's section.
TEST(cg_uniform_declarations, an_entry_sees_the_shared_uniforms_and_its_own_sections_only) {
  // The `#if 0` nested in the first section has its own `#endif`, which must not end the section:
  // first_gain comes after it and still belongs to first_fp. ENTRY_first is a prefix of
  // ENTRY_first_fp, so prefix_only would show up if names were compared by prefix.
  const char* source =
      "uniform sampler2DRect texture;\n"
      "#ifdef ENTRY_first_fp\n"
      "uniform vec2 first_size;\n"
      "#if 0\nuniform float first_hidden;\n#endif\n"
      "uniform float first_gain;\n"
      "void first_fp() {}\n"
      "#endif\n"
      "#  ifdef   ENTRY_second_fp\n"
      "uniform vec4 second_colour;\n"
      "#else\n"
      "uniform float not_second;\n"
      "#endif\n"
      "#ifdef ENTRY_first\nuniform float prefix_only;\n#endif\n"
      "uniform float shared_last;\n";
  // first_fp also gets not_second, since the `#else` branch applies to every entry but second_fp.
  // An empty entry matches no section and so sees the shared uniforms and that `#else` branch.
  const struct {
    const char* entry;
    list expected;
  } cases[] = {
      {"first_fp",
       {{"texture", "sampler2DRect"}, {"first_size", "vec2"}, {"first_hidden", "float"},
        {"first_gain", "float"}, {"not_second", "float"}, {"shared_last", "float"}}},
      {"second_fp", {{"texture", "sampler2DRect"}, {"second_colour", "vec4"}, {"shared_last", "float"}}},
      {"", {{"texture", "sampler2DRect"}, {"not_second", "float"}, {"shared_last", "float"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_uniform_declarations(source, c.entry), c.expected) << c.entry;
}

TEST(cg_uniform_declarations, entry_names_must_be_identifiers) {
  // An entry has to work as a function name and as the tail of an `ENTRY_` macro, which rules out
  // empty text, a leading digit, spaces and punctuation.
  for (const char* good : {"main", "blend_fp", "_x1"}) EXPECT_TRUE(is_identifier(good)) << good;
  for (const char* bad : {"", "1st", "a b", "f();", "x-y"}) EXPECT_FALSE(is_identifier(bad)) << bad;
}

}  // namespace
}  // namespace platform::cg::detail

namespace platform::cg::detail {
namespace {

// The "#extension" lines a text opens with go ahead of the library's code,
// after the version; later lines keep their numbers.
TEST(cg_assemble_source, opening_extension_lines_go_before_the_library) {
  const std::string text = assemble_source("#extension GL_EXT_a : require\n#extension GL_EXT_b : enable\nvoid f_fp() {}\n", "f_fp");
  const std::size_t a = text.find("#extension GL_EXT_a : require\n");
  const std::size_t b = text.find("#extension GL_EXT_b : enable\n");
  const std::size_t code = text.find("void f_fp()");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(code, std::string::npos);
  // rfind with position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("#version 130\n", 0), 0u);
  EXPECT_LT(a, b);
  EXPECT_LT(b, text.find("#define ENTRY_f_fp"));
  // The text passed in does not contain "saturate", so its first occurrence marks the library's
  // code.
  EXPECT_LT(text.find("saturate"), code) << "the library comes between";
  EXPECT_GT(text.find("saturate"), b);
  EXPECT_NE(text.find("#line 3\nvoid f_fp()"), std::string::npos);
  // A text without them keeps line 1.
  EXPECT_NE(assemble_source("void g_fp() {}\n", "g_fp").find("#line 1\nvoid g_fp()"), std::string::npos);
}

}  // namespace
}  // namespace platform::cg::detail
