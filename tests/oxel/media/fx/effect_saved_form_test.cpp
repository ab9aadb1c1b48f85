/*
 * Pins down the text format in which effects save their parameters, in both its forms, and how
 * reading copes with damaged or foreign text. The compact form has one name and value per
 * parameter and is matched against the parameters the effect already has. The full form writes
 * each parameter as a tagged block and replaces the whole list on reading. Most cases write or
 * spell out a block, read it into a fresh effect, then compare the values, the log and what is
 * left in the stream. The last test covers the random number helpers.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/transform_fx.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::probe_fx;
namespace kind = fx_parameter_type;

// An effect that saves full parameter blocks.
class full_probe_fx : public probe_fx {
 public:
  // Selects the form `write` produces: tagged blocks with range, tooltip and items in place of
  // name and value lines.
  bool writes_full_parameters() const override { return true; }
};

// Takes everything up to the end of the stream, line breaks included, because the delimiter is a
// null character that the texts do not contain. It shows exactly where a reader stopped.
std::string rest_of(std::istream& in) {
  std::string rest;
  std::getline(in, rest, '\0');
  return rest;
}

TEST(effect_saved_form, a_transform_effect_reads_back_its_own_compact_block) {
  transform_fx saved;
  saved.brightness = 0.25;
  saved.hue = 120.0;
  saved.invert_r = true;
  saved.invert_b = true;
  saved.crop_resize = 1.0;
  saved.rotate_y = -3.5;
  // Writing takes its values from the parameter list, so the fields set above must be copied there
  // first.
  saved.store_parameters();
  std::ostringstream out;
  write_fx(out, &saved);
  // `rfind` with position 0 can match only at the start, so this tests how the text begins.
  EXPECT_EQ(out.str().rfind("<transform_fx>\nbrightness 0.25\n", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("\ninvert r 1\n"), std::string::npos) << "names are written as they are";

  transform_fx loaded;
  // Follows the block directly, so a reader that takes too much or too little spoils this word.
  std::istringstream in(out.str() + "next");
  read_fx(in, &loaded);
  for (const fx_parameter& p : std::as_const(saved).get_parameters())
    EXPECT_EQ(loaded.get_parameter(p.id).value, p.value) << p.name;
  EXPECT_TRUE(loaded.invert_r) << "an inverted channel survives the load";
  EXPECT_FALSE(loaded.invert_g);
  EXPECT_TRUE(loaded.invert_b);
  EXPECT_EQ(loaded.rotate_y, -3.5) << "the settings follow the loaded parameters";
  std::string next;
  in >> next;
  EXPECT_EQ(next, "next") << "the block's closing tag was taken";
}

TEST(effect_saved_form, compact_lines_match_names_whole_skip_unknown_ones_and_keep_empty_texts) {
  probe_fx fx;
  // "Key", "Key Color" and "Key Color Spill" each begin with the one before. A reader that took
  // the first name that fits would read "Key Color 0.75" as "Key" with an unreadable value.
  fx.add_parameter(fx_parameter("Key", 1, kind::slider, 0.0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("Key Color", 2, kind::slider, 0.0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("Caption", 3, kind::text, 0.0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("speed", 4, kind::slider, 0.0, 0, 10, 0, ""));
  fx.add_parameter(fx_parameter("Key Color Spill", 5, kind::slider, 0.0, 0, 1, 0, ""));
  struct row {
    const char* what;
    std::string block;
    double key, key_color, speed, spill;
    std::string caption;
  };
  // A text's value stands on the line after its name, so an empty line is an empty text. Rows that
  // leave the caption out expect "Caption", since a text parameter starts with its own name as its
  // value.
  const row rows[] = {
      {"as written", "<probe_fx>\nKey 0.5\nKey Color 0.75\nCaption \nhello  world\nspeed 3\n</probe_fx>\n", 0.5,
       0.75, 3.0, 0.0, "hello  world"},
      {"an empty text leaves the next line alone", "<probe_fx>\nCaption \n\nspeed 4\n</probe_fx>\n", 0.0, 0.0, 4.0,
       0.0, ""},
      {"an unknown name and its value are skipped", "<probe_fx>\nold_gain 9\nspeed 5\nmissing name 2\n</probe_fx>\n",
       0.0, 0.0, 5.0, 0.0, "Caption"},
      {"the longest whole name wins", "<probe_fx>\nKey Color Spill 0.25\nKey Color 0.5\n</probe_fx>\n", 0.0, 0.5,
       0.0, 0.25, "Caption"},
  };
  for (const row& r : rows) {
    probe_fx loaded;
    // Each row gets its own copy of the parameters, so values read by one row cannot satisfy the
    // next.
    for (const fx_parameter& p : std::as_const(fx).get_parameters()) loaded.add_parameter(p);
    std::istringstream in(r.block);
    loaded.read(in);
    EXPECT_EQ(loaded.get_parameter(1).value, r.key) << r.what;
    EXPECT_EQ(loaded.get_parameter(2).value, r.key_color) << r.what;
    EXPECT_EQ(loaded.get_parameter(4).value, r.speed) << r.what;
    EXPECT_EQ(loaded.get_parameter(5).value, r.spill) << r.what;
    EXPECT_EQ(loaded.get_parameter(3).s_value, r.caption) << r.what;
    // The settings are applied once for the whole block, not once per parameter.
    EXPECT_EQ(loaded.apply_calls, 1) << r.what;
  }

  // Written and read back: the empty text and the names with blanks survive.
  fx.set_parameter_value(2, 0.125, false);
  fx.set_parameter_string(3, "", false);
  fx.set_parameter_value(4, std::numeric_limits<double>::quiet_NaN(), false);
  std::ostringstream out;
  fx.write(out);
  EXPECT_NE(out.str().find("\nCaption \n\nspeed 0\n"), std::string::npos)
      << "a value that is not finite is written as 0: " << out.str();
  probe_fx back;
  for (const fx_parameter& p : std::as_const(fx).get_parameters()) back.add_parameter(p);
  // The copies already hold the saved values, so they are overwritten with others. Otherwise a
  // read that did nothing would pass.
  back.set_parameter_value(2, 0.0, false);
  back.set_parameter_string(3, "stale", false);
  back.set_parameter_value(4, 7.0, false);
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.get_parameter(2).value, 0.125);
  EXPECT_EQ(back.get_parameter(3).s_value, "");
  EXPECT_EQ(back.get_parameter(4).value, 0.0);
}

TEST(effect_saved_form, full_blocks_replace_the_list_and_read_in_any_tag_order) {
  full_probe_fx saved;
  // The value 2 and the default 1 differ, so mixing the two up would show, and the line break in
  // the tooltip tests a text of more than one line.
  fx_parameter mode("mode", 7, kind::combo, 2.0, 0, 3, 1, "the mode\nsecond line");
  mode.add_item("one", 1);
  mode.add_item("two", 2);
  saved.add_parameter(mode);
  fx_parameter label("Readout", 8, kind::label, 0.0, 0, 1, 0, "");
  // Emptied explicitly, so the read has to bring back an empty text and not the parameter's name.
  label.s_value = "";
  saved.add_parameter(label);
  std::ostringstream out;
  saved.write(out);

  full_probe_fx loaded;
  // Five parameters that are not in the saved text. They must all be gone after the read, which
  // leaves the two saved ones.
  for (int id = 1; id <= 5; ++id) loaded.add_parameter(fx_parameter("p", id, kind::slider, 0, 0, 1, 0, ""));
  std::istringstream in(out.str());
  loaded.read(in);
  ASSERT_EQ(std::as_const(loaded).get_parameters().size(), 2u) << "exactly the two saved parameters";
  const fx_parameter& m = std::as_const(loaded).get_parameters()[0];
  EXPECT_EQ(m.name, "mode");
  EXPECT_EQ(m.id, 7);
  EXPECT_EQ(m.type, kind::combo);
  EXPECT_EQ(m.value, 2.0);
  EXPECT_EQ(m.tooltip, "the mode\nsecond line");
  EXPECT_EQ(m.default_value, 1.0);
  ASSERT_EQ(m.combo_items.size(), 2u);
  EXPECT_EQ(m.combo_items[1].name, "two");
  EXPECT_EQ(std::as_const(loaded).get_parameters()[1].s_value, "");

  // <type> before <name>, an unknown tag with its value, an item of id 50.
  const std::string block =
      "<fx_parameter>\n<type>\n1\n</type>\n<name>\nlist\n</name>\n<future_tag>\n3\n</future_tag>\n"
      "<id>\n4\n</id>\n<max_value>\n2\n</max_value>\n<combo_item>\n<name>\nfar\n</name>\n<id>\n50\n</id>\n\n"
      "</combo_item>\n\n</fx_parameter>\ntail";
  // The start values, such as id -1 and maximum 1, differ from those in the block, so each checked
  // field must have been read.
  fx_parameter p("", -1, kind::slider, 0, 0, 1, 0, "");
  std::istringstream one(block);
  fx_utils::read_parameter(p, one);
  EXPECT_EQ(p.name, "list");
  EXPECT_EQ(p.type, kind::combo);
  EXPECT_EQ(p.id, 4);
  ASSERT_EQ(p.combo_items.size(), 1u);
  EXPECT_EQ(p.combo_items[0].id, 50);
  EXPECT_EQ(p.max_value, 2.0) << "an item does not widen the range";
  // Reading stops right behind the closing tag and leaves the line break for whoever reads next.
  EXPECT_EQ(rest_of(one), "\ntail");
}

// A closing tag out of place, or a block that ends inside a parameter, is
// bad input: one warning names the effect and the parameter it was met in
// (the parameter alone when it is read alone), and what follows is read.
TEST(effect_saved_form, a_closing_tag_out_of_place_is_one_warning_naming_the_effect_and_parameter) {
  full_probe_fx saved;
  fx_parameter mode("mode", 7, kind::combo, 2.0, 0, 3, 1, "");
  mode.add_item("one", 1);
  saved.add_parameter(mode);
  saved.add_parameter(fx_parameter("gain", 8, kind::slider, 0.5, 0, 1, 0, ""));
  std::ostringstream out;
  saved.write(out);
  const std::string text = out.str();
  // Returns a copy of the saved text with the first match of `what` exchanged. The text must
  // occur, since `replace` throws when given the position of a failed search.
  const auto replaced = [&text](const std::string& what, const std::string& with) {
    std::string damaged = text;
    return damaged.replace(damaged.find(what), what.size(), with);
  };
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    std::size_t parameters;  // read back
  };
  // The id 7 belongs to the parameter and the id 1 to its combo item, so the first two rows damage
  // different levels. The last row cuts the text just behind the value 0.5 of "gain", before its
  // closing tag.
  const row rows[] = {
      {"a parameter's field", replaced("7\n</id>", "7\n</di>"),
       "effect record <probe_fx>, effect parameter <fx_parameter> \"mode\": the saved record has \"</di>\" where "
       "</id> belongs",
       2},
      {"a combo item of a parameter", replaced("1\n</id>", "1\n</d>"),
       "effect record <probe_fx>, effect parameter <fx_parameter> \"mode\": the saved record has \"</d>\" where "
       "</id> belongs",
       2},
      {"the block's own closing tag", replaced("</probe_fx>", "</probe>"),
       "effect record <probe_fx>: the saved record ends before </probe_fx>", 2},
      {"a block cut inside a parameter", text.substr(0, text.rfind("0.5\n") + 4),
       "effect record <probe_fx>, effect parameter <fx_parameter> \"gain\": the saved record ends before </value>", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Made anew for each row and before the read, so the counts cover this row's messages only.
    const oxel::test::log_capture log;
    full_probe_fx loaded;
    std::istringstream in(r.text);
    loaded.read(in);
    ASSERT_EQ(std::as_const(loaded).get_parameters().size(), r.parameters);
    // The combo item is kept even in the row where its own closing tag is the damaged one.
    EXPECT_EQ(std::as_const(loaded).get_parameters()[0].combo_items.size(), 1u);
    EXPECT_EQ(std::as_const(loaded).get_parameters()[1].name, "gain") << "the parameter after the fault is read";
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The total is checked as well as the exact text, so one fault may not set off a string of
    // further warnings.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
  // A parameter read alone is the record itself.
  const oxel::test::log_capture log;
  fx_parameter p("", -1, kind::slider, 0, 0, 1, 0, "");
  // Here "</di>" closes the id, and no effect block surrounds the parameter, so the expected
  // warning starts with the parameter.
  std::istringstream one(
      "<fx_parameter>\n<name>\nlist\n</name>\n<id>\n4\n</di>\n<max_value>\n2\n</max_value>\n"
      "</fx_parameter>\ntail");
  fx_utils::read_parameter(p, one);
  EXPECT_EQ(p.max_value, 2.0) << "the field after the fault is read";
  EXPECT_EQ(rest_of(one), "\ntail");
  EXPECT_EQ(log.count(WARNING,
                      "effect parameter <fx_parameter> \"list\": the saved record has \"</di>\" where </id> "
                      "belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
}

// A word that holds the block's tag without being it is an unknown word:
// the read goes on past it (it once went on reading it for ever) and the
// parameters are kept.
TEST(effect_saved_form, a_word_holding_the_parameter_tag_is_skipped_as_an_unknown_word) {
  probe_fx fx;
  fx.add_parameter(fx_parameter("gain", 1, kind::slider, 0.0, 0, 1, 0, ""));
  // The tag is hidden once at the end of a word and once at the start. Only a comparison of whole
  // words rejects both.
  std::istringstream in("<probe_fx>\nx<fx_parameter>\n<fx_parameter>x\ngain 0.25\n</probe_fx>\ntail");
  fx.read(in);
  // Had either word been taken for a real tag, the full form would have replaced the list. One
  // parameter with its value read from the compact line shows that it did not.
  ASSERT_EQ(std::as_const(fx).get_parameters().size(), 1u);
  EXPECT_EQ(std::as_const(fx).get_parameters()[0].value, 0.25);
  EXPECT_EQ(rest_of(in), "\ntail");
}

TEST(effect_saved_form, another_block_or_no_effect_leaves_the_stream_where_it_was) {
  transform_fx fx;
  // With `true` the value also reaches the effect's field, so `brightness` can be checked below.
  fx.set_parameter_value(3, 0.5, true);
  const std::string other = "<clone_fx>\niterations 3\n</clone_fx>\n";
  std::istringstream in(other);
  fx.read(in);
  // The opening tag has to be read before it can be refused, so the reader must go back to where
  // it began and leave the block whole for its owner.
  EXPECT_EQ(rest_of(in), other);
  EXPECT_EQ(fx.brightness, 0.5);

  std::istringstream untouched(other);
  // With no effect to fill, the block is not skipped either: the caller finds the stream
  // unchanged.
  read_fx(untouched, nullptr);
  EXPECT_EQ(rest_of(untouched), other);
  std::ostringstream out;
  write_fx(out, nullptr);
  EXPECT_EQ(out.str(), "");

  fx_parameter p("kept", 2, kind::slider, 0.5, 0, 1, 0, "");
  // The text does not open with the parameter's tag, so the parameter and the stream both stay as
  // they were.
  std::istringstream not_a_block("<value> 3 </value>");
  fx_utils::read_parameter(p, not_a_block);
  EXPECT_EQ(p.value, 0.5);
  EXPECT_EQ(rest_of(not_a_block), "<value> 3 </value>");
}

TEST(effect_utilities, random_numbers_keep_to_their_range_and_take_min_when_it_is_not_below_max) {
  EXPECT_EQ(random_int(3, 3), 3);
  // Limits in the wrong order are not exchanged: 5 and 2 give 5, the first argument.
  EXPECT_EQ(random_int(5, 2), 5);
  EXPECT_EQ(random_float(1.0f, 1.0f), 1.0f);
  EXPECT_EQ(random_float(2.0f, -1.0f), 2.0f);
  bool seen_low = false;
  bool seen_high = false;
  // With five possible integers, 2000 draws miss one given end with a chance of 0.8 to the power
  // 2000, which is practically never.
  for (int i = 0; i < 2000; ++i) {
    const int n = random_int(-2, 2);
    ASSERT_GE(n, -2);
    ASSERT_LE(n, 2);
    seen_low = seen_low || n == -2;
    seen_high = seen_high || n == 2;
    const float x = random_float(0.5f, 0.75f);
    ASSERT_GE(x, 0.5f);
    // The float range leaves out its upper end, unlike the integer range, where both ends can come
    // up.
    ASSERT_LT(x, 0.75f);
  }
  EXPECT_TRUE(seen_low && seen_high) << "both ends are included";
}

}  // namespace
}  // namespace oxel::media::fx
