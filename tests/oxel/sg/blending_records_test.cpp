// The blending records: the options, the per-projector parameters, the <bi>
// section, the type names and the float PPM pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/blending_parameters_data.h"
#include "oxel/blending/blending_tools.h"
#include "oxel/blending/mask_blending.h"
#include "tests/support/temp_folder.h"

namespace oxel::blending {
namespace {

TEST(blending_records, the_writers_give_the_saved_texts) {
  // The switches and the mask size are set away from their defaults (on, no debug, 512 by 512,
  // type 7), so a field that is lost in writing or reading shows up in the comparison below.
  blending_tools o;
  o.preset_mix_time = 1.5;
  o.mask_width = 64;
  o.mask_height = 32;
  o.blending_blur = 2;
  o.blending_zone_size = 12.5;
  o.enable_blending = false;
  o.blending_type = 3;
  o.show_blending_debug = true;
  std::ostringstream options;
  o.write(options);
  // The text is compared to the last blank, including the uneven ones before some tags. Booleans
  // are written as 1 and 0.
  EXPECT_EQ(options.str(),
            "<blending_options>\n<preset_mix_time> 1.5 </preset_mix_time>\n<mask_width> 64 </mask_width>\n"
            "<mask_height> 32 </mask_height>\n <blending_blur> 2 </blending_blur>\n"
            " <blending_zone_size> 12.5 </blending_zone_size>\n <enable_blending> 0 </enable_blending>\n"
            "<blending_type> 3 </blending_type>\n<show_blending_debug> 1 </show_blending_debug>\n"
            "</blending_options>\n");

  blending_parameters_data p;
  p.brightness = 0.1;
  p.contrast = 0.9;
  p.proj_gamma_new = 0.8;
  p.alpha_brightness = 0.2;
  p.alpha_contrast = 1.1;
  p.alpha_gamma_new = 2.4;
  p.alpha_blend_1 = 0.7;
  p.alpha_offset_x = 3;
  p.alpha_offset_y = -4;
  p.black_level = 0.05;
  p.black_level_gamma = 1.8;
  std::ostringstream parameters;
  p.write(parameters);
  // The missing blank before the closing proj_gamma_new tag and the doubled blanks further on
  // belong to the saved form. The order differs from that of the assignments above: black_level
  // comes before the offsets.
  EXPECT_EQ(parameters.str(),
            "<blending_parameters_data>\n<brightness> 0.1 </brightness> <contrast> 0.9 </contrast> "
            "<proj_gamma_new> 0.8</proj_gamma_new>\n<alpha_brightness> 0.2 </alpha_brightness> "
            "<alpha_contrast> 1.1 </alpha_contrast> <alpha_gamma_new> 2.4 </alpha_gamma_new> "
            "<alpha_blend_1> 0.7 </alpha_blend_1>  <black_level> 0.05 </black_level>  "
            "<alpha_offset_x> 3 </alpha_offset_x>  <alpha_offset_y> -4 </alpha_offset_y>  "
            "<black_level_gamma> 1.8 </black_level_gamma> </blending_parameters_data>\n");

  // Both read back equal; a fresh record reads the other's values.
  blending_tools options_again;
  std::istringstream options_in(options.str());
  options_again.read(options_in);
  EXPECT_EQ(options_again.preset_mix_time, 1.5);
  EXPECT_EQ(options_again.mask_width, 64);
  EXPECT_EQ(options_again.mask_height, 32);
  EXPECT_EQ(options_again.blending_blur, 2.0);
  EXPECT_EQ(options_again.blending_zone_size, 12.5);
  EXPECT_FALSE(options_again.enable_blending);
  EXPECT_EQ(options_again.blending_type, 3);
  EXPECT_TRUE(options_again.show_blending_debug);
  blending_parameters_data parameters_again;
  std::istringstream parameters_in(parameters.str());
  // The reader has to split "0.8</proj_gamma_new>" although no blank parts the number from the
  // tag. Exact equality can be asked for because these short decimals parse back to the same
  // doubles.
  parameters_again.read(parameters_in);
  EXPECT_EQ(parameters_again, p);
}

TEST(blending_tools, new_options_are_on_at_512_with_type_7_and_round_trip) {
  const blending_tools fresh;
  EXPECT_TRUE(fresh.enable_blending);
  EXPECT_FALSE(fresh.show_blending_debug);
  EXPECT_EQ(fresh.mask_width, 512);
  EXPECT_EQ(fresh.mask_height, 512);
  EXPECT_EQ(fresh.blending_type, 7);
  blending_tools changed;
  changed.mask_width = 640;
  changed.blending_type = 3;
  changed.blending_blur = 0.5;
  changed.show_blending_debug = true;
  std::ostringstream out;
  changed.write(out);
  blending_tools read;
  std::istringstream in(out.str());
  read.read(in);
  EXPECT_EQ(read.mask_width, 640);
  EXPECT_EQ(read.blending_type, 3);
  EXPECT_DOUBLE_EQ(read.blending_blur, 0.5);
  EXPECT_TRUE(read.show_blending_debug);
  // A foreign tag must be left in the stream, so that another reader can still take it. tellg
  // gives -1 on a failed stream, so position 0 also shows that the stream is still usable.
  std::istringstream other("<something_else>");
  read.read(other);
  EXPECT_EQ(other.tellg(), std::streampos(0));
}

TEST(blending_records, older_gamma_tags_hold_the_gamma_itself) {
  struct row {
    const char* text;
    double proj_gamma_new;
    double alpha_gamma_new;
  };
  // The old tags are stored as their reciprocal: gamma 0.5 gives 1 / 0.5 = 2, alpha_gamma 4 gives
  // 0.25, proj_gamma 2 gives 0.5. Zero and -1 are ignored, and the defaults 1.0 and 2.2 remain.
  // Plain gamma acts on the alpha value, not on the projector's.
  const row rows[] = {
      {"<blending_parameters_data> <gamma> 0.5 </gamma> </blending_parameters_data>", 1.0, 2.0},
      {"<blending_parameters_data> <alpha_gamma> 4 </alpha_gamma> </blending_parameters_data>", 1.0, 0.25},
      {"<blending_parameters_data> <proj_gamma> 0 </proj_gamma> </blending_parameters_data>", 1.0, 2.2},
      {"<blending_parameters_data> <proj_gamma> 2 </proj_gamma> <gamma> -1 </gamma> </blending_parameters_data>",
       0.5, 2.2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    blending_parameters_data p;
    std::istringstream in(r.text);
    p.read(in);
    EXPECT_DOUBLE_EQ(p.proj_gamma_new, r.proj_gamma_new);
    EXPECT_DOUBLE_EQ(p.alpha_gamma_new, r.alpha_gamma_new);
    // The two gammas are copied from the record under test, so they always agree and the
    // comparison speaks only for the remaining fields.
    blending_parameters_data expected;
    expected.proj_gamma_new = p.proj_gamma_new;
    expected.alpha_gamma_new = p.alpha_gamma_new;
    EXPECT_EQ(p, expected) << "the other fields keep their defaults";
  }
}

TEST(blending_records, a_bi_section_clears_the_cache_and_reads_its_options) {
  blending_interface bi;
  // The two index steps create their entries when absent, so one call is enough to make the cache
  // non-empty, also after it has been cleared.
  const auto fill_cache = [&] { bi.get_mask_blending().get_blending_cache()[0][7].push_back({}); };
  fill_cache();
  bi.options.mask_width = 80;
  // The word after the section shows where reading stops: just behind the closing tag, with the
  // next one untouched.
  std::istringstream without_options("<bi>\n</bi>\n<next>");
  bi.read_bi(without_options);
  EXPECT_TRUE(bi.get_mask_blending().get_blending_cache().empty());
  EXPECT_EQ(bi.options.mask_width, 80) << "no <bo>: the options stay";
  std::string next;
  without_options >> next;
  EXPECT_EQ(next, "<next>");

  fill_cache();
  // Only the first word decides. The <bi> further on is not searched for, and the cache keeps its
  // entry because it is cleared only once the section is recognised.
  std::istringstream other("<blending_interface> <bi>");
  bi.read_bi(other);
  EXPECT_EQ(other.tellg(), std::streampos(0)) << "not its section: nothing read";
  EXPECT_FALSE(bi.get_mask_blending().get_blending_cache().empty());

  // The options are wrapped in a <bo> of their own inside the section, and the blank line after it
  // must not disturb the reader.
  std::istringstream with_options("<bi>\n<bo>\n<blending_options>\n<mask_width> 96 </mask_width>\n"
                                  "<blending_type> 2 </blending_type>\n</blending_options>\n</bo>\n\n</bi>\n");
  bi.read_bi(with_options);
  EXPECT_EQ(bi.options.mask_width, 96);
  EXPECT_EQ(bi.options.blending_type, 2);
  EXPECT_TRUE(bi.get_mask_blending().get_blending_cache().empty());
}

TEST(blending_records, the_types_have_their_names) {
  // The position in this list is the type number. Numbers just outside it, 9 and -1, must give an
  // empty name and not read past the table.
  const char* const names[] = {"original",           "p-space",               "p-space v3",
                               "p-space v3.1",       "p-space v3.2",          "p-space v3.3 (GPU)",
                               "p-space v3.4 (GPU)", "p-space v3.5 (RT GPU)", "p-space v3.5 (static)"};
  for (int type = 0; type < 9; ++type) EXPECT_EQ(get_blending_type_name(type), names[type]) << type;
  EXPECT_EQ(get_blending_type_name(9), "");
  EXPECT_EQ(get_blending_type_name(-1), "");
}

TEST(blending_records, a_float_picture_is_written_as_truncated_bytes) {
  const test::temp_folder dir;
  // Two pixels in one row with three channels make six floats, exactly as many as are copied in
  // below.
  float_picture<3> picture(2, 1);
  const float values[] = {1.0f, 0.5f, 2.0f, 0.0f, 0.999f, -0.5f};
  std::copy(std::begin(values), std::end(values), picture.data());
  const std::string path = dir.file("mask.ppm");
  ASSERT_TRUE(save_float_picture_ppm(path, picture));
  // Binary mode, because a text stream may translate line ends on some platforms and change the
  // bytes that are compared.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "P6\n2 1\n255\n";
  // Stops the test when the size is wrong, since the loop below indexes six bytes past the header.
  ASSERT_EQ(bytes.size(), header.size() + 6);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  // Each value is multiplied by 255, cut to a whole number and reduced to its low byte, with no
  // clamping: 0.5 gives 127.5 and so 127, 2.0 gives 510 and so 510 - 256 = 254, and -127 becomes
  // 256 - 127 = 129.
  const unsigned char expected[] = {255, 127, 254, 0, 254, 129};  // -127 keeps its low byte
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(static_cast<unsigned char>(bytes[header.size() + static_cast<std::size_t>(i)]), expected[i]) << i;
  // The folder "missing" was never made, and the writer reports this by returning false; it does
  // not create the folder.
  EXPECT_FALSE(save_float_picture_ppm(dir.file("missing/mask.ppm"), picture));
}

}  // namespace
}  // namespace oxel::blending
