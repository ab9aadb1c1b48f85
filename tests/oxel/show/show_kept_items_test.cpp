// A clip or layer record of the show that does not read costs only itself:
// it is reported, kept as text and written back where it stood.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/show/kept_item.h"
#include "oxel/text_section.h"
#include "tests/oxel/show/show_section_golden.h"
#include "tests/oxel/show/show_section_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

// Supplies the show text that the tests damage. Since it is written by the same code that saves a
// loaded show, text and save can be compared character by character.
class show_kept_items_test : public test_support::show_section_test {
 protected:
  // The golden show with a clip on its second layer and a second clip on its
  // third: the first screen's layers hold clip records 1, 2, and 3 and 4.
  static std::string show_with_three_clips() {
    // The golden show has one clip on the first layer, none on the second and one on the third.
    // The two added here make the counts 1, 1 and 2, from which the expected counts below follow.
    show_interface show;
    build_golden_show(show);
    sub_sequence* root = show.get_sequence_interface().sequences.front()->sub_sequences.front();
    root->layers[1]->create_container(root->layers[1]->id, timing::time(1e6), clip_kind_media);
    root->layers[2]->create_container(root->layers[2]->id, timing::time(5e6), clip_kind_media);
    return write(show);
  }
};

int line_of(const std::string& text, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// Where the `occurrence`-th (from 1) `open` tag starts.
std::size_t nth(const std::string& text, const std::string& open, int occurrence) {
  std::size_t at = std::string::npos;
  // Each search starts one character after the last hit, or it would find the same tag again. The
  // value npos marks that nothing has been found yet, so the first search starts at 0.
  for (int k = 0; k < occurrence; ++k) at = text.find(open, at == std::string::npos ? 0 : at + 1);
  return at;
}

// Names one value to spoil: go to the given occurrence of the item's tag, then to the first such
// field after it.
struct item_damage {
  const char* item;  // the list item's opening tag
  int occurrence;
  const char* field;  // the field whose value becomes a word
};

// The damaged text with the lines the error has to name. Both lines count from 1 within the text,
// and an empty text means that the item or the field was not found.
struct damaged_show_text {
  std::string text;
  int item_line = 0;
  int bad_line = 0;
};

// Swaps one value for a word that does not read as a number. A value 0.5 on the line after <alpha>
// becomes "eleven", while the tags and the line breaks stay.
damaged_show_text damaged(const std::string& text, const item_damage& d) {
  damaged_show_text out{text};
  const std::size_t item = nth(text, d.item, d.occurrence);
  // An empty result tells the caller that the tag is not there, so each caller asserts that the
  // text is not empty before it goes on.
  if (item == std::string::npos) return {};
  const std::size_t field = text.find(d.field, item);
  if (field == std::string::npos) return {};
  std::size_t value = field + std::string(d.field).size();
  while (std::isspace(static_cast<unsigned char>(text[value])) != 0) ++value;
  std::size_t end = value;
  while (std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
  // Only the characters up to the next white space are replaced. No line break comes or goes, so
  // line numbers taken from the old text hold for the new one.
  out.text.replace(value, end - value, "eleven");
  out.item_line = line_of(text, item);
  out.bad_line = line_of(text, value);
  return out;
}

// Counts the live clips of the live layers on the first screen of the first sequence. A kept layer
// has no entry, so the list gets shorter, and a kept clip lowers its layer's number.
std::vector<std::size_t> clips_per_layer(show_interface& show) {
  std::vector<std::size_t> counts;
  for (const layer* row : show.get_sequence_interface().sequences.front()->sub_sequences.front()->layers)
    counts.push_back(row->containers.size());
  return counts;
}

TEST_F(show_kept_items_test, a_damaged_clip_or_layer_costs_only_itself_and_is_written_back_where_it_stood) {
  const std::string whole = show_with_three_clips();
  struct damage_case {
    const char* name;
    std::vector<item_damage> damages;
    const char* what;  // as the ERROR names each item
    std::vector<std::size_t> clips_read;  // per layer read, on the first screen
    std::size_t layers_kept;
  };
  // Starting from 1, 1 and 2 clips, the loss of record 3 or 4 gives {1, 1, 1} either way, and the
  // loss of records 2 and 4 gives {1, 0, 1}. A kept second layer leaves {1, 2}, as its clip goes
  // with it.
  const damage_case cases[] = {
      {"a clip's flag", {{"<container_list_iter>", 4, "<vrs>"}}, "clip", {1, 1, 1}, 0},
      {"a clip's time", {{"<container_list_iter>", 3, "<usec>"}}, "clip", {1, 1, 1}, 0},
      {"a clip on each of two layers",
       {{"<container_list_iter>", 2, "<vri>"}, {"<container_list_iter>", 4, "<vrs>"}},
       "clip",
       {1, 0, 1},
       0},
      {"a layer's own value", {{"<sequence_layer_list_iter>", 2, "<alpha>"}}, "layer", {1, 2}, 1},
  };
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = whole;
    std::vector<damaged_show_text> applied;
    // From the last item back, so that the earlier places stay.
    for (auto d = c.damages.rbegin(); d != c.damages.rend(); ++d) {
      applied.push_back(damaged(text, *d));
      // An item that was not found would leave an undamaged case that tests nothing, so the test
      // stops here.
      ASSERT_FALSE(applied.back().text.empty());
      text = applied.back().text;
    }
    show_interface loaded;
    loaded.get_keyframe_editor().views.resize(2);
    std::istringstream in(text);
    // Has to exist before the section is read, since the reader logs the errors during the read.
    const test::log_capture log;
    {
      // The section starts on line 40 of its file.
      const text::item_source_scope source("config/show.vrx", 40);
      read_show_section(in, loaded);
    }
    EXPECT_FALSE(in.fail()) << "the section itself reads";
    EXPECT_EQ(clips_per_layer(loaded), c.clips_read);
    const sub_sequence* root = loaded.get_sequence_interface().sequences.front()->sub_sequences.front();
    EXPECT_EQ(root->kept_layers.size(), c.layers_kept);
    EXPECT_EQ(root->layers.back()->name, "  lead-in") << "the layers after a kept one are read";
    EXPECT_EQ(loaded.get_sequence_interface().sequences.size(), 2u) << "the sequence after it too";
    // One error for each damaged item, so neither the layer nor the sequence around a damaged clip
    // is reported as well.
    EXPECT_EQ(log.count(ERROR, "could not be read"), static_cast<int>(c.damages.size()));
    // The items were damaged from the last to the first, but each message is looked for on its
    // own, so the order does not matter.
    for (const damaged_show_text& d : applied) {
      EXPECT_EQ(log.count(ERROR, std::string("config/show.vrx: in the section <show_interface>, the ") + c.what +
                                     " on line " + std::to_string(39 + d.item_line) +
                                     " could not be read (a value that cannot be read on line " +
                                     std::to_string(39 + d.bad_line) + ")"),
                1)
          << d.item_line << " " << d.bad_line;
    }
    // Compared with the damaged text and not with the whole one: saving must neither repair the
    // bad value nor lose it.
    EXPECT_TRUE(write(loaded) == text) << "every record as it was, the damaged ones included";
  }
}

TEST_F(show_kept_items_test, a_clip_without_its_closing_tag_costs_only_itself) {
  std::string text = show_with_three_clips();
  const std::size_t clip_at = text.find("<container_list_iter>");
  const std::size_t close = text.find("</container_list_iter>");
  ASSERT_NE(close, std::string::npos);
  // The tag goes together with its line break, so the position now points at the start of the line
  // that followed it. The check below uses this to name the line where the missing tag was
  // noticed.
  text.erase(close, std::string("</container_list_iter>\n").size());
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_FALSE(in.fail());
  // The clip ends before its list's closing tag.
  EXPECT_EQ(log.count(ERROR, "the clip on line " + std::to_string(line_of(text, clip_at)) +
                                 " could not be read (no closing tag on line " + std::to_string(line_of(text, close)) +
                                 ")"),
            1);
  EXPECT_EQ(log.count(ERROR, "could not be read"), 1);
  // The first layer loses its only clip, and the other two keep their 1 and 2.
  EXPECT_EQ(clips_per_layer(loaded), (std::vector<std::size_t>{0, 1, 2})) << "its layer and their clips are read";
  EXPECT_TRUE(write(loaded) == text) << "the clip as it was, without its closing tag";
}

TEST_F(show_kept_items_test, kept_layers_and_clips_go_with_their_owner) {
  // Record 2 is the only clip of the second layer, which is why layers[1] is looked at below.
  const damaged_show_text d = damaged(show_with_three_clips(), {"<container_list_iter>", 2, "<vri>"});
  ASSERT_FALSE(d.text.empty());
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(d.text);
  const test::log_capture log;
  read_show_section(in, loaded);
  // The line is given as counted, without the 39 added elsewhere, and "the show text" takes the
  // place of the file name.
  EXPECT_EQ(log.count(ERROR, "the show text: in the section <show_interface>, the clip on line " +
                                 std::to_string(d.item_line)),
            1)
      << "without a source the line counts in the text read";
  sub_sequence* root = loaded.get_sequence_interface().sequences.front()->sub_sequences.front();
  ASSERT_EQ(root->layers[1]->kept_clips.size(), 1u);
  const std::string kept = root->layers[1]->kept_clips.front().text;
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // kept text begins with the clip's own opening tag.
  EXPECT_EQ(kept.rfind("<container_list_iter>\n<lc_v4>\n", 0), 0u);
  // The closing tag is 22 characters long. The kept text ends right there, without the line break
  // after it.
  EXPECT_EQ(kept.substr(kept.size() - 22), "</container_list_iter>");
  // A copy of the layer has its live clips only.
  const layer copy(*root->layers[1]);
  EXPECT_TRUE(copy.kept_clips.empty());
  // With its layer removed, the kept clip is gone from the next save.
  delete root->layers[1];
  // The list holds plain pointers, so the deleted layer's entry has to be taken out as well, or
  // the next save would follow a dead pointer.
  root->layers.erase(root->layers.begin() + 1);
  // The damaged word stood only in the kept clip, so its absence shows that the clip's text is
  // gone.
  EXPECT_EQ(write(loaded).find("eleven"), std::string::npos);
}

// The clip's name holds its own closing tag and two opening tags. A reader that looked for the
// next tag without regard to the name's text would end the clip too early or see items that do not
// exist.
TEST_F(show_kept_items_test, a_clip_text_that_looks_like_an_item_tag_is_read_whole) {
  show_interface show;
  build_golden_show(show);
  sub_sequence* root = show.get_sequence_interface().sequences.front()->sub_sequences.front();
  auto clip = root->layers[1]->create_container(root->layers[1]->id, timing::time(1e6), clip_kind_media);
  clip->name = "</container_list_iter> <sequence_layer_list_iter> <container_list_iter>";
  const std::string text = write(show);
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_EQ(log.count(ERROR), 0);
  // The golden show's counts are 1, 0 and 1, and the new clip fills the second layer.
  EXPECT_EQ(clips_per_layer(loaded), (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_TRUE(write(loaded) == text);
}

// Every record kept as text in the show, whatever its kind.
std::size_t kept_records(show_interface& show) {
  const sequence_interface& owner = show.get_sequence_interface();
  // Blocks are kept by the show, settings and whole sequences by the sequence interface, and the
  // rest by the object each record belongs to. The loops below go down through the live objects
  // only.
  std::size_t kept = show.kept_blocks.size() + owner.kept_fields.size() + owner.kept_sequences.size();
  for (const sequence* s : owner.sequences) {
    kept += s->kept_screens.size();
    for (const sub_sequence* part : s->sub_sequences) {
      kept += part->kept_layers.size();
      for (const layer* row : part->layers) kept += row->kept_clips.size();
    }
  }
  // A record inside a kept one is part of its text and is not counted again, so a single damage
  // adds exactly 1 however much the record holds.
  return kept;
}

using test_support::first_difference;

// One damage and the record that has to answer for it. The anchor picks the place in the text, and
// the record reported may be the anchor's own or one nested inside it.
struct record_damage {
  const char* anchor;  // the damage is made after this tag's occurrence
  int occurrence;
  const char* field;      // the field after it whose value becomes a word
  const char* reported;   // the record reported: the last of these tags from the anchor up to the field
  const char* what;       // as the ERROR names it
  std::size_t sequences;  // read, the stand-in ones counted
};

// Damages one value at a time at different levels of the section. In each case the smallest record
// around the value should be kept, with all the others read as usual.
TEST_F(show_kept_items_test, each_block_sequence_and_screen_damaged_in_turn_costs_only_itself) {
  const std::string whole = show_with_three_clips();
  // The two sequence cases leave one sequence of the two. A damaged screen, layer or block leaves
  // both.
  const record_damage cases[] = {
      {"<framerate>", 1, "<framerate>", "<framerate>", "block <framerate>", 2},
      {"<time_line>", 1, "<tc_id>", "<time_line>", "block <time_line>", 2},
      {"<time_code_interface>", 1, "<fps>", "<time_code_interface>", "block <time_code_interface>", 2},
      {"<show_pwm>", 1, "<set_view_type>", "<show_pwm>", "block <show_pwm>", 2},
      {"<show_rendering_interface>", 1, "<msaa>", "<show_rendering_interface>", "block <show_rendering_interface>",
       2},
      {"<show_keyframe_editor>", 1, "<grid_subdivisions>", "<show_keyframe_editor>", "block <show_keyframe_editor>",
       2},
      {"<show_fx_graph_interface>", 1, "<selected_graph_index>", "<show_fx_graph_interface>",
       "block <show_fx_graph_interface>", 2},
      {"<next_generate_layer_id>", 1, "<next_generate_layer_id>", "<next_generate_layer_id>",
       "setting <next_generate_layer_id>", 2},
      {"<cft>", 1, "<cft>", "<cft>", "setting <cft>", 2},
      {"<default_clips_color>", 1, "<default_clips_color>", "<default_clips_color>", "block <default_clips_color>", 2},
      {"<global_free_run>", 1, "<global_free_run>", "<global_free_run>", "block <global_free_run>", 2},
      {"<audio_sync_max_frame_offset>", 1, "<audio_sync_max_frame_offset>", "<audio_sync_max_frame_offset>",
       "block <audio_sync_max_frame_offset>", 2},
      // The second sequence, a composition, then the current one.
      {"<ssd_list_iter>", 2, "<ssd_id>", "<ssd_list_iter>", "sequence", 1},
      {"<ssd_list_iter>", 1, "<auto_loop>", "<ssd_list_iter>", "sequence", 1},
      // A screen's own value, a screen's id, and the only screen of the composition.
      {"<ssd_map_iter>", 2, "<sequence_visible>", "<ssd_map_iter>", "screen", 2},
      {"<ssd_map_iter>", 3, "<ssd_map_iter>", "<ssd_map_iter>", "screen", 2},
      {"<ssd_map_iter>", 4, "<sequence_id>", "<ssd_map_iter>", "screen", 2},
      // The only layer of screen 3.
      {"<ssd_map_iter>", 2, "<alpha>", "<sequence_layer_list_iter>", "layer", 2},
  };
  for (const record_damage& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " after " + c.anchor + " " + std::to_string(c.occurrence));
    const std::size_t anchor = nth(whole, c.anchor, c.occurrence);
    ASSERT_NE(anchor, std::string::npos);
    // The search begins at the anchor itself, so a case whose field is the anchor tag finds that
    // same tag.
    const std::size_t field = whole.find(c.field, anchor);
    ASSERT_NE(field, std::string::npos);
    // In the last case the anchor is a screen and the field is a layer's <alpha>, so the search
    // runs back from the field to the nearest layer tag. Where both tags are the same, the
    // anchor's own position is the record.
    const std::size_t reported = std::string(c.reported) == c.anchor ? anchor : whole.rfind(c.reported, field);
    // A tag found before the anchor would belong to another record, and the expected line would be
    // wrong.
    ASSERT_GE(reported, anchor);
    std::size_t value = field + std::string(c.field).size();
    while (std::isspace(static_cast<unsigned char>(whole[value])) != 0) ++value;
    // The word ends at white space or at a "<", so that a tag standing directly after the value is
    // not overwritten.
    std::size_t end = value;
    while (std::isspace(static_cast<unsigned char>(whole[end])) == 0 && whole[end] != '<') ++end;
    // Each case starts from the whole text, so the damages do not add up.
    std::string text = whole;
    text.replace(value, end - value, "eleven");

    show_interface loaded;
    loaded.get_keyframe_editor().views.resize(2);
    std::istringstream in(text);
    const test::log_capture log;
    {
      // Ends with the block, so that the source name and first line apply to this read only.
      const text::item_source_scope source("config/show.vrx", 40);
      // The graph manager's reader reports a value it cannot read as an assertion.
      std::optional<test::expect_assertions> graph_reader;
      // Put in place for the graph case alone; in the other cases the optional stays empty.
      if (std::string(c.anchor) == "<show_fx_graph_interface>") graph_reader.emplace();
      read_show_section(in, loaded);
    }
    EXPECT_FALSE(in.fail()) << "the section itself reads";
    EXPECT_EQ(log.count(ERROR, "could not be read"), 1);
    // Two lines are named: the one where the record starts, to find it, and the one with the bad
    // value, to mend it. They are the same when the tag and its value share a line.
    const std::string expected = std::string("config/show.vrx: in the section <show_interface>, the ") + c.what +
                                 " on line " + std::to_string(39 + line_of(text, reported)) +
                                 " could not be read (a value that cannot be read on line " +
                                 std::to_string(39 + line_of(text, value)) +
                                 "); its text is kept and written back unchanged";
    EXPECT_EQ(log.count(ERROR, expected), 1) << expected;
    // Together with the single error this shows that the damage did not spread: a kept record
    // around or beside the damaged one would make the count 2.
    EXPECT_EQ(kept_records(loaded), 1u) << "every other record is read";
    EXPECT_EQ(loaded.get_sequence_interface().sequences.size(), c.sequences);
    const std::string saved = write(loaded);
    EXPECT_TRUE(saved == text) << "every record as it was, the damaged one included; "
                               << first_difference(saved, text);
  }
}

// Sequence 1 is the file's current one and its id is made unreadable. The show then has to display
// another sequence without changing which one the file names as current.
TEST_F(show_kept_items_test, a_kept_current_sequence_leaves_another_current_and_is_named_again_by_the_save) {
  const std::string whole = show_with_three_clips();
  std::string text = whole;
  const std::size_t first = text.find("<ssd_id> 1 </ssd_id>");
  ASSERT_NE(first, std::string::npos);
  // The id is what fails to read, so sequence 1 is kept as text and no live sequence has that id.
  text.replace(first, std::string("<ssd_id> 1 </ssd_id>").size(), "<ssd_id> one </ssd_id>");
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  sequence_interface& owner = loaded.get_sequence_interface();
  ASSERT_EQ(owner.sequences.size(), 1u);
  EXPECT_EQ(owner.current_sequence_id, 2) << "the sequence that exists";
  EXPECT_NE(owner.get_current_sequence(), nullptr);
  EXPECT_EQ(log.count(WARNING, "the current sequence 1 is not among the sequences read; sequence 2 is shown"), 1);
  // The show now displays sequence 2, yet the save still names 1. Merely loading and saving must
  // not change the user's choice.
  EXPECT_TRUE(write(loaded) == text) << "the file's current sequence is written back";
  // Once the user chose another sequence, that one is written.
  sequence* added = owner.add_sequence();
  ASSERT_NE(added, nullptr);
  // Adding a sequence makes it the current one, and from then on the save names the new id and no
  // longer the remembered 1.
  const std::string saved = write(loaded);
  EXPECT_NE(saved.find("<current_sequence_id> " + std::to_string(added->id) + " </current_sequence_id>"),
            std::string::npos);
  EXPECT_NE(saved.find("<ssd_id> one </ssd_id>"), std::string::npos) << "the kept sequence stays";
}

// A kept block holds for as long as the values it stands for are untouched. After a change,
// writing the old text would lose what the user did.
TEST_F(show_kept_items_test, a_kept_block_is_written_from_the_values_once_the_user_changed_them) {
  std::string text = show_with_three_clips();
  const std::size_t tc_id = text.find("<tc_id>\n1\n</tc_id>");
  ASSERT_NE(tc_id, std::string::npos);
  text.replace(tc_id, std::string("<tc_id>\n1\n</tc_id>").size(), "<tc_id>\none\n</tc_id>");
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  ASSERT_EQ(loaded.kept_blocks.size(), 1u);
  EXPECT_TRUE(write(loaded) == text) << "unchanged, the block is written as it was read";
  // The second save shows that the first neither used up the kept text nor altered what the
  // comparison with the values relies on.
  EXPECT_TRUE(write(loaded) == text) << "and again";
  // One changed value is enough: the whole block is written anew, and the unreadable id goes with
  // the old text.
  loaded.get_time_line().play_speed = 2.0;
  const std::string saved = write(loaded);
  EXPECT_EQ(saved.find("<tc_id>\none\n</tc_id>"), std::string::npos) << "the block the user changed is written from its values";
  EXPECT_NE(saved.find("<play_speed>\n2\n</play_speed>"), std::string::npos);
}

TEST_F(show_kept_items_test, a_screen_whose_every_layer_is_kept_gains_no_layer_until_one_holds_a_clip) {
  std::string text = show_with_three_clips();
  // The second screen record is screen 3, whose single layer is damaged here, so no live layer can
  // be read for it.
  const std::size_t screen = nth(text, "<ssd_map_iter>", 2);
  const std::size_t alpha = text.find("<alpha>\n", screen);
  ASSERT_NE(alpha, std::string::npos);
  // Put directly before the number, so that the value starts with letters and cannot be read; the
  // digits stay behind the word.
  text.insert(alpha + std::string("<alpha>\n").size(), "half");
  show_interface loaded;
  loaded.get_keyframe_editor().views.resize(2);
  std::istringstream in(text);
  const test::log_capture log;
  read_show_section(in, loaded);
  sub_sequence* part = loaded.get_sequence_interface().sequences.front()->find_sub_sequence_by_screen(3);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->layers.size(), 1u) << "the screen has a layer to show";
  EXPECT_EQ(part->kept_layers.size(), 1u);
  EXPECT_TRUE(write(loaded) == text) << "its stand-in layer is not written; " << first_difference(write(loaded), text);
  part->layers.front()->create_container(part->layers.front()->id, timing::time(0.0), clip_kind_media);
  const std::string saved = write(loaded);
  // The text of this one screen is cut out, from its tag up to the next screen's, so that a layer
  // count of 2 in another screen cannot satisfy the check.
  const std::size_t screen_at = nth(saved, "<ssd_map_iter>", 2);
  const std::size_t next_screen = saved.find("<ssd_map_iter>", screen_at + 1);
  const std::string screen_text = saved.substr(screen_at, next_screen - screen_at);
  EXPECT_NE(screen_text.find("<sequence_layer_list_size> 2 </sequence_layer_list_size>"), std::string::npos)
      << "with a clip it is a layer of the screen, beside the kept one";
  EXPECT_NE(screen_text.find("half"), std::string::npos);
}

// An item kept for a dropped value answers for it: the item around it reads whole.
TEST(kept_items, a_value_dropped_in_a_kept_item_does_not_cost_the_item_around_it) {
  std::istringstream in("<outer>\n<inner>\n1\n</inner>\n<inner>\n2\n</inner>\n</outer>\n</list>\n");
  std::string token;
  in >> token;
  // Outer and inner items are kept in separate lists, which shows at which level the dropped value
  // was answered for.
  std::vector<kept_item> outer_kept;
  std::vector<kept_item> inner_kept;
  int read_values = 0;
  const test::log_capture log;
  const text_section::end_rule outer_rule = text_section::record_rule("outer", "<list>", {});
  const text_section::end_rule inner_rule = text_section::record_rule("inner", "<outer>", {});
  const bool outer_whole = text::read_list_item(
      in, token, outer_rule, "outer item", 0, outer_kept, [&](std::istream& outer) {
        std::string inner_token;
        // The loop reads on until a token is no inner tag, which here is "</outer>". That token is
        // then already taken from the stream, so its 8 characters are given back below for the
        // outer reader to find.
        for (std::size_t place = 0; outer >> inner_token && inner_token == "<inner>"; ++place) {
          text::read_list_item(outer, inner_token, inner_rule, "inner item", place, inner_kept,
                               [&](std::istream& inner) {
                                 int value = 0;
                                 // The value itself reads well in both items. For the first, the
                                 // reader reports it as unreadable, which has to lead to the same
                                 // result as a failed read.
                                 inner >> value;
                                 // The first inner item's value is dropped by its reader.
                                 if (value == 1) oxel::text_section::note_unreadable_value(inner);
                                 else ++read_values;
                               });
        }
        // The outer record ends before its closing tag.
        outer.seekg(-static_cast<std::streamoff>(inner_token.size()), std::ios::cur);
      });
  // Had the note reached the outer stream too, the outer item would have been kept with both inner
  // items inside it.
  EXPECT_TRUE(outer_whole);
  EXPECT_TRUE(outer_kept.empty());
  ASSERT_EQ(inner_kept.size(), 1u);
  // The kept text runs from the opening to the closing tag, without the line break that follows.
  EXPECT_EQ(inner_kept[0].text, "<inner>\n1\n</inner>");
  // Only the second inner item counts here, so reading went on after the kept one.
  EXPECT_EQ(read_values, 1);
  EXPECT_EQ(log.count(ERROR, "the inner item on line 2 could not be read (a value that cannot be read on line 3)"), 1);
  in >> token;
  // The stream stands right behind the outer item, ready for the next item or the end of the list.
  EXPECT_EQ(token, "</list>");
}

// A kept item's place is its position in the list as it was read, live and kept items counted
// together. The writer has to merge the two kinds by that place.
TEST(kept_items, kept_items_are_written_at_their_places_and_after_a_shorter_list) {
  struct order_case {
    std::size_t live;
    std::vector<std::size_t> kept_places;
    std::string written;
  };
  // With places 0 and 2 and three live items, K0 comes first, L0 takes place 1, K2 takes place 2,
  // and L1 and L2 follow. Places 2 and 7 with two live items both fall at the end, in order, and
  // two items with the same place are both written.
  const order_case cases[] = {
      {3, {}, "L0 L1 L2 "},
      {3, {0, 2}, "K0 L0 K2 L1 L2 "},
      {2, {2, 7}, "L0 L1 K2 K7 "},
      {0, {3}, "K3 "},
      {1, {1, 1}, "L0 K1 K1 "},
  };
  for (const order_case& c : cases) {
    std::vector<kept_item> kept;
    // Given out of order: the writer orders them by place.
    for (auto p = c.kept_places.rbegin(); p != c.kept_places.rend(); ++p)
      kept.push_back({*p, "K" + std::to_string(*p)});
    std::ostringstream out;
    // The callback writes a live item by its index, with a space after it. The kept items are
    // written by write_items itself.
    text::write_items(out, c.live, kept, [&out](std::size_t i) { out << "L" << i << ' '; });
    std::string written = out.str();
    // Line breaks in the output become spaces, so that each case can be compared as one short
    // line.
    for (char& ch : written)
      if (ch == '\n') ch = ' ';
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace oxel::show
