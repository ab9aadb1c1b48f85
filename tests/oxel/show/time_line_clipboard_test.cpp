// The timeline's "timeline containers" clipboard record: what a copy writes,
// where a paste puts the clips, and the record's text on the X clipboard.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "oxel/clipboard.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/xml_stream.h"
#include "platform/window/events.h"
#include "tests/oxel/show/mapped_string_ids.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using timing::time;

// Drives a timeline through copy, optional tampering with the clipboard record, and paste, then
// checks where the clips land. Clips are placed already selected because a copy takes the
// selection, and each paste goes by a target time plus, for a record of one screen, the current
// layer. The clipboard and the mapping manager are process-wide singletons, so the fixture empties
// them around every test. Times are given in seconds and turned into ticks of a millionth, while
// the record counts frames at 25 per second. The last test needs a display and a second process to
// read the text.
time seconds(double s) { return time(s * 1e6); }

class time_line_clipboard : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // The rate is fixed because the expected offsets in the record are frame numbers: at 25 frames
    // per second, 10 s must read as 250.
    timing::set_frame_rate_milli(25000);
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
    data = std::make_unique<show_data>();
    timeline.set_show_data(data.get());
    seq = data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    // The screen already has one row, index 0 with the master clips, so these four make indexes 1
    // to 4 usable and the row count 5. Several tests rely on that count.
    for (int k = 0; k < 4; ++k) root->add_layer(false);
  }
  void TearDown() override {
    // Without this a record copied by one test would still be on the clipboard when the next one
    // pastes.
    singleton<clipboard>::destroy_instance();
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
    // The timeline, seq and root hold plain pointers into this data, so none of them may be used
    // after the reset.
    data.reset();
    show_test::TearDown();
  }
  // Puts a media clip on the row and leaves it selected. Selections add up, so two calls before a
  // copy put two clips in the record.
  std::shared_ptr<layer_container> clip_on(layer* row, double start, double length) {
    auto clip = row->create_container(row->id, seconds(start), clip_kind_media);
    clip->duration = seconds(length);
    clip->selected = true;
    return clip;
  }
  xml_stream_ptr copied() const { return singleton<clipboard>::get_instance()->get_data().get_content(); }
  // A missing tag comes back as a marker text instead of a null dereference, so the comparison
  // fails with a readable message. The tree itself must not be null.
  static std::string value_of(const xml_stream_ptr& tree, const char* tag) {
    const xml_stream_ptr found = tree->find_child(tag);
    return found != nullptr ? found->get_value_text() : "<none>";
  }

  time_line timeline;
  std::unique_ptr<show_data> data;
  // Both point into objects owned by data and are set anew by SetUp for each test.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(time_line_clipboard, clips_at_10_and_14_seconds_copy_with_their_frame_offset_and_paste_at_60_and_64) {
  const auto first = clip_on(root->layers[2], 10.0, 2.0);
  const auto second = clip_on(root->layers[4], 14.0, 2.0);
  timeline.copy_containers(false);
  ASSERT_EQ(singleton<clipboard>::get_instance()->get_data().get_type_name(), "timeline containers");
  const xml_stream_ptr tree = copied();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->get_tag(), "root");
  EXPECT_EQ(tree->find_children("container_iter").size(), 2u);
  // The reference is the earliest clip's start, 10 s x 25 = 250 frames. The second clip starts at
  // frame 350, so it keeps a distance of 100 frames, or 4 s, and lands at 64 s.
  EXPECT_EQ(value_of(tree, "time_offset"), "250");
  // The lowest copied row. A paste subtracts it from each clip's row and adds the current layer's
  // index: 1 + (2 - 2) = 1 and 1 + (4 - 2) = 3.
  EXPECT_EQ(value_of(tree, "layer_offset"), "2");
  EXPECT_EQ(value_of(tree, "multi_sub_seq"), "0");
  EXPECT_EQ(value_of(tree->find_children("container_iter").front(), "layer_index_in_ss"), "2");

  root->current_layer_id = root->layers[1]->id;
  EXPECT_EQ(timeline.paste_containers(seconds(60.0), true), 2);
  // On the current screen from the current layer (index 1) on: indexes 1 and 3.
  ASSERT_EQ(root->layers[1]->containers.size(), 1u);
  ASSERT_EQ(root->layers[3]->containers.size(), 1u);
  EXPECT_EQ(root->layers[1]->containers.front()->start, seconds(60.0));
  EXPECT_EQ(root->layers[3]->containers.front()->start, seconds(64.0));
  EXPECT_TRUE(root->layers[1]->containers.front()->selected);
  // Selection moves from the originals to the pasted clips; a later test finds its pasted clip by
  // that flag.
  EXPECT_FALSE(first->selected || second->selected);
}

TEST_F(time_line_clipboard, clips_of_two_screens_paste_back_onto_their_own_screens_and_rows) {
  sub_sequence* other = seq->add_sub_sequence(42);
  other->add_layer(false);
  other->add_layer(false);
  clip_on(root->layers[3], 1.0, 1.0);
  clip_on(other->layers[2], 2.0, 1.0);
  timeline.copy_containers(false);
  // With clips from more than one screen the rows are kept as copied, so no current layer is set
  // here. Only the time shifts: the earliest start, 1 s, maps to 20 s and 2 s to 21 s.
  EXPECT_EQ(value_of(copied(), "multi_sub_seq"), "1");
  EXPECT_EQ(timeline.paste_containers(seconds(20.0), true), 2);
  EXPECT_EQ(root->layers[3]->containers.back()->start, seconds(20.0));
  EXPECT_EQ(other->layers[2]->containers.back()->start, seconds(21.0));
}

TEST_F(time_line_clipboard, a_region_sets_the_offset_and_master_clips_alone_give_an_empty_record) {
  clip_on(root->layers[1], 10.0, 1.0);
  time_region region;
  region.start = seconds(8.0);
  region.duration = seconds(4.0);
  root->add_time_region(region, true);
  root->set_current_region(root->regions.front().id);
  timeline.copy_containers(true);
  // The region's start is the reference, not the clip's: 8 s x 25 = 200, although the clip begins
  // at frame 250.
  EXPECT_EQ(value_of(copied(), "time_offset"), "200");
  // A region copy sets this flag even though the only clip added lies on a single screen.
  EXPECT_EQ(value_of(copied(), "multi_sub_seq"), "1");
  EXPECT_NE(copied()->find_child("region"), nullptr);

  // The media clip must be deselected first, or it would be copied along with the master clip.
  clear_container_selection(*seq);
  root->layers[0]->containers.front()->selected = true;
  timeline.copy_containers(false);
  ASSERT_NE(copied(), nullptr);
  EXPECT_EQ(copied()->get_tag(), "root");
  // The copy still replaces the region record, with a bare root that lacks even the offsets, and a
  // paste has to cope with their absence.
  EXPECT_TRUE(copied()->get_children().empty());
  EXPECT_EQ(timeline.paste_containers(seconds(30.0), false), 0);
}

TEST_F(time_line_clipboard, a_paste_points_sources_at_the_pasted_layers_and_copies_the_clip_mappings) {
  const auto source = clip_on(root->layers[1], 0.0, 4.0);
  const auto effect = clip_on(root->layers[2], 0.0, 4.0);
  effect->state.mm = clip_kind_fx_stack;
  // The effect names its source by layer id, not by clip. The copied rows 1 and 2 go to 3 and 4,
  // so the pasted effect has to name row 3's id instead.
  effect->state.fs1 = root->layers[1]->id;
  mapping::mapping_data m;
  m.external_device_type = "Midi";
  // The mapping refers to the clip through its id, so the pasted clip needs a second mapping under
  // its own id; the count therefore goes from 1 to 2.
  m.local_event.string_id = make_mapping_reference(seq->id, root->id, source->id);
  m.dynamic = true;
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  mappings->add_mapping(m);
  timeline.copy_containers(false);
  root->current_layer_id = root->layers[3]->id;
  ASSERT_EQ(timeline.paste_containers(seconds(10.0), true), 2);
  const auto pasted_effect = root->layers[4]->containers.back();
  EXPECT_EQ(pasted_effect->state.fs1, root->layers[3]->id) << "the pasted source's layer";
  EXPECT_EQ(effect->state.fs1, root->layers[1]->id) << "the original keeps its source";
  EXPECT_EQ(mappings->get_mapping_count(), 2u);
  EXPECT_FALSE(oxel::test::mapped_string_ids(make_mapping_reference(-1, -1, root->layers[3]->containers.back()->id)).empty());
}

// The copied record with one of its values rewritten, written back as any
// program could write it to the clipboard.
void rewrite_record(const char* tag, const std::string& value, bool in_clip_entry) {
  clipboard* board = singleton<clipboard>::get_instance();
  const xml_stream_ptr tree = board->get_data().get_content();
  ASSERT_NE(tree, nullptr);
  const xml_stream_ptr holder = in_clip_entry ? tree->find_child("container_iter") : tree;
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->find_child(tag), nullptr) << tag;
  holder->find_child(tag)->set_value_text(value);
  clipboard_data record("timeline containers");
  record.set_content(tree);
  board->write(record);
}

TEST_F(time_line_clipboard, a_clip_reaching_before_zero_loses_its_head_and_one_wholly_before_is_dropped) {
  struct row {
    std::int64_t frames;
    int pasted;
    std::int64_t kept;
  };
  // Copied at frame 0 with a reference 5 frames later, pasted at 0: the clip
  // would start at -5.
  for (const row r : {row{20, 1, 15}, row{6, 1, 1}, row{5, 0, 0}}) {
    SCOPED_TRACE(r.frames);
    // Clips from earlier passes, pasted ones included, are still selected and would otherwise join
    // this pass's copy.
    for (const auto& clip : seq->get_selected_containers()) clip->selected = false;
    const auto clip = clip_on(root->layers[1], 0.0, 0.0);
    // With the start moved to -5, the end falls at frames - 5: 20 keeps 15 frames, 6 keeps a
    // single one, and 5 ends exactly at 0 and leaves nothing to paste.
    clip->duration.from_frames(r.frames);
    timeline.copy_containers(false);
    rewrite_record("time_offset", "5", false);
    // Taken after the new original is added, and the row also holds the clips of earlier passes,
    // so only the growth is compared.
    const std::size_t before = root->layers[1]->containers.size();
    root->current_layer_id = root->layers[1]->id;
    ASSERT_EQ(timeline.paste_containers(time(), true), r.pasted);
    ASSERT_EQ(root->layers[1]->containers.size(), before + static_cast<std::size_t>(r.pasted));
    if (r.pasted == 0) continue;
    // Originals and pasted clips all start at frame 0 on this row, so position can't tell them
    // apart; the selection can.
    std::shared_ptr<layer_container> pasted;
    for (const auto& held : root->layers[1]->containers)
      if (held->selected) pasted = held;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->start.to_frames(), 0);
    EXPECT_EQ(pasted->duration.to_frames(), r.kept);
  }
}

TEST_F(time_line_clipboard, a_row_index_far_past_the_rows_is_refused_with_one_line_and_no_rows_are_added) {
  clip_on(root->layers[1], 1.0, 2.0);
  timeline.copy_containers(false);
  const std::size_t rows = root->layers.size();
  // The base is 1, the current row's index minus a layer offset of 0. The largest 32-bit value
  // would overflow when the base is added, and even 7 gives row 8 on a screen whose last row is 4.
  for (const char* index : {"2147483647", "1000000", "7"}) {
    SCOPED_TRACE(index);
    rewrite_record("layer_index_in_ss", index, true);
    rewrite_record("layer_offset", "0", false);
    root->current_layer_id = root->layers[1]->id;
    // A fresh capture in each pass makes the expected count one line per refused paste, not a
    // running total.
    const oxel::test::log_capture log;
    EXPECT_EQ(timeline.paste_containers(seconds(20.0), true), 0);
    EXPECT_EQ(root->layers.size(), rows);
    EXPECT_EQ(log.count(WARNING, "far past the last row"), 1);
  }
  // One clip may open one row past the last: index 5 + base 1 on 5 rows.
  rewrite_record("layer_index_in_ss", "5", true);
  EXPECT_EQ(timeline.paste_containers(seconds(20.0), true), 1);
  // Row 6 is the target, so rows 5 and 6 are both created and the count goes from 5 to 7, with the
  // clip on the last one. The layer offset of 0 is still in the record from the loop.
  EXPECT_EQ(root->layers.size(), rows + 2);
  EXPECT_EQ(root->layers.back()->containers.size(), 1u);
}

TEST_F(time_line_clipboard, without_a_current_layer_the_lowest_copied_row_lands_on_row_1) {
  clip_on(root->layers[2], 1.0, 2.0);
  clip_on(root->layers[3], 1.0, 2.0);
  timeline.copy_containers(false);
  // No layer has this id, so the base falls back to row 1, above the master row: copied rows 2 and
  // 3 land on 1 and 2.
  root->current_layer_id = -1;
  ASSERT_EQ(timeline.paste_containers(seconds(20.0), true), 2);
  EXPECT_EQ(root->layers[1]->containers.back()->start, seconds(20.0));
  EXPECT_EQ(root->layers[2]->containers.back()->start, seconds(20.0));
  EXPECT_TRUE(root->layers[1]->containers.back()->selected);
}

// Another copy of the program hands its clips over as the record's text on
// the desktop clipboard, which arrives here as a text record: it pastes like
// the record itself; other text pastes nothing and logs nothing.
TEST_F(time_line_clipboard, the_record_as_text_from_another_copy_pastes_and_other_text_does_not) {
  clip_on(root->layers[2], 1.0, 2.0);
  timeline.copy_containers(false);
  const std::string text = copied()->to_string();
  clipboard* board = singleton<clipboard>::get_instance();
  // The leading line break checks that whitespace ahead of the root tag doesn't stop the text from
  // being recognised as a record.
  board->write(make_text_record("\n" + text));
  root->current_layer_id = root->layers[2]->id;
  ASSERT_EQ(timeline.paste_containers(seconds(20.0), true), 1);
  EXPECT_EQ(root->layers[2]->containers.back()->start, seconds(20.0));
  const oxel::test::log_capture log;
  // The last text does contain the root tag, but behind other words, and that must not count as a
  // record.
  for (const char* other : {"hello", "", "text before <root>"}) {
    board->write(make_text_record(other));
    EXPECT_EQ(timeline.paste_containers(seconds(40.0), true), 0) << other;
  }
  EXPECT_EQ(log.count(WARNING, ""), 0);
  EXPECT_EQ(log.count(ERROR, ""), 0);
}

// Under a display the record's text reaches the X clipboard, where another
// program (xclip) reads it.
class time_line_desktop_clipboard : public time_line_clipboard {
 protected:
  void SetUp() override {
    time_line_clipboard::SetUp();
    // A fatal failure in SetUp makes the test framework skip the test body. Starting video here,
    // not in the base fixture, lets the other tests run without a display.
    ASSERT_TRUE(platform::window::init_video()) << "run under xvfb-run: " << platform::window::last_error();
  }
};

TEST_F(time_line_desktop_clipboard, xclip_reads_the_copied_record_as_text) {
  clip_on(root->layers[2], 10.0, 2.0);
  timeline.copy_containers(false);
  const std::string expected = copied()->to_string();
  ASSERT_NE(expected.find("<time_offset>"), std::string::npos);
  // xclip asks this process for the selection: the events are served while it reads.
  std::future<std::string> read = std::async(std::launch::async, [] {
    // Standard error is merged into the pipe, so a message from the shell or xclip ends up in the
    // compared text and shows why the test failed.
    std::string out;
    FILE* pipe = popen("xclip -selection clipboard -o 2>&1", "r");
    if (pipe == nullptr) return std::string("<no xclip>");
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits in 10 ms steps and drains the event queue between them, since polling is what lets this
  // process answer xclip. The deadline keeps a missing answer from looping forever.
  while (read.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    platform::window::event ignored;
    while (platform::window::poll_event(ignored)) {
    }
  }
  // The loop can also end by the deadline, so readiness is checked before get(), which would
  // otherwise block with nobody serving events.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "xclip got no answer";
  EXPECT_EQ(read.get(), expected);
  // A paste in the program still finds its own record.
  EXPECT_EQ(timeline.paste_containers(seconds(30.0), true), 1);
}

}  // namespace
}  // namespace oxel::show
