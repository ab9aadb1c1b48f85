/*
 * Checks the text form of clips by writing them, reading the text back, and comparing single
 * fields or the text of a second write. Some tests start from clips built in memory, others from
 * handwritten records in older, damaged or unknown forms, and a few renumber ids and check that
 * the references to them follow. A log capture counts errors, so it has to exist before the
 * reading whose errors matter. The mapping manager and the effect factory are process-wide
 * singletons, so the tests that fill them also empty or destroy them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction.h"
#include "oxel/show/clip_text.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_section_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using test_support::show_section_test;

// Adds nothing to its base; it only gives these tests a suite name of their own on top of the
// shared set-up.
class clip_record_test : public show_section_test {};

// Puts a single clip through its stream operator, whereas the tests on a whole show write a full
// section. Each call takes a new stream, because writing a keyframe leaves a changed number
// precision behind, and a reused stream would format the next clip differently.
std::string written(const layer_container& clip) {
  std::ostringstream out;
  out << clip;
  return out.str();
}

// The clips of every layer but the master layer, in list order.
std::vector<std::shared_ptr<layer_container>> all_clips(sequence_interface& owner) {
  // Tests pick clips from this list by position. For the show of build_clip_show, 0 is the Media
  // clip, 1 the FX Stack clip and 2 the Composer clip, as all clips of the first layer come before
  // those of the second.
  std::vector<std::shared_ptr<layer_container>> clips;
  // The result holds shared pointers to the show's own clips, so a change made through the list
  // changes the show. The filter looks at the kind of each clip, not at the layer it lies on.
  for (sequence* s : owner.sequences)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers)
          if (clip->state.mm != clip_kind_master) clips.push_back(clip);
  return clips;
}

// The sequence part of a show section.
std::string sequences_of(const std::string& section) {
  // The part returned starts with the opening tag and stops just before the closing one.
  const std::size_t from = section.find("<show_sequence_interface>");
  const std::size_t to = section.find("</show_sequence_interface>");
  // Either tag not being found gives an empty string; an unchecked start of npos would make substr
  // throw.
  if (from == std::string::npos || to == std::string::npos) return {};
  return section.substr(from, to - from);
}

using oxel::show::page_helpers::frames;

// One screen, two layers: a Media clip with a linear and an eased keyframe,
// an FX Stack clip, and a Composer clip with three sources.
void build_clip_show(show_interface& show) {
  // The show must already hold a sequence with a sub sequence, since front() on an empty list is
  // undefined. The two layers added here end up at indexes 1 and 2 of the sub sequence, behind the
  // layer that is there from the start.
  sub_sequence* root = show.get_sequence_interface().sequences.front()->sub_sequences.front();
  layer* first = root->add_layer(false);
  layer* second = root->add_layer(false);

  auto media = first->create_container(first->id, timing::time(0.0), clip_kind_media);
  media->duration = frames(90);
  // The leading blanks here, and the line break in the media name below, have to come back
  // unchanged. Reading either value word by word would lose them.
  media->name = "  walk in";
  media->selected = true;
  media->state.set_media_name("clips/walk in\nsecond line.vci");
  media->state.fs1 = 4;
  media->state.fs2 = 4;
  media->state.os = frames(12);
  media->state.oe = frames(80);
  media->state.cc_v2 = clip_color{0.1, 0.2, 0.9, 1.0};
  media->state.fxts.fxtsrcs = {{1, 2}, {3, -1}};
  media->state.fxts.unlinked_sources = {7, 9};
  media->state.pss.tsid = {{4, 5}};
  media->state.pss.prim_src_id = {{11, 12}};
  media->state.apst.map_it = {{0, 1}, {1, 0}};
  media->state.sss.s_id = 6;
  media->state.ccs->saturation = 1.25;
  // The middle point maps 0.5 to 0.625, so the curve is not the identity. The identity flag is
  // left alone here, yet the clip read back must have it off.
  media->state.ccs->curves.curves[1] = {{0.0, 0.0}, {0.5, 0.625}, {1.0, 1.0}};
  container_keyframe linear;
  linear.parameter_name = 5;
  linear.time = frames(30);
  // A third has no finite decimal form, so the double read back differs slightly from this one.
  // The round trip still gives equal text, because a value cut to 12 digits prints as the same 12
  // digits again.
  linear.d_value = 1.0 / 3.0;
  linear.interpolation_type = 0;
  // A null result means the keyframe was refused. The ASSERT macros need a void function and leave
  // only this helper when they fail, so the calling test carries on.
  ASSERT_NE(media->set_keyframe(linear), nullptr);
  // The copy keeps parameter 5, so both keyframes go into one list, ordered by time: frame 30
  // first, then frame 60.
  container_keyframe eased = linear;
  eased.time = frames(60);
  eased.d_value = 0.75;
  eased.interpolation_type = 1;
  eased.ease_in = {-2.0, 0.125};
  ASSERT_NE(media->set_keyframe(eased), nullptr);
  // Setting keyframes and switching them on are separate steps. Only parameter 5 is switched on,
  // and the round trip later checks that parameter 0 has stayed off.
  media->set_keyframes_enabled(5, true);

  // The start at frame 120 leaves the 90 frames of the Media clip on the same layer free of
  // overlap.
  auto stack = first->create_container(first->id, frames(120), clip_kind_fx_stack);
  stack->duration = frames(30);
  stack->state.set_media_name("stack fx");
  // From here on the state has to own a real effect stack, because the round trip checks that the
  // read clip owns one as well.
  ASSERT_NE(dynamic_cast<media::fx::stack_fx*>(stack->state.fxs.get()), nullptr);

  auto composer_clip = second->create_container(second->id, timing::time(0.0), clip_kind_composer);
  // Two sources name real layers and the third has an id of -1, which names none. The numbers
  // differ from entry to entry, so a swapped or lost field changes the comparison.
  composer_clip->composer_.source_ids = {{first->id, 1, 1.0}, {second->id, 3, 0.5}, {-1, 2, 0.25}};
  composer_clip->composer_.use_custom_resolution = true;
  composer_clip->composer_.width = 1280;
  composer_clip->composer_.height = 720;
}

// Compares text first and fields afterwards. Equal text alone would not reveal a field that the
// writer leaves out, since it would be absent from both texts; the field checks close that gap.
TEST_F(clip_record_test, every_clip_kind_survives_a_write_a_read_and_a_second_write_byte_for_byte) {
  show_interface show;
  build_clip_show(show);
  const std::string first = write(show);
  // Keyframe values keep 12 significant digits.
  EXPECT_NE(first.find("<dv> 0.333333333333 </dv>"), std::string::npos);

  show_interface loaded;
  std::istringstream in(first);
  // Created after the first write, so the count covers the reading of the section and nothing
  // before it.
  const test::log_capture log;
  read_show_section(in, loaded);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(sequences_of(write(loaded)), sequences_of(first));

  const auto before = all_clips(show.get_sequence_interface());
  const auto after = all_clips(loaded.get_sequence_interface());
  // The loop below indexes both lists with one counter, so a difference in size has to end the
  // test here.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i]->id, before[i]->id);
    ASSERT_NE(after[i]->state.ccs, nullptr);
    // A colour correction carries its own copy of the clip's id, and the two have to agree after
    // every read.
    EXPECT_EQ(after[i]->state.ccs->id, after[i]->id);
  }
  const layer_container& media = *after[0];
  EXPECT_EQ(media.name, "  walk in");
  EXPECT_TRUE(media.selected);
  EXPECT_EQ(media.state.mn2, "clips/walk in\nsecond line.vci");
  EXPECT_EQ(media.state.oe.to_frames(), 80);
  EXPECT_EQ(media.state.ccs->curves.curves[1].size(), 3u);
  EXPECT_FALSE(media.state.ccs->curves.is_identity);
  // The size is asserted before elements 0 and 1 are used; at() would throw if parameter 5 had no
  // list at all.
  ASSERT_EQ(media.keyframe_lists.at(5).size(), 2u);
  EXPECT_EQ(media.keyframe_lists.at(5)[0]->interpolation_type, 0);
  EXPECT_EQ(media.keyframe_lists.at(5)[1]->ease_in, (std::pair<double, double>{-2.0, 0.125}));
  EXPECT_FALSE(media.keyframe_lists.at(5)[1]->selected);
  EXPECT_TRUE(media.default_keyframes.at(5).keyframes_enabled);
  EXPECT_FALSE(media.default_keyframes.at(0).keyframes_enabled);
  EXPECT_NE(dynamic_cast<media::fx::stack_fx*>(after[1]->state.fxs.get()), nullptr);
  EXPECT_EQ(after[2]->composer_.source_ids, before[2]->composer_.source_ids);
  EXPECT_EQ(after[2]->composer_.width, 1280);
}

// Makes two clips share an id by editing the written text, then checks that the reader separates
// them and carries the new id to each place that holds a copy.
TEST_F(clip_record_test, a_clip_id_repaired_on_reading_reaches_its_colour_correction) {
  show_interface show;
  build_clip_show(show);
  const auto clips = all_clips(show.get_sequence_interface());
  std::string text = write(show);
  // The Composer clip takes the Media clip's id: the repair gives it a new one.
  const std::string composer_id = "<id>\n" + std::to_string(clips[2]->id) + "\n</id>\n\n<se>";
  // The pattern runs on past the id into the tag that follows it in a clip record. A bare id field
  // with the same number in another kind of record therefore does not match.
  const std::size_t at = text.find(composer_id);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, composer_id.size(), "<id>\n" + std::to_string(clips[0]->id) + "\n</id>\n\n<se>");

  show_interface loaded;
  std::istringstream in(text);
  read_show_section(in, loaded);
  const auto read = all_clips(loaded.get_sequence_interface());
  ASSERT_EQ(read.size(), 3u);
  // Only the difference is checked, not the new number, so the test does not depend on how the
  // reader chooses a free id.
  EXPECT_NE(read[2]->id, read[0]->id);
  // The id is kept in three places: the clip, its state and its colour correction. A repair that
  // changed only the clip would leave the other two pointing at the Media clip.
  EXPECT_EQ(read[2]->state.ccs->id, read[2]->id);
  EXPECT_EQ(read[2]->state.id, read[2]->id);
}

TEST_F(clip_record_test, renumbering_moves_the_layer_references_of_clips_with_their_layers) {
  show_interface show;
  build_clip_show(show);
  sequence_interface& owner = show.get_sequence_interface();
  sub_sequence* root = owner.sequences.front()->sub_sequences.front();
  // Index 0 is passed over because the layers made by build_clip_show start at index 1.
  layer* first = root->layers[1];
  layer* second = root->layers[2];
  // The ids are set by hand so that the references below can use known numbers: 40 and 50 name
  // these two layers, and 77 names nothing.
  first->id = 40;
  second->id = 50;
  auto clips = all_clips(owner);
  clips[2]->composer_.source_ids = {{40, 1, 1.0}, {50, 1, 1.0}, {77, 1, 1.0}};
  // A single reference held in the state has to follow its layer just like the entries of the
  // composer's source list.
  clips[0]->state.cats.lsi = 50;

  regenerate_ids(owner);
  clips = all_clips(owner);
  // The expected values are read from the layers after the renumbering instead of being written as
  // numbers, so the test holds for any numbering scheme.
  EXPECT_EQ(clips[2]->composer_.source_ids[0].id, first->id);
  EXPECT_EQ(clips[2]->composer_.source_ids[1].id, second->id);
  EXPECT_EQ(clips[2]->composer_.source_ids[2].id, 77);  // names no layer of the sequence
  EXPECT_EQ(clips[0]->state.cats.lsi, second->id);
  // Clips get new ids in the same pass, so their colour corrections have to be brought along too.
  for (const auto& clip : clips) EXPECT_EQ(clip->state.ccs->id, clip->id);
}

TEST(mapping_renumbering, references_follow_renumbered_ids_by_whole_tokens_only) {
  // The maps go from old ids to new ones. Clip 7 occurs in two sequences, so clips_of_sequences is
  // keyed by the old sequence id and the old clip id: (3, 7) gives 10 and (4, 7) gives 11. The
  // plain clips map serves when no such pair exists.
  id_renumbering r;
  r.sequences = {{3, 0}, {4, 1}};
  r.sub_sequences = {{9, 2}};
  r.clips_of_sequences = {{{3, 7}, 10}, {{4, 7}, 11}};
  r.clips = {{7, 10}, {70, 12}};
  struct reference_case {
    std::string before;
    std::string after;
  };
  // A clip id is looked up together with the sequence id before it, if there is one. With sequence
  // 5 there is no pair (5, 7), so clip 7 falls back to the plain map and becomes 10, while the 5
  // stays. The number 99999999999 does not fit in 32 bits and has to pass through as it stands.
  // The 7 after the kf tag shows that numbers of other tags are left alone.
  const reference_case cases[] = {
      {"</sid> 3 </ssid> 9 </cid> 7 ", "</sid> 0 </ssid> 2 </cid> 10 "},
      {"</sid> 4 </ssid> 9 </cid> 7 ", "</sid> 1 </ssid> 2 </cid> 11 "},  // the clip of that sequence
      {"</cid> 7 ", "</cid> 10 "},
      {"</cid> 70 ", "</cid> 12 "},
      {"</cid> 71 ", "</cid> 71 "},      // not renumbered: unchanged, never a prefix match
      {"</cid> 7", "</cid> 10"},         // the id at the end
      {"</cid> 7x ", "</cid> 7x "},      // not a whole number
      {"x</cid> 7 ", "x</cid> 7 "},      // not a whole tag
      {"</sid> 5 </cid> 7 ", "</sid> 5 </cid> 10 "},
      {"</sid> 3 </kf> 7 </cid> 70 ", "</sid> 0 </kf> 7 </cid> 12 "},
      {"</cid> 99999999999 ", "</cid> 99999999999 "},
      {"", ""},
  };
  // The input is added to the message because the table rows have no names.
  for (const reference_case& c : cases) EXPECT_EQ(follow_renumbering(c.before, r), c.after) << c.before;
}

TEST_F(clip_record_test, renumbering_moves_the_mappings_of_sequences_and_clips_with_them) {
  show_interface show;
  build_clip_show(show);
  sequence_interface& owner = show.get_sequence_interface();
  sequence* seq = owner.sequences.front();
  sub_sequence* root = seq->sub_sequences.front();
  // Ids 6 and 8 are chosen by hand so that the mapping references built below match this sequence
  // and sub sequence before the renumbering.
  seq->id = 6;
  root->id = 8;
  auto clips = all_clips(owner);
  // The numbers 30, 300 and 3000 are prefixes of one another, so replacing ids as plain text
  // instead of as whole numbers would spoil at least one reference.
  clips[0]->set_id(300);
  clips[1]->set_id(3000);
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  // The manager is shared by the whole process, so mappings left from elsewhere would show up in
  // the list compared below.
  mappings->remove_all_mappings();
  for (const std::string& reference : {make_mapping_reference(6, 8, 300), make_mapping_reference(6, 8, 3000),
                                       make_mapping_reference(-1, -1, 30)}) {
    mapping::mapping_data m;
    // All three mappings get the same device type, and the comparison expects them back in the
    // order in which they were added.
    m.external_device_type = "Midi";
    m.local_event.string_id = reference;
    mappings->add_mapping(m);
  }

  regenerate_ids(owner);
  clips = all_clips(owner);
  std::vector<std::string> references;
  for (const auto& [type, list] : mappings->get_mappings())
    for (const mapping::mapping_data& m : list) references.push_back(m.local_event.string_id);
  // The first two references follow the sequence, the sub sequence and the clip to their new ids.
  // The third has -1 for both the sequence and the sub sequence and has to stay as it was.
  EXPECT_EQ(references, (std::vector<std::string>{make_mapping_reference(seq->id, root->id, clips[0]->id),
                                                  make_mapping_reference(seq->id, root->id, clips[1]->id),
                                                  make_mapping_reference(-1, -1, 30)}));
  // Makes sure that the renumbering really changed something; with unchanged ids the comparison
  // above would hold without any reference being moved.
  EXPECT_NE(clips[0]->id, 300);
  mappings->remove_all_mappings();
}

// The order of the calls matters here: writing a keyframe raises the precision of the stream to 12
// digits and does not put it back, so the state written next gets 12 digits as well. Restoring the
// precision after a keyframe would change the text of later values.
TEST_F(clip_record_test, the_keyframe_precision_stays_on_the_stream_for_every_later_real) {
  container_keyframe k;
  k.d_value = 1.0 / 3.0;
  container_state state;
  state.pt = 2.0 / 3.0;
  std::ostringstream out;
  write_keyframe(out, k);
  write_state(out, state);
  const std::string text = out.str();
  EXPECT_NE(text.find("<dv> 0.333333333333 </dv>"), std::string::npos);
  EXPECT_NE(text.find("<pt> 0.666666666667 </pt>"), std::string::npos);

  // A stream that has seen no keyframe still has the standard precision of 6 digits, so the same
  // value comes out as 0.666667.
  std::ostringstream fresh;
  write_state(fresh, state);
  EXPECT_NE(fresh.str().find("<pt> 0.666667 </pt>"), std::string::npos);
}

// A standard stream prints such values as words like nan and inf, which its number reader does not
// accept. Writing zero in their place keeps the record readable.
TEST_F(clip_record_test, values_that_are_not_finite_are_written_as_zero_and_read_back) {
  layer_container clip;
  clip.state.pt = std::numeric_limits<double>::quiet_NaN();
  clip.state.fi = std::numeric_limits<double>::infinity();
  clip.state.cats.ab = -std::numeric_limits<double>::infinity();
  clip.state.cc_v2.g = std::numeric_limits<double>::quiet_NaN();
  clip.state.ccs->brightness = std::numeric_limits<double>::quiet_NaN();
  // A clip made by default already has entries for parameters 0 and 1; without them at() would
  // throw.
  clip.default_keyframes.at(0).default_keyframe.d_value = std::numeric_limits<double>::infinity();
  clip.default_keyframes.at(1).default_keyframe.ease_in.second = std::numeric_limits<double>::quiet_NaN();
  clip.composer_.source_ids = {{3, 1, std::numeric_limits<double>::quiet_NaN()}};
  const std::string text = written(clip);
  // The search covers the whole text, so a tag name that contains these letters would fail the
  // test as well.
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);

  layer_container back;
  std::istringstream in(text);
  const test::log_capture log;
  in >> back;
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_DOUBLE_EQ(back.state.pt, 0.0);
  EXPECT_DOUBLE_EQ(back.default_keyframes.at(0).default_keyframe.d_value, 0.0);
  EXPECT_DOUBLE_EQ(back.composer_.source_ids.at(0).alpha, 0.0);
  // The zeros are ordinary values by now, so a second write has to give the same text.
  EXPECT_EQ(written(back), text);
}

// One case of the table: a record read into a default clip, what it must
// give, and the error entries it must log.
struct older_case {
  const char* name;
  std::string record;
  // Runs on the clip before the record is read; when it is null, the record meets a clip that has
  // only its id set.
  std::function<void(layer_container&)> prepare;
  // Called for every case without a null check, so each row has to supply one.
  std::function<void(const layer_container&)> check;
  // A row that gives no number requires the read to log no error at all.
  int errors = 0;
};

std::string keyframe_text(std::int64_t parameter, std::int64_t frame, double value) {
  // std::to_string prints a double with six decimals, so 0.5 becomes 0.500000. Values that need
  // more decimals would be rounded before the reader sees them.
  return "<ck2>\n<ti> " + std::to_string(frame) + " </ti> <dv> " + std::to_string(value) + " </dv>\n<pn>\n" +
         std::to_string(parameter) + "\n</pn>\n</ck2>\n";
}

TEST_F(clip_record_test, older_forms_and_edge_cases) {
  // Each record is read into an existing clip, so what it does not mention normally keeps the
  // value given by prepare. The opening tag sets the rules: lc2 gets conversions that lc_v4 does
  // not. The far too large counts are 2147483648, one more than a signed 32-bit number can hold.
  const std::vector<older_case> cases = {
      {"lc2: an effect parameter of an older show moves up by 500 (dropped without a default for it)",
       "<lc2>\n<kl>\n<dk>\n" + keyframe_text(25, 0, 0.5) + "</dk>\n</kl>\n</lc2>\n", nullptr,
       [](const layer_container& c) {
         // Parameter 25 becomes 25 + 500 = 525, and a default clip has no entry for that number.
         // The value is dropped without an error, and no entry may be created under either number.
         EXPECT_EQ(c.default_keyframes.count(525), 0u);
         EXPECT_EQ(c.default_keyframes.count(25), 0u);
       }},
      {"lc2: ... and applied to the default keyframe of 525 when there is one",
       "<lc2>\n<kl>\n<dk>\n" + keyframe_text(25, 0, 0.5) + "</dk>\n</kl>\n</lc2>\n",
       [](layer_container& c) { c.default_keyframes[525] = parameter_entry::without_row(525, 0.0); },
       [](const layer_container& c) {
         EXPECT_DOUBLE_EQ(c.default_keyframes.at(525).default_keyframe.d_value, 0.5);
         // The keyframe stores its parameter number itself, so the move has to change that number
         // as well as the entry it goes to.
         EXPECT_EQ(c.default_keyframes.at(525).default_keyframe.parameter_name, 525);
       }},
      {"lc_v4: an effect parameter of an older show stays as it is and is reported",
       "<lc_v4>\n<kl>\n<dk>\n" + keyframe_text(25, 0, 0.5) + "</dk>\n</kl>\n</lc_v4>\n",
       [](layer_container& c) { c.default_keyframes[25] = parameter_entry::without_row(25, 0.0); },
       [](const layer_container& c) { EXPECT_DOUBLE_EQ(c.default_keyframes.at(25).default_keyframe.d_value, 0.5); },
       1},
      {"container_state: a Media name without a dot gets .vci",
       "<layer_container>\n<container_state>\n<container_state>\n<media_mode> 1 </media_mode>\n<media_name>\nclip "
       "one\n</media_name>\n</container_state>\n</container_state>\n</layer_container>\n",
       nullptr, [](const layer_container& c) { EXPECT_EQ(c.state.mn2, "clip one.vci"); }},
      {"container_state: a name with a dot anywhere stays",
       "<layer_keyframe>\n<container_state>\n<container_state>\n<media_mode> 1 </media_mode>\n<media_name>\nfolder.v2/"
       "clip\n</media_name>\n</container_state>\n</container_state>\n</layer_keyframe>\n",
       nullptr, [](const layer_container& c) { EXPECT_EQ(c.state.mn2, "folder.v2/clip"); }},
      {"cs2 with mn2 never gets the suffix",
       "<lc_v4>\n<cs>\n<cs2>\n<mm> 1 </mm>\n<mn2>\nclip\n</mn2>\n</cs2>\n</cs>\n</lc_v4>\n", nullptr,
       [](const layer_container& c) { EXPECT_EQ(c.state.mn2, "clip"); }},
      {"cs2 with the older mn gets it", "<lc_v4>\n<cs>\n<cs2>\n<mm> 1 </mm>\n<mn>\nclip\n</mn>\n</cs2>\n</cs>\n</lc_v4>\n",
       nullptr, [](const layer_container& c) { EXPECT_EQ(c.state.mn2, "clip.vci"); }},
      {"lc2: the colour correction is carried over from the default keyframes",
       "<lc2>\n<kl>\n<dk>\n" + keyframe_text(127, 0, 1.0) + "</dk>\n<dk>\n" + keyframe_text(126, 0, 0.25) +
           "</dk>\n<dk>\n" + keyframe_text(128, 0, 1.5) + "</dk>\n</kl>\n</lc2>\n",
       [](layer_container& c) { c.state.ccs->saturation = 1.75; },
       [](const layer_container& c) {
         // Parameter 127 with 1.0 has to give a contrast of 0.0, while the 0.25 of 126 and the 1.5
         // of 128 arrive unchanged as brightness and gamma_b.
         EXPECT_DOUBLE_EQ(c.state.ccs->contrast, 0.0);
         EXPECT_DOUBLE_EQ(c.state.ccs->brightness, 0.25);
         EXPECT_DOUBLE_EQ(c.state.ccs->gamma_b, 1.5);
         // The record has no keyframe for the saturation, so the value set by prepare has to
         // survive the carry-over.
         EXPECT_DOUBLE_EQ(c.state.ccs->saturation, 1.75);
       }},
      {"lc_v4: no colour carry-over", "<lc_v4>\n<kl>\n<dk>\n" + keyframe_text(126, 0, 0.25) + "</dk>\n</kl>\n</lc_v4>\n",
       nullptr, [](const layer_container& c) { EXPECT_DOUBLE_EQ(c.state.ccs->brightness, 0.0); }},
      {"a second source of -1 after a first source of 4 gives 4",
       "<lc_v4>\n<cs>\n<cs2>\n<fs1> 4 </fs1> <fs2> -1 </fs2>\n</cs2>\n</cs>\n</lc_v4>\n", nullptr,
       [](const layer_container& c) { EXPECT_EQ(c.state.fs2, 4); }},
      {"an audio block without map entries leaves the map empty",
       "<lc_v4>\n<cs>\n<cs2>\n<apst>\n<ap_st>\n<device_idx>\n2\n</device_idx>\n</ap_st>\n</apst>\n</cs2>\n</cs>\n</"
       "lc_v4>\n",
       nullptr,
       [](const layer_container& c) {
         // The record gives only a device index, and the reader must not make up map entries to go
         // with it.
         EXPECT_TRUE(c.state.apst.map_it.empty());
         EXPECT_EQ(c.state.apst.device_idx, 2);
       }},
      {"a cs2 without its correction block resets the curves to the identity",
       "<lc_v4>\n<cs>\n<cs2>\n<mm> 0 </mm>\n</cs2>\n</cs>\n</lc_v4>\n",
       [](layer_container& c) {
         // Starts from a curve that is not the identity, so that the reset can be seen. A
         // correction block that is absent means neutral curves here, not curves left as they
         // were.
         c.state.ccs->curves.curves[2] = {{0.0, 0.1}, {1.0, 0.9}};
         c.state.ccs->curves.is_identity = false;
       },
       [](const layer_container& c) {
         EXPECT_TRUE(c.state.ccs->curves.is_identity);
         EXPECT_EQ(c.state.ccs->curves.curves[2], (color_curves::curve{{0.0, 0.0}, {1.0, 1.0}}));
       }},
      {"a cs2 with the older curve block takes its curves",
       "<lc_v4>\n<cs>\n<cs2>\n<ccccs>\n<cccs>\n<ctrl_pts>\n3 0 0 0.5 0.25 1 1 1 0.5 0.5\n</ctrl_pts>\n</cccs>\n</"
       "ccccs>\n</cs2>\n</cs>\n</lc_v4>\n",
       nullptr,
       [](const layer_container& c) {
         // The points are read as 3, then (0, 0), (0.5, 0.25) and (1, 1) for the first curve,
         // followed by 1 and (0.5, 0.5) for the second.
         EXPECT_EQ(c.state.ccs->curves.curves[0].size(), 3u);
         // One point is not a curve: it becomes the identity.
         EXPECT_EQ(c.state.ccs->curves.curves[1].size(), 2u);
         // One curve off the diagonal is enough to turn the flag off, even though the second curve
         // was replaced by the identity.
         EXPECT_FALSE(c.state.ccs->curves.is_identity);
       }},
      {"a composer announcing 3 over a list of 5 keeps the last 3, overwritten in order",
       "<lc_v4>\n<co>\n<composer>\n<source_ids_size>\n3\n</source_ids_size>\n<composer_source_iter_v2>\n<layer_"
       "parameters>\n<id> 20 </id>\n</layer_parameters>\n</composer_source_iter_v2>\n<composer_source_iter>\n21\n</"
       "composer_source_iter>\n<composer_source_iter_v2>\n<layer_parameters>\n<id> 22 </id>\n</layer_parameters>\n</"
       "composer_source_iter_v2>\n</composer>\n</co>\n</lc_v4>\n",
       [](layer_container& c) { c.composer_.source_ids = {{1, 1, 1.0}, {2, 1, 1.0}, {3, 4, 1.0}, {4, 1, 1.0}, {5, 1, 1.0}}; },
       [](const layer_container& c) {
         ASSERT_EQ(c.composer_.source_ids.size(), 3u);
         // Of the five entries, the first two go and {3, 4, 1.0}, {4, 1, 1.0} and {5, 1, 1.0}
         // stay. The record then gives new ids only, so the first result combines the new 20 with
         // the 4 and the 1.0 of the old entry.
         EXPECT_EQ(c.composer_.source_ids[0], (layer_parameters{20, 4, 1.0}));
         EXPECT_EQ(c.composer_.source_ids[1].id, 21);
         EXPECT_EQ(c.composer_.source_ids[2].id, 22);
       }},
      {"a composer announcing 2 with 3 entries reads two and reports the third",
       "<lc_v4>\n<co>\n<composer>\n<source_ids_size>\n2\n</source_ids_size>\n<composer_source_iter>\n1\n</"
       "composer_source_iter>\n<composer_source_iter>\n2\n</composer_source_iter>\n<composer_source_iter>\n3\n</"
       "composer_source_iter>\n</composer>\n</co>\n</lc_v4>\n",
       nullptr,
       [](const layer_container& c) {
         ASSERT_EQ(c.composer_.source_ids.size(), 2u);
         // The older entry form holds an id alone, so a newly made source gets 1 and 1.0 for its
         // other two values.
         EXPECT_EQ(c.composer_.source_ids[1], (layer_parameters{2, 1, 1.0}));
       },
       1},
      {"a source count far too large is refused",
       "<lc_v4>\n<co>\n<composer>\n<source_ids_size>\n2147483648\n</source_ids_size>\n</composer>\n</co>\n</lc_v4>\n",
       [](layer_container& c) { c.composer_.source_ids = {{1, 1, 1.0}}; },
       [](const layer_container& c) { EXPECT_TRUE(c.composer_.source_ids.empty()); }, 1},
      {"a curve point count far too large is refused",
       "<lc_v4>\n<cs>\n<cs2>\n<ccccs>\n<cccs>\n<ctrl_pts>\n2147483648 0 0\n</ctrl_pts>\n</cccs>\n</ccccs>\n</cs2>\n</"
       "cs>\n</lc_v4>\n",
       nullptr, [](const layer_container& c) { EXPECT_TRUE(c.state.ccs->curves.is_identity); }, 2},
      {"lc_v3 closed by lc_v4 is reported and still gets the colour carry-over",
       "<lc_v3>\n<kl>\n<dk>\n" + keyframe_text(129, 0, 90.0) + "</dk>\n</kl>\n</lc_v4>\n", nullptr,
       [](const layer_container& c) { EXPECT_DOUBLE_EQ(c.state.ccs->hue, 90.0); }, 1},
      {"a list keyframe after the clip's end is still inserted",
       "<lc_v4>\n<ti> 10 </ti> <du> 30 </du>\n<kl>\n<ki>\n" + keyframe_text(5, 45, 0.5) + "</ki>\n</kl>\n</lc_v4>\n",
       nullptr,
       [](const layer_container& c) {
         ASSERT_EQ(c.keyframe_lists.count(5), 1u);
         // Frame 45 lies beyond 30 and also beyond 10 + 30 = 40, so it is past the end whether it
         // is counted from the clip's start or from zero.
         EXPECT_EQ(c.keyframe_lists.at(5).front()->time.to_frames(), 45);
       }},
      {"a list keyframe at a negative time is dropped",
       "<lc_v4>\n<ti> 10 </ti>\n<kl>\n<ki>\n" + keyframe_text(5, -3, 0.5) + "</ki>\n</kl>\n</lc_v4>\n", nullptr,
       [](const layer_container& c) { EXPECT_EQ(c.keyframe_lists.count(5), 0u); }},
      {"an older list keyframe enables its parameter and takes the default's interpolation",
       "<lc2>\n<kl>\n<ki>\n<ck2>\n<ti> 5 </ti> <dv> 0.5 </dv>\n<pn>\n0\n</pn>\n<it>\n0\n</it>\n</ck2>\n</ki>\n</kl>\n</"
       "lc2>\n",
       nullptr,
       [](const layer_container& c) {
         EXPECT_TRUE(c.default_keyframes.at(0).keyframes_enabled);
         // The record says 0, but the keyframe comes out with 1, the interpolation of the
         // parameter's default keyframe.
         EXPECT_EQ(c.keyframe_lists.at(0).front()->interpolation_type, 1);
       }},
      {"an enabled-parameter list naming an unknown id changes nothing else",
       "<lc_v4>\n<kl>\n<epn>\n<pn> 3 </pn>\n<pn> 999 </pn>\n</epn>\n</kl>\n</lc_v4>\n",
       [](layer_container& c) { c.set_keyframes_enabled(1, true); },
       [](const layer_container& c) {
         EXPECT_TRUE(c.default_keyframes.at(3).keyframes_enabled);
         // The list replaces the whole set of enabled parameters: 1 was switched on by prepare and
         // goes off because the list does not name it. The unknown 999 neither creates an entry
         // nor stops 3 from being switched on.
         EXPECT_FALSE(c.default_keyframes.at(1).keyframes_enabled);
         EXPECT_EQ(c.default_keyframes.count(999), 0u);
       }},
      {"an older effect clip becomes an effect stack clip",
       "<lc2>\n<cs>\n<cs2>\n<mm> 3 </mm>\n<mn2>\nblur_gauss\n</mn2>\n</cs2>\n</cs>\n<kl>\n<dk>\n<ck2>\n<pn>\n6\n</"
       "pn>\n<sv>\n<radius> 3 </radius>\n</sv>\n</ck2>\n</dk>\n</kl>\n</lc2>\n",
       nullptr,
       [](const layer_container& c) {
         // The conversion depends on the lc2 form. The next row reads the same kind and media name
         // from an lc_v4 record, where the name stays blur_gauss.
         EXPECT_EQ(c.state.mn2, "stack fx");
         EXPECT_NE(dynamic_cast<media::fx::stack_fx*>(c.state.fxs.get()), nullptr);
       }},
      {"an effect text in a current clip that plays no stack is reported and dropped",
       "<lc_v4>\n<cs>\n<cs2>\n<mm> 3 </mm>\n<mn2>\nblur_gauss\n</mn2>\n</cs2>\n</cs>\n<kl>\n<dk>\n<ck2>\n<pn>\n6\n</"
       "pn>\n<sv>\nsettings\n</sv>\n</ck2>\n</dk>\n</kl>\n</lc_v4>\n",
       nullptr, [](const layer_container& c) { EXPECT_EQ(c.state.mn2, "blur_gauss"); }, 1},
      {"a kind of 3 with an empty effect block leaves the clip without an effect",
       "<lc_v4>\n<cs>\n<cs2>\n<mm> 3 </mm>\n<fxs>\n<fxs>\n</fxs>\n</fxs>\n</cs2>\n</cs>\n</lc_v4>\n", nullptr,
       [](const layer_container& c) {
         EXPECT_EQ(c.state.mm, 3);
         // The kind alone does not guarantee an effect, so code that uses a clip of this kind has
         // to expect a null pointer.
         EXPECT_EQ(c.state.fxs, nullptr);
       }},
      {"unknown tags inside the records are skipped",
       "<lc_v4>\n<future> 1 2 </future>\n<na>\n kept \n</na>\n<cs>\n<cs2>\n<new_tag> x </new_tag>\n<ci> 3 </ci>\n</"
       "cs2>\n</cs>\n</lc_v4>\n",
       nullptr,
       [](const layer_container& c) {
         // The line breaks next to the tags belong to the format, while the blanks on the line
         // belong to the name.
         EXPECT_EQ(c.name, " kept ");
         // This value stands after an unknown tag, so it shows that reading picks up again at the
         // right place.
         EXPECT_EQ(c.state.ci, 3);
       }},
  };
  for (const older_case& item : cases) {
    SCOPED_TRACE(item.name);
    layer_container clip;
    // The id is assigned directly and none of the records gives the clip one. The last check in
    // the loop therefore shows that reading brings the id of the colour correction into line.
    clip.id = 12;
    if (item.prepare) item.prepare(clip);
    std::istringstream in(item.record);
    // A new capture for each row, made after prepare, starts the count from zero and leaves out
    // anything logged while the clip was set up.
    const test::log_capture log;
    in >> clip;
    item.check(clip);
    if (item.errors >= 0)
      EXPECT_EQ(log.count(ERROR), item.errors);
    else
      EXPECT_GE(log.count(ERROR), 1);
    EXPECT_EQ(clip.state.ccs->id, 12);
  }
}

TEST_F(clip_record_test, keyframe_records_of_both_forms) {
  container_keyframe k;
  std::istringstream older(
      "<container_keyframe>\n<parameter_name>\nalpha\n</parameter_name>\n<time> 4 </time>\n<d_value> 0.5 "
      "</d_value>\n<parameter_visible> 1 </parameter_visible>\n<ease_out> 2 0.5 </ease_out>\n</container_keyframe>\n");
  read_keyframe(older, k);
  // The older form names its parameter with a word; alpha stands for number 5.
  EXPECT_EQ(k.parameter_name, 5);
  EXPECT_EQ(k.time.to_frames(), 4);
  EXPECT_EQ(k.ease_out, (std::pair<double, double>{2.0, 0.5}));
  EXPECT_TRUE(k.changed);

  std::istringstream unknown("<container_keyframe>\n<parameter_name>\nno such one\n</parameter_name>\n</container_keyframe>\n");
  read_keyframe(unknown, k);
  // The keyframe is reused and still held 5 from the record before, so 19 is what the reader sets
  // for a word it does not know.
  EXPECT_EQ(k.parameter_name, 19);

  // Words: each followed by one blank; the value is stable from then on.
  container_keyframe words;
  // Holds a run of two blanks and a line break, the two things that reading word by word cannot
  // preserve.
  words.s_value = "two  words\nhere";
  std::ostringstream out;
  write_keyframe(out, words);
  container_keyframe back;
  std::istringstream in(out.str());
  read_keyframe(in, back);
  EXPECT_EQ(back.s_value, "two words here ");
  std::ostringstream again;
  write_keyframe(again, back);
  container_keyframe twice;
  std::istringstream in_again(again.str());
  read_keyframe(in_again, twice);
  EXPECT_EQ(twice.s_value, back.s_value);

  // A value word that closes the value ends it there.
  std::istringstream closing("<ck2>\n<sv>\na </sv> b\n</sv>\n</ck2>\n");
  container_keyframe cut;
  const test::log_capture log;
  read_keyframe(closing, cut);
  // The value ends at the first closing tag, even in the middle of a line. The b and the second
  // closing tag are no longer part of it.
  EXPECT_EQ(cut.s_value, "a ");
}

TEST_F(clip_record_test, a_stream_that_holds_no_clip_record_is_left_where_it_was) {
  layer_container clip;
  clip.name = "unchanged";
  const std::string before = written(clip);
  std::istringstream in("<lc_v5>\n<na>\nother\n</na>\n</lc_v5>\n");
  in >> clip;
  // The reader has to look at the opening tag and then go back without leaving a failure or
  // end-of-file flag set, so that the caller can try something else on the same stream.
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_EQ(written(clip), before);

  container_state state;
  // One digit away from the tag of a state record, so only a comparison of the whole tag turns it
  // down.
  std::istringstream not_state("<cs3>\n");
  read_state(not_state, state);
  // tellg gives -1 on a failed stream, so comparing with 0 checks both the position and that the
  // stream is still usable.
  EXPECT_EQ(not_state.tellg(), 0);
  composer c;
  // This tag only wraps a composer record inside a clip; the reader expects the inner composer tag
  // itself.
  std::istringstream not_composer("<co>\n");
  read_composer(not_composer, c);
  EXPECT_EQ(not_composer.tellg(), 0);
}

TEST_F(clip_record_test, a_cut_or_broken_record_is_reported_without_a_crash) {
  layer_container source;
  // Gives the composer an entry, so that the text being cut contains a source record too.
  source.composer_.source_ids = {{1, 1, 1.0}};
  const std::string text = written(source);
  // The first three cuts fall at different depths of the record. The last one takes off only the
  // final 12 characters, so nearly everything reads well and the loss at the end still has to be
  // reported.
  for (const std::size_t cut : {text.size() / 7, text.size() / 3, text.size() / 2, text.size() - 12}) {
    SCOPED_TRACE(cut);
    layer_container clip;
    std::istringstream in(text.substr(0, cut));
    const test::log_capture log;
    in >> clip;
    // How many errors follow depends on where the cut falls, so at least one is required and not
    // an exact number.
    EXPECT_GE(log.count(ERROR), 1);
  }
  std::string broken = text;
  // The pattern is 12 characters long. If the writer stopped producing it, find would give npos
  // and replace would throw, so the test could not pass on unbroken text.
  broken.replace(broken.find("<mm> 0 </mm>"), 12, "<mm> x </mm>");
  layer_container clip;
  std::istringstream in(broken);
  const test::log_capture log;
  in >> clip;
  EXPECT_GE(log.count(ERROR), 1);
  // A value that cannot be parsed leaves the clip's own 0 in place.
  EXPECT_EQ(clip.state.mm, 0);
}

// An FX Stack clip's text whose stack holds `records` (each as the writer
// places an effect record) and whose next base id is `next_base_id`.
std::string fx_stack_clip_text(const std::vector<std::string>& records, int next_base_id) {
  // Builds the text by editing what the writer produces, so everything around the inserted records
  // keeps the real format. If an expected spot is not found, the result is an empty string.
  layer_container made;
  made.state.set_kind(clip_kind_fx_stack);
  // Read once, so that the clip holds the default keyframes of its kind.
  layer_container clip;
  std::istringstream made_text(written(made));
  made_text >> clip;
  std::string text = written(clip);
  // The writer puts the opening tag twice, an outer and an inner one, and the records belong
  // directly behind the inner one.
  const std::string stack_open = "<stack_fx>\n<stack_fx>\n";
  const std::size_t at = text.find(stack_open);
  if (at == std::string::npos) return {};
  std::string inside;
  for (const std::string& record : records) inside += "\n" + record + "\n";
  text.insert(at + stack_open.size(), inside);
  const std::string next = "<next_fx_base_id>\n520\n";
  // A new stack has 520 as its next base id. The spot is searched for only after the insertion,
  // because a position found earlier would have moved.
  const std::size_t next_at = text.find(next);
  if (next_at == std::string::npos) return {};
  text.replace(next_at, next.size(), "<next_fx_base_id>\n" + std::to_string(next_base_id) + "\n");
  return text;
}

// Gives null when the clip has no effect or one of another type. The stack still belongs to the
// clip, so the pointer must not outlive it.
const media::fx::stack_fx* stack_in(const layer_container& clip) {
  return dynamic_cast<const media::fx::stack_fx*>(clip.state.fxs.get());
}

// Effects this program cannot make yet: the second holds a record of the same
// name inside its own text, with uneven blanks.
const std::string unknown_glow =
    "<stack_fx_iter_v2>\n<fx_name>\nglow later\n</fx_name>\n<fx_base_id>\n520\n</fx_base_id>\n<fx_active>\n0\n"
    "</fx_active>\n<strength> 0.75 </strength>\n<tint>\n 1 0.5  0.25\n</tint>\n</stack_fx_iter_v2>";
// Its base id lies 100 after the 520 of the first effect, the distance between the id blocks of
// neighbouring effects. The inner record has a closing tag of its own, so a reader that stopped at
// the first closing tag would cut the outer record short.
const std::string unknown_chain =
    "<stack_fx_iter_v2>\n<fx_name>\nchain\n</fx_name>\n<fx_base_id>\n620\n</fx_base_id>\n<fx_active>\n1\n"
    "</fx_active>\n<inner>\n\t<stack_fx_iter_v2>\n<fx_name>\nwarp\n</fx_name>\n<amount>  2 </amount>\n"
    "</stack_fx_iter_v2>   \n</inner>\n</stack_fx_iter_v2>";

TEST_F(clip_record_test, effects_that_cannot_be_made_are_kept_and_written_back_byte_for_byte) {
  // 720 is the next free base id after the blocks at 520 and 620, so the reader has nothing to
  // repair and the text can come back unchanged.
  const std::string text = fx_stack_clip_text({unknown_glow, unknown_chain}, 720);
  ASSERT_FALSE(text.empty());
  layer_container clip;
  std::istringstream in(text);
  const test::log_capture log;
  in >> clip;
  EXPECT_EQ(log.count(ERROR), 0);
  const media::fx::stack_fx* stack = stack_in(clip);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->entries.size(), 2u);
  // An entry without an effect object holds its record as text instead. Base id and active state
  // are still taken from that text, so the stack can use them.
  EXPECT_EQ(stack->entries[0].fx, nullptr);
  EXPECT_EQ(stack->entries[0].kept, unknown_glow);
  EXPECT_FALSE(stack->entries[0].active);
  EXPECT_EQ(stack->entries[1].kept, unknown_chain);
  EXPECT_EQ(stack->entries[1].id, 620);
  EXPECT_EQ(stack->next_fx_base_id, 720);
  EXPECT_EQ(written(clip), text);

  // A copy of the clip keeps them too.
  const layer_container copy(clip);
  // No effect object exists that could write this record anew, so the copy has to take over the
  // text itself.
  const media::fx::stack_fx* copied = stack_in(copy);
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->entries.size(), 2u);
  EXPECT_EQ(copied->entries[1].kept, unknown_chain);
}

// A built-in effect reads its own block (here the parameter lines every
// effect without a block of its own writes) and writes it back, beside an
// effect that cannot be made and stays text.
TEST_F(clip_record_test, a_built_in_effect_reads_its_saved_block_beside_one_kept_as_text) {
  // The factory has to know the built-in effects before the clip is read, since effects are made
  // during the reading.
  singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  const std::string block =
      "<kinect_fx>\n3D_render 0\npoint_size 2\nScale 1\nz_scale 1\nx_skip 3\nline_skip 1\n"
      "background_elimination 0.25\n</kinect_fx>\n";
  const std::string kinect =
      "<stack_fx_iter_v2>\n<fx_name>\nKinect_3D_Render\n</fx_name>\n<fx_base_id>\n520\n</fx_base_id>\n<fx_active>\n1\n"
      "</fx_active>\n" + block + "</stack_fx_iter_v2>";
  const std::string text = fx_stack_clip_text({kinect, unknown_chain}, 720);
  ASSERT_FALSE(text.empty());
  layer_container clip;
  std::istringstream in(text);
  const test::log_capture log;
  in >> clip;
  EXPECT_EQ(log.count(ERROR), 0);
  const media::fx::stack_fx* stack = stack_in(clip);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->entries.size(), 2u);
  ASSERT_NE(stack->entries[0].fx, nullptr);
  // The record names the effect Kinect_3D_Render, while its class name is the tag of its own
  // block.
  EXPECT_EQ(stack->entries[0].fx->get_class_name(), "kinect_fx");
  // An effect that was made keeps no text, so its record is written from its current values. The
  // entry after it is the opposite case.
  EXPECT_TRUE(stack->entries[0].kept.empty());
  EXPECT_EQ(stack->entries[0].fx->get_parameter(4).value, 2.0) << "point_size";
  EXPECT_EQ(stack->entries[1].kept, unknown_chain);
  const std::string out = written(clip);
  EXPECT_NE(out.find(block), std::string::npos) << out;
  EXPECT_NE(out.find(unknown_chain), std::string::npos) << out;
  // Undoes the registration, so that whatever runs next starts with a new factory.
  singleton<media::fx::light_fx_factory>::destroy_instance();
}

// An effect's own values survive a save and a load, whether the clip holds
// default keyframes for them (set through the clip's page) or only the
// effect's saved block (written where the stack kept no keyframes for it,
// as a stack read where its effects could not be made).
TEST_F(clip_record_test, the_values_of_stacked_effects_survive_a_save_and_a_load) {
  singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  for (const bool with_keyframes : {true, false}) {
    SCOPED_TRACE(with_keyframes ? "with default keyframes" : "with the effects' blocks alone");
    layer_container clip;
    clip.state.set_kind(clip_kind_fx_stack);
    auto& stack = dynamic_cast<media::fx::stack_fx&>(*clip.state.fxs);
    // A parameter id is the base id of the effect plus an offset within it. With base ids of 520
    // and 620 these would be 524 and 623.
    const std::int64_t font_height = stack.add_fx("ascii")->id + 4;
    const std::int64_t radius = stack.add_fx("blur_gauss")->id + 3;
    // Has to come after both effects were added and before the default values are set, as it
    // creates the entries that those values go into.
    if (with_keyframes) clip.add_stack_fx_keyframes();
    for (const auto& [id, value] : {std::pair{font_height, 24.0}, std::pair{radius, 7.0}}) {
      // The effect and the clip each hold a value for the parameter, so with keyframes both are
      // set to the same number.
      stack.set_parameter_value(id, value, true);
      if (with_keyframes) clip.set_default_value(id, value);
    }
    std::string text = written(clip);
    // The second pass reads the text written by the clip of the first, which catches a value that
    // survives one save but not the next.
    for (int load = 0; load < 2; ++load) {
      layer_container loaded;
      std::istringstream in(text);
      in >> loaded;
      // Applying the keyframes hands the clip's default values to the effects. If reading had not
      // taken 24 and 7 from the saved blocks into those defaults, this call would overwrite them
      // in the effects.
      loaded.apply_keyframed_values(frames(1));
      const auto& read = dynamic_cast<const media::fx::stack_fx&>(*loaded.state.fxs);
      EXPECT_EQ(read.get_parameter(font_height).value, 24.0) << "load " << load;
      EXPECT_EQ(read.get_parameter(radius).value, 7.0) << "load " << load;
      EXPECT_EQ(loaded.get_default_value(font_height), 24.0) << "load " << load;
      // The declared default stays the parameter's default.
      EXPECT_EQ(loaded.default_keyframes.at(font_height).value_default, 10.0) << "load " << load;
      text = written(loaded);
    }
  }
  singleton<media::fx::light_fx_factory>::destroy_instance();
}

TEST_F(clip_record_test, keyframes_of_effects_kept_as_text_are_kept_too) {
  layer_container clip;
  std::istringstream in(fx_stack_clip_text({unknown_glow, unknown_chain}, 720));
  in >> clip;
  // A default keyframe of the first kept effect, and a keyframe of the second.
  container_keyframe base;
  // 523 lies in the block that starts at 520 and 621 in the one that starts at 620. A kept effect
  // claims its whole block, although its parameters are unknown here.
  base.parameter_name = 523;
  base.d_value = 0.25;
  ASSERT_NE(clip.set_keyframe(base), nullptr);
  container_keyframe later;
  later.parameter_name = 621;
  later.time = frames(10);
  later.d_value = 0.5;
  ASSERT_NE(clip.set_keyframe(later), nullptr);
  clip.set_keyframes_enabled(621, true);
  // Outside every kept block, or in the block of no effect: still refused.
  container_keyframe outside = base;
  // 720 is the next free base id, so no entry of the stack owns it yet.
  outside.parameter_name = 720;
  EXPECT_EQ(clip.set_keyframe(outside), nullptr);
  const std::string text = written(clip);

  layer_container loaded;
  std::istringstream back(text);
  back >> loaded;
  // The reader has to accept these parameters as well, not only set_keyframe, or they would be
  // lost on the first load.
  ASSERT_EQ(loaded.default_keyframes.count(523), 1u);
  EXPECT_EQ(loaded.default_keyframes.at(523).default_keyframe.d_value, 0.25);
  ASSERT_EQ(loaded.keyframe_lists.at(621).size(), 1u);
  EXPECT_EQ(loaded.keyframe_lists.at(621)[0]->d_value, 0.5);
  EXPECT_TRUE(loaded.default_keyframes.at(621).keyframes_enabled);
  EXPECT_EQ(written(loaded), text);
}

TEST_F(clip_record_test, kept_effect_records_take_part_in_the_base_id_repair) {
  struct kept_case {
    const char* what;
    std::vector<std::string> records;
    // Goes into the text as the stack's next base id; ids and next_after are what the stack must
    // hold once it has been read.
    int next_base_id;
    std::vector<int> ids;
    int next_after;
  };
  std::string twice = unknown_chain;
  // Only the first 620 is replaced, which is the base id of the outer record.
  twice.replace(twice.find("620"), 3, "520");
  const std::string older = "<stack_fx_iter>\n<fx_name>\nold glow\n</fx_name>\n<strength> 1 </strength>\n</stack_fx_iter>";
  // In the first row both records claim 520: the first keeps it, the second takes 620, and the
  // next base id moves on to 720. In the second row 12 becomes 520 and the next base id goes from
  // 520 to 620. In the last row the older record carries no base id and gets 520, while the other
  // keeps 620.
  const std::vector<kept_case> cases = {
      {"a base id met twice takes the next free block, in the kept text too", {unknown_glow, twice}, 620, {520, 620}, 720},
      {"a base id below the first block is moved", {twice.substr(0, twice.find("520")) + "12" +
                                                       twice.substr(twice.find("520") + 3)}, 520, {520}, 620},
      {"the older form takes the next base id and keeps its own form", {older, unknown_chain}, 720, {520, 620}, 720},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.what);
    layer_container clip;
    std::istringstream in(fx_stack_clip_text(c.records, c.next_base_id));
    in >> clip;
    const media::fx::stack_fx* stack = stack_in(clip);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->entries.size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(stack->entries[i].id, c.ids[i]);
      // Kept text is written back as it is, so a new id has to be placed in the text as well.
      // Otherwise the old clash would return with the next load.
      const std::string field = "<fx_base_id>\n" + std::to_string(c.ids[i]) + "\n</fx_base_id>";
      // rfind with a position of 0 tests whether the text starts with this tag. The older form has
      // no field for the id, so its text must not change at all.
      if (stack->entries[i].kept.rfind("<stack_fx_iter_v2>", 0) == 0)
        EXPECT_NE(stack->entries[i].kept.find(field), std::string::npos) << stack->entries[i].kept;
      else
        EXPECT_EQ(stack->entries[i].kept, older);
    }
    EXPECT_EQ(stack->next_fx_base_id, c.next_after);
    // What was repaired is written, and reads back unchanged.
    const std::string once = written(clip);
    layer_container again;
    std::istringstream back(once);
    back >> again;
    EXPECT_EQ(written(again), once);
  }
}

TEST_F(clip_record_test, an_effect_record_cut_before_its_closing_tag_is_reported_and_dropped) {
  const std::string text = fx_stack_clip_text({unknown_glow, unknown_chain}, 720);
  // Cut inside the record held by the second effect: without a closing tag
  // of its own, the second ends before the record it holds, which is cut.
  const std::size_t cut = text.find("<amount>");
  ASSERT_NE(cut, std::string::npos);
  layer_container clip;
  std::istringstream in(text.substr(0, cut));
  const test::log_capture log;
  in >> clip;
  // Counted by message, so that other errors caused by the cut do not matter. Just one record, the
  // inner one, is reported this way.
  EXPECT_EQ(log.count(ERROR, "an effect record ends before its </stack_fx_iter_v2>"), 1);
  const media::fx::stack_fx* stack = stack_in(clip);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->entries.size(), 2u);
  EXPECT_EQ(stack->entries[0].kept, unknown_glow);
  // Without its closing tag, the record keeps none of the blanks after it.
  std::string chain_as_read = unknown_chain.substr(0, unknown_chain.find("<stack_fx_iter_v2>", 1));
  // Takes off the line break and the tab that stand before the inner record, which leaves the text
  // ending in the inner tag.
  chain_as_read.erase(chain_as_read.find_last_not_of(" \t\n") + 1);
  EXPECT_EQ(stack->entries[1].kept, chain_as_read);
  // What was read is written back, and reads back the same.
  const std::string out = written(clip);
  // The record goes straight over into the field after the list, which shows that nothing of the
  // dropped record was written.
  EXPECT_NE(out.find("\n" + unknown_glow + "\n\n" + chain_as_read + "\n<selected_index>"), std::string::npos) << out;
  layer_container again;
  std::istringstream back(out);
  back >> again;
  // The kept text still lacks its closing tag, so the second read has to end the record at the
  // same place as the first.
  EXPECT_EQ(written(again), out);
}

}  // namespace
}  // namespace oxel::show
