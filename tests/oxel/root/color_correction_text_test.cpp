#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "oxel/panels/color_correction.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

std::string text_of(const color_correction& c) {
  std::ostringstream out;
  color_correction::write(out, c);
  return out.str();
}

TEST(color_correction_text, every_setting_and_the_curves_survive_a_write_and_a_read) {
  color_correction source(3);
  source.name = "warm\nlook";
  source.shadows_hue = 12.5;
  source.midtones_gain = 0.25;
  source.highlights_hue = 200.0;
  source.hue = 30.0;
  source.saturation = 1.5;
  source.brightness = -0.125;
  source.contrast = 0.5;
  source.gamma_g = 0.8;
  source.gain_b = 1.2;
  source.invert_r = true;
  source.output_white_level = 0.9;
  source.input_black_level = 0.05;
  source.curves.curves[3] = {{0.0, 0.1}, {0.4, 0.5}, {1.0, 0.95}};
  source.curves.update_identity_flag();
  source.id = 44;
  const std::string text = text_of(source);
  EXPECT_EQ(text.rfind("<ccd>\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 7), "\n</ccd>");

  color_correction back(0);
  back.id = 9;
  std::istringstream in(text + "\nnext");
  const test::log_capture log;
  color_correction::read(in, back);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(back.name, "warm\nlook") << "the name's line break is written escaped";
  EXPECT_EQ(back.target, 3);
  EXPECT_DOUBLE_EQ(back.shadows_hue, 12.5);
  EXPECT_DOUBLE_EQ(back.midtones_gain, 0.25);
  EXPECT_DOUBLE_EQ(back.saturation, 1.5);
  EXPECT_DOUBLE_EQ(back.brightness, -0.125);
  EXPECT_DOUBLE_EQ(back.gamma_g, 0.8);
  EXPECT_TRUE(back.invert_r);
  EXPECT_DOUBLE_EQ(back.input_black_level, 0.05);
  EXPECT_EQ(back.curves.curves[3], source.curves.curves[3]);
  EXPECT_FALSE(back.curves.is_identity);
  // The id belongs to the owner, not to the text.
  EXPECT_EQ(back.id, 9);
  EXPECT_EQ(text_of(back), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
}

TEST(color_correction_text, unreadable_or_unbounded_input_is_reported_and_skipped) {
  color_correction c(0);
  c.hue = std::numeric_limits<double>::quiet_NaN();
  c.curves.curves[0][1].y() = std::numeric_limits<double>::infinity();
  const std::string text = text_of(c);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);

  struct broken_case {
    const char* name;
    const char* text;
    int errors;
    // A closing tag out of place, or a text that ends inside the record, is
    // the record's one warning.
    const char* fault;
  };
  const broken_case cases[] = {
      {"a curve count above the cap", "<ccd>\n<curves>\n<cv> 5000000000 0 0 </cv>\n</curves>\n</ccd>", 1,
       "has \"0\" where </cv> belongs"},
      {"a wrong closing tag", "<ccd>\n<hue>\n3\n</sat>\n</ccd>", 0, "has \"</sat>\" where </hue> belongs"},
      {"a record cut short", "<ccd>\n<hue>\n3\n</hue>\n<curves>\n<cv> 3 0 0", 0, "ends before </cv>"},
  };
  for (const broken_case& item : cases) {
    SCOPED_TRACE(item.name);
    color_correction read(0);
    std::istringstream in(item.text);
    const test::log_capture log;
    color_correction::read(in, read);
    EXPECT_EQ(log.count(ERROR), item.errors) << ::testing::PrintToString(log.texts(ERROR));
    EXPECT_EQ(log.count(WARNING, std::string("color correction <ccd> \"\": the saved record ") + item.fault +
                                     "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(read.curves.curves[0].size(), 2u);
  }

  color_correction untouched(0);
  std::istringstream other("<cs2>\n");
  color_correction::read(other, untouched);
  EXPECT_EQ(other.tellg(), 0);
}

}  // namespace
}  // namespace oxel
