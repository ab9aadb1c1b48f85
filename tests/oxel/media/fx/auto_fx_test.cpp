/*
 * Feeds small descriptor texts to the reader and compares the resulting fields, ids and warnings,
 * then registers descriptor files with the factory and finally renders through real effects. The
 * rendering tests share one path: a descriptor is written to a temporary folder, an auto_fx is
 * built from its path, given GL resources and inputs, processed into a target, and judged by
 * pixels, draw count or bound values. Menu states and the factory outlive a test, so tests that
 * touch them put them back.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/auto_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

constexpr int shared_program_entry = 53;

// The stream closes on return, so the text is on disk before a reader opens the path. Writing to
// an existing path replaces its content; the folder must already exist.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// A descriptor named `name` whose GLSL program maps each colour channel c
// of its one input to `expression` (in c).
std::string channel_descriptor(const std::string& name, const std::string& expression) {
  // The expression becomes the leading arguments of a vec4, so it must supply three components;
  // alpha passes through unchanged. Callers insert further blocks before </auto_fx> or before the
  // function, so both must stay findable in this text.
  return "<auto_fx>\n<fx_name> " + name + " </fx_name>\n<fx_num_sources> 1 </fx_num_sources>\n"
         "<fx_program_name> main_fp </fx_program_name>\n<fx_program_string_glsl>\n"
         "uniform sampler2DRect source;\nuniform vec2 source_size;\n"
         "void main_fp() {\n  vec4 c = texture2DRect(source, gl_TexCoord[0].xy);\n"
         "  gl_FragColor = vec4(" + expression + ", c.a);\n}\n</fx_program_string_glsl>\n</auto_fx>\n";
}

// Uses EXPECT because a fatal assertion cannot return from a function with a result; after a
// failure the caller still gets whatever was read.
fx_descriptor read_text(const std::string& text) {
  std::istringstream in(text);
  fx_descriptor d;
  EXPECT_TRUE(read_fx_descriptor(in, d)) << text;
  return d;
}

TEST(fx_descriptor_test, parameters_take_ids_kinds_and_ranges_from_their_blocks) {
  // A combo block holds name, value, item count and then label and value pairs: "mode 5 3 a 3 b 5
  // c 7" starts at 5 and has three items. The description for "nobody" matches no parameter and
  // must leave no trace.
  const fx_descriptor d = read_text(
      "<auto_fx> <fx_name> glow </fx_name> <fx_num_sources> 2 </fx_num_sources>\n"
      "<fx_param_double> brightness 0.5 0 1 </fx_param_double>\n"
      "<fx_param_bool> invert 0 </fx_param_bool>\n"
      "<fx_param_combo> mode 5 3 a 3 b 5 c 7 </fx_param_combo>\n"
      "<fx_param_combo> side 0 2 left -2 right 0 </fx_param_combo>\n"
      "<fx_param_time_ms> clock </fx_param_time_ms>\n"
      "<fx_param_desc> <name> invert </name> <description>\nFlips the colours\nof the picture\n</description>\n"
      " </fx_param_desc>\n"
      "<fx_param_desc> <name> nobody </name> <description>\ndropped\n</description>\n</fx_param_desc>\n"
      "<multipass> 2 </multipass> <fx_program_name> glow_fp </fx_program_name>\n"
      "<fx_program_string>\nfloat4 glow_fp() : COLOR { return 1; }\n</fx_program_string>\n</auto_fx>\n");
  EXPECT_EQ(d.name, "glow");
  EXPECT_EQ(d.input_count, 2);
  EXPECT_EQ(d.pass_count, 2);
  EXPECT_EQ(d.program_entry, "glow_fp");
  EXPECT_EQ(d.program_source, "float4 glow_fp() : COLOR { return 1; }\n");
  EXPECT_TRUE(d.glsl_source.empty());
  // Ids count from 1 in block order across all kinds. A combo's expected range is 0 to 1 widened
  // by its item values: 3, 5 and 7 give 0 to 7, while -2 and 0 give -2 to 1.
  const struct {
    const char* name;
    int id;
    int type;
    double value, min, max;
    const char* tooltip;
  } expected[] = {
      {"brightness", 1, fx_parameter_type::slider, 0.5, 0.0, 1.0, ""},
      {"invert", 2, fx_parameter_type::toggle, 0.0, 0.0, 1.0, "Flips the colours\nof the picture"},
      {"mode", 3, fx_parameter_type::combo, 5.0, 0.0, 7.0, ""},
      {"side", 4, fx_parameter_type::combo, 0.0, -2.0, 1.0, ""},
      {"clock", 5, fx_parameter_type::time_ms, 0.0, 0.0, 1.0, ""},
  };
  // Fatal on purpose: the loop runs over the parameters read, and one too many would index past
  // the expected table.
  ASSERT_EQ(d.parameters.size(), std::size(expected));
  for (std::size_t i = 0; i < d.parameters.size(); ++i) {
    const fx_parameter& p = d.parameters[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_EQ(p.id, expected[i].id);
    EXPECT_EQ(p.type, expected[i].type);
    EXPECT_EQ(p.value, expected[i].value);
    EXPECT_EQ(p.default_value, expected[i].value);
    EXPECT_EQ(p.min_value, expected[i].min);
    EXPECT_EQ(p.max_value, expected[i].max);
    EXPECT_EQ(p.tooltip, expected[i].tooltip);
  }
  EXPECT_EQ(d.parameters[2].combo_items.size(), 3u);
  EXPECT_EQ(d.parameters[2].combo_items[2].name, "c");
}

TEST(fx_descriptor_test, damaged_texts_end_without_spinning) {
  // Not a descriptor: nothing is read.
  std::istringstream other("<pfx> <fx_name> x </fx_name>");
  fx_descriptor d;
  // Set beforehand to show that a rejected text leaves the caller's descriptor untouched.
  d.name = "kept";
  EXPECT_FALSE(read_fx_descriptor(other, d));
  EXPECT_EQ(d.name, "kept");

  // A huge item count on a short text stops at the first failed read, with
  // the cut reported once.
  const oxel::test::log_capture log;
  // Two of the claimed 2000000000 items are complete, so exactly those two are kept and the
  // parameter itself survives.
  const fx_descriptor cut = read_text("<auto_fx> <fx_param_combo> mode 0 2000000000 a 1 b 2");
  ASSERT_EQ(cut.parameters.size(), 1u);
  EXPECT_EQ(cut.parameters[0].combo_items.size(), 2u);
  EXPECT_EQ(log.count(WARNING, "mode"), 1);

  // A program block without its closing line takes the rest of the file.
  const fx_descriptor open = read_text("<auto_fx> <fx_program_string_glsl>\nvoid a() {}\nvoid b() {}\n");
  EXPECT_EQ(open.glsl_source, "void a() {}\nvoid b() {}\n");
}

// A descriptor with a closing tag out of place is bad input: one warning
// names it, and what follows the fault is read.
TEST(fx_descriptor_test, a_closing_tag_out_of_place_is_one_warning_naming_the_descriptor) {
  struct row {
    const char* text;
    const char* fault;
    const char* glsl;
  };
  // The rows cover a misspelt closing tag, a missing final one, and a cut inside a program block.
  // The last lacks two closing tags, yet only the inner one may be reported.
  const row rows[] = {
      {"<auto_fx> <fx_name> glow </fx_nam> <fx_num_sources> 2 </fx_num_sources> </auto_fx>",
       "has \"</fx_nam>\" where </fx_name> belongs", ""},
      {"<auto_fx> <fx_name> glow </fx_name> <fx_num_sources> 2 </fx_num_sources>", "ends before </auto_fx>", ""},
      {"<auto_fx> <fx_name> glow </fx_name> <fx_num_sources> 2 </fx_num_sources> <fx_program_string_glsl>\n"
       "void a() {}\n",
       "ends before </fx_program_string_glsl>", "void a() {}\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // A new capture for each row keeps one row's warnings out of the next row's counts.
    const oxel::test::log_capture log;
    const fx_descriptor d = read_text(r.text);
    EXPECT_EQ(d.name, "glow");
    EXPECT_EQ(d.input_count, 2) << "the field after the fault";
    EXPECT_EQ(d.glsl_source, r.glsl);
    EXPECT_EQ(log.count(WARNING, std::string("effect descriptor \"glow\": the saved record ") + r.fault +
                                     "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST(fx_descriptor_test, the_registered_name_is_the_first_one) {
  std::istringstream two("<auto_fx> <fx_name> first </fx_name> <fx_name> second </fx_name> </auto_fx>");
  EXPECT_EQ(read_fx_descriptor_name(two), "first");
  std::istringstream none("<auto_fx> <fx_num_sources> 1 </fx_num_sources> </auto_fx>");
  EXPECT_EQ(read_fx_descriptor_name(none), "");
  // An instance takes the last name.
  oxel::test::temp_folder folder;
  // str() gives the whole text however far the stream has been read, so the file holds both names
  // even though the name reader has already consumed part of it.
  write_file(folder.file("two.vfx"), two.str());
  auto_fx fx(folder.file("two.vfx"));
  EXPECT_TRUE(fx.is_loaded());
  EXPECT_EQ(fx.get_name(), "second");
  auto_fx missing(folder.file("none.vfx"));
  EXPECT_FALSE(missing.is_loaded());
  EXPECT_EQ(missing.get_name(), "auto shader");
  EXPECT_TRUE(missing.get_parameters()->empty());
}

TEST(fx_descriptor_test, the_factory_registers_files_of_sub_folders_under_their_names) {
  // The factory is shared by the whole process; starting from a new one keeps names registered
  // elsewhere from satisfying the checks below.
  singleton<light_fx_factory>::destroy_instance();
  oxel::test::temp_folder folder;
  std::filesystem::create_directories(folder.file("more/deeper"));
  write_file(folder.file("a.vfx"), channel_descriptor("warm", "c.rgb"));
  write_file(folder.file("more/deeper/b.vfx"), channel_descriptor("cold", "c.rgb"));
  // Here the extension is .bak, so the file must be passed over although its content is a valid
  // descriptor. The file with "stray" is the opposite case: right extension, but no opening
  // <auto_fx>.
  write_file(folder.file("more/c.vfx.bak"), channel_descriptor("backup", "c.rgb"));
  write_file(folder.file("more/d.vfx"), channel_descriptor("blur_gauss", "c.rgb"));
  write_file(folder.file("more/e.vfx"), channel_descriptor("tile", "c.rgb"));
  write_file(folder.file("more/f.vfx"), "<fx_name> stray </fx_name>");
  light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
  {
      factory.register_all(folder.path(), {}, "");
  }
  for (const char* name : {"warm", "cold"}) {
    const auto fx = factory.create_fx(name);
    ASSERT_NE(fx, nullptr) << name;
    EXPECT_EQ(fx->get_class_name(), "auto_fx") << name;
  }
  EXPECT_FALSE(factory.knows("backup"));
  EXPECT_FALSE(factory.knows("stray"));
  // Built-ins register later and replace descriptors of their names.
  EXPECT_EQ(factory.create_fx("blur_gauss")->get_class_name(), "blur_gauss_fx");
  EXPECT_EQ(factory.create_fx("tile")->get_class_name(), "tile_fx");
  // This ends the life of the object behind the factory reference, which must not be used
  // afterwards. The next get_instance() builds an empty factory; otherwise "warm" would still be
  // known from the first registration.
  singleton<light_fx_factory>::destroy_instance();

  // Only the allowed names register when there is a list.
  light_fx_factory& narrow = *singleton<light_fx_factory>::get_instance();
  {
      narrow.register_all(folder.path(), {"cold"}, "");
  }
  EXPECT_TRUE(narrow.knows("cold"));
  EXPECT_FALSE(narrow.knows("warm"));
  singleton<light_fx_factory>::destroy_instance();
}

class auto_fx_test : public gl::test::texture_test {
 protected:
  // Returns the path to construct an effect from. Calling it again with the same file name
  // rewrites the file under a living effect, which the reload test depends on.
  std::string descriptor(const std::string& file, const std::string& text) {
    write_file(folder.file(file), text);
    return folder.file(file);
  }
  oxel::test::temp_folder folder;
};

TEST_F(auto_fx_test, an_invert_program_inverts_a_known_picture_exactly) {
  auto_fx fx(descriptor("invert.vfx", channel_descriptor("invert", "1.0 - c.rgb")));
  fx.init();
  const int size = 4;
  std::vector<rgba_f> texels;
  // Each texel differs from the others, so a swapped or shifted pixel shows up. Texel 5 is 80,
  // 215, 200 in 255ths and must come out as 175, 40, 55.
  for (int i = 0; i < size * size; ++i)
    texels.push_back({static_cast<float>(i * 16) / 255.0f, static_cast<float>(255 - i * 8) / 255.0f,
                      static_cast<float>(i % 3 * 100) / 255.0f, 1.0f});
  const rect_texture picture(size, size, texels);
  // With false the target reads back on a 0 to 255 scale, which allows exact comparison with whole
  // numbers; the tests that pass true compare plain shader values.
  shader_target target(size, size, false);
  ASSERT_TRUE(target.complete());
  fx.set_input(0, test::external_texture(picture.name(), size, size));
  fx.process(size, size);
  EXPECT_EQ(fx.get_draw_count(), 1);
  const std::vector<rgba_f> out = target.read();
  for (int i = 0; i < size * size; ++i) {
    EXPECT_EQ(out[static_cast<std::size_t>(i)][0], 255.0f - static_cast<float>(i * 16)) << i;
    EXPECT_EQ(out[static_cast<std::size_t>(i)][1], static_cast<float>(i * 8)) << i;
    EXPECT_EQ(out[static_cast<std::size_t>(i)][2], 255.0f - static_cast<float>(i % 3 * 100)) << i;
  }
  fx.release_gl_resources();
}

TEST_F(auto_fx_test, uniforms_follow_inputs_sizes_then_parameters) {
  // The texture reads are multiplied by zero so that they do not change the colour, but they keep
  // both samplers in use; a GLSL linker may drop uniforms that nothing reads.
  const std::string path = descriptor(
      "two.vfx",
      "<auto_fx> <fx_name> mix </fx_name> <fx_num_sources> 2 </fx_num_sources>\n"
      "<fx_param_double> amount 0.25 0 1 </fx_param_double> <fx_param_time_ms> clock </fx_param_time_ms>\n"
      "<fx_program_name> mix_fp </fx_program_name>\n<fx_program_string_glsl>\n"
      "uniform sampler2DRect a;\nuniform vec2 a_size;\nuniform sampler2DRect b;\nuniform vec2 b_size;\n"
      "uniform float amount;\nuniform float clock;\n"
      "void mix_fp() { gl_FragColor = vec4(amount, clock, a_size.x + b_size.y, 1.0)"
      " + 0.0 * (texture2DRect(a, gl_FragCoord.xy) + texture2DRect(b, gl_FragCoord.xy)); }\n"
      "</fx_program_string_glsl> </auto_fx>\n");
  auto_fx fx(path);
  fx.init();
  // The sizes 8 x 4 and 2 x 6 share no number, so swapped inputs or swapped width and height
  // cannot pass unnoticed.
  const rect_texture a(8, 4, std::vector<rgba_f>(32, rgba_f{1, 0, 0, 1}));
  const rect_texture b(2, 6, std::vector<rgba_f>(12, rgba_f{0, 1, 0, 1}));
  shader_target target(4, 4, true);
  // Too few inputs: nothing is drawn.
  fx.set_input(0, test::external_texture(a.name(), 8, 4));
  fx.process(4, 4);
  EXPECT_EQ(fx.get_draw_count(), 0);

  fx.set_input(1, test::external_texture(b.name(), 2, 6));
  // This is 2^23 + 1 milliseconds, and the clock uniform is expected to be 1, the part beyond
  // 8388608.
  fx.time.from_milliseconds(8388609.0);
  fx.process(4, 4);
  EXPECT_EQ(fx.get_draw_count(), 1);
  const std::vector<double> expected = {static_cast<double>(a.name()), 8, 4, static_cast<double>(b.name()), 2, 6,
                                        0.25, 1.0};
  EXPECT_EQ(fx.get_bound_values(), expected);
  // The program saw the same values at the same indices: the plain square was drawn.
  const rgba_f pixel = target.read()[5];
  // Red is the amount, green the clock, and blue a's width plus b's height, 8 + 6 = 14. The colour
  // does not depend on position, so one pixel is enough.
  EXPECT_FLOAT_EQ(pixel[0], 0.25f);
  EXPECT_FLOAT_EQ(pixel[1], 1.0f);
  EXPECT_FLOAT_EQ(pixel[2], 14.0f);
  fx.release_gl_resources();
}

TEST_F(auto_fx_test, multipass_draws_the_first_pass_then_each_further_one) {
  // A single pass takes one draw; with more, the expected count is the pass number plus one, so 2
  // gives 3 and 3 gives 4.
  const struct {
    int passes;
    int draws;
  } cases[] = {{1, 1}, {2, 3}, {3, 4}};
  const rect_texture picture(4, 4, std::vector<rgba_f>(16, rgba_f{0.5f, 0.5f, 0.5f, 1.0f}));
  for (const auto& c : cases) {
    std::string text = channel_descriptor("passes", "c.rgb * 0.5");
    // The file is rewritten before the effect is constructed, since the constructor is what reads
    // it.
    text.insert(text.find("</auto_fx>"), "<multipass> " + std::to_string(c.passes) + " </multipass>\n");
    auto_fx fx(descriptor("passes.vfx", text));
    fx.init();
    shader_target target(4, 4, true);
    fx.set_input(0, test::external_texture(picture.name(), 4, 4));
    fx.process(4, 4);
    EXPECT_EQ(fx.get_draw_count(), c.draws) << c.passes;
    fx.release_gl_resources();
  }
}

TEST_F(auto_fx_test, one_file_shares_one_program_while_sharing_is_on) {
  const std::string path = descriptor("share.vfx", channel_descriptor("share", "c.rgb"));
  // Switched on before either effect creates its GL resources, because that is when the program is
  // obtained.
  config_singleton::set_static_menu_state(shared_program_entry, true);
  {
    auto_fx first(path);
    auto_fx second(path);
    first.init_gl_resources();
    second.init_gl_resources();
    EXPECT_EQ(&first.get_program(), &second.get_program());
    EXPECT_TRUE(first.get_program().is_loaded());
    // Releasing one user must not unload the program while the other still holds it.
    first.release_gl_resources();
    EXPECT_TRUE(second.get_program().is_loaded());
    second.release_gl_resources();
  }
  // Both sharing effects are gone by now. Two new ones on the same path must each load a program
  // of their own, so releasing one leaves the other loaded. The state also stays off for later
  // tests.
  config_singleton::set_static_menu_state(shared_program_entry, false);
  auto_fx own_a(path);
  auto_fx own_b(path);
  own_a.init_gl_resources();
  own_b.init_gl_resources();
  EXPECT_NE(&own_a.get_program(), &own_b.get_program());
  own_a.release_gl_resources();
  EXPECT_FALSE(own_a.get_program().is_loaded());
  EXPECT_TRUE(own_b.get_program().is_loaded());
  own_b.release_gl_resources();
}

TEST_F(auto_fx_test, the_debug_option_reads_the_file_again_every_tenth_render) {
  constexpr int reload_entry = 22;
  // The uniform has to be declared ahead of its use in the function. Searching for "void main_fp"
  // rather than "main_fp" matters, as the bare name occurs earlier, in the fx_program_name block.
  // The levels used are exact in binary and in six decimals, so they survive the text unchanged.
  auto with_level = [](double level) {
    std::string text = channel_descriptor("live", "c.rgb * level");
    text.insert(text.find("</auto_fx>"),
                "<fx_param_double> level " + std::to_string(level) + " 0 1 </fx_param_double>\n");
    text.insert(text.find("void main_fp"), "uniform float level;\n");
    return text;
  };
  const std::string path = descriptor("live.vfx", with_level(0.25));
  auto_fx fx(path);
  fx.init();
  const rect_texture picture(2, 2, std::vector<rgba_f>(4, rgba_f{0, 0, 1, 1}));
  shader_target target(2, 2, false);
  fx.set_input(0, test::external_texture(picture.name(), 2, 2));
  // Id 1 is the level, the descriptor's only parameter. The value 0.5 is in none of the file
  // versions, so it reveals whether a read has taken place.
  fx.set_parameter_value(1, 0.5, false);
  // Off: the file is read once.
  descriptor("live.vfx", with_level(0.75));
  fx.process(2, 2);
  EXPECT_EQ(fx.get_parameter(1).value, 0.5);
  // On: the first render reads it again (the user's value is lost), then every tenth.
  config_singleton::set_static_menu_state(reload_entry, true);
  fx.process(2, 2);
  EXPECT_EQ(fx.get_parameter(1).value, 0.75);
  descriptor("live.vfx", with_level(0.125));
  // Nine renders after the reload still show the old 0.75; the tenth picks up 0.125.
  for (int i = 1; i < 10; ++i) fx.process(2, 2);
  EXPECT_EQ(fx.get_parameter(1).value, 0.75);
  fx.process(2, 2);
  EXPECT_EQ(fx.get_parameter(1).value, 0.125);
  // A reload replaces the parameter list; appending to it would give three entries by now.
  EXPECT_EQ(fx.get_parameters()->size(), 1u);
  config_singleton::set_static_menu_state(reload_entry, false);
  fx.release_gl_resources();
}

TEST_F(auto_fx_test, a_program_only_in_the_other_language_logs_and_draws_nothing) {
  const std::string path = descriptor(
      "cg.vfx", "<auto_fx> <fx_name> old </fx_name> <fx_program_name> old_fp </fx_program_name>\n"
                "<fx_program_string>\nfloat4 old_fp(float2 t : TEXCOORD0) : COLOR { return float4(1,0,0,1); }\n"
                "</fx_program_string> </auto_fx>\n");
  auto_fx fx(path);
  fx.init();
  const rect_texture picture(2, 2, std::vector<rgba_f>(4, rgba_f{0, 0, 1, 1}));
  shader_target target(2, 2, false);
  // Capturing starts after init(), so the error counted below has to come from setting the input
  // or from processing.
  const oxel::test::log_capture log;
  {
    fx.set_input(0, test::external_texture(picture.name(), 2, 2));
    fx.process(2, 2);
  }
  EXPECT_GE(log.count(ERROR), 1);
  EXPECT_EQ(fx.get_draw_count(), 0);
  // The input is pure blue, so zero blue shows that the picture was not passed through in place of
  // the missing program.
  EXPECT_EQ(target.read()[0][2], 0.0f);
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
