/*
 * Checks how sequences are added, deleted, duplicated, selected, locked, renamed, exported and
 * imported on a real show_data. Most tests send an event through the time line's on_sequence_event
 * and then read the show's sequence list, the undo history or the mappings, while others call the
 * sequence interface directly. The undo manager and the mapping manager are singletons shared by
 * the tests, so the fixture empties both before and after each one. The file tests work in
 * temporary folders and compare sequences by their written text. The last tests go through the
 * toolkit and a complete show_interface.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/mapped_string_ids.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;

// Starts each test with a show whose first sequence is seq, whose first screen is root, and with
// one added layer, row. These three are plain pointers into the objects of data.
class sequence_management : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // Both managers outlive a test, so steps and mappings left by an earlier one would spoil the
    // counts checked here. Recording is switched on explicitly for the same reason.
    manager()->clear();
    manager()->is_enable_ = true;
    mappings()->remove_all_mappings();
    data = std::make_unique<show_data>();
    timeline = std::make_unique<time_line>();
    // Has to be the base that send() adds to its offsets, or the time line would not know the ids.
    timeline->ui_id_base = base;
    timeline->set_show_data(data.get());
    // Counts the time line's notices, which lets a test tell an event that changed something from
    // one that was ignored.
    timeline->set_update_callback([this](const type::show_update_event&) { ++updates; });
    seq = data->sequence_iface.sequences.front();
    root = seq->sub_sequences.front();
    // The root already has a layer at index 0, which carries the screen's name, so this one is at
    // index 1.
    row = root->add_layer(false);
  }
  void TearDown() override {
    // The history goes first, then the time line, which holds a plain pointer to the show, and
    // only then the show itself.
    manager()->clear();
    timeline.reset();
    data.reset();
    mappings()->remove_all_mappings();
    show_test::TearDown();
  }
  static undo_manager* manager() { return singleton<undo_manager>::get_instance(); }
  static mapping::mapping_manager* mappings() { return singleton<mapping::mapping_manager>::get_instance(); }

  // Start and length use the same unit: a clip at 0 is 1e6 long, so one placed at 2e6 leaves a gap
  // of 1e6 after it.
  std::shared_ptr<layer_container> add_clip(layer* target, double start_us, const std::string& name) {
    auto clip = target->create_container(target->id, timing::time(start_us), clip_kind_media);
    clip->duration = timing::time(1e6);
    clip->name = name;
    return clip;
  }
  // Ties a MIDI mapping to a clip through the reference text in string_id. It starts active, so
  // that a test can see it being switched off.
  void add_mapping(int sequence_id, int sub_sequence_id, int container_id) {
    mapping::mapping_data m;
    m.external_device_type = "Midi";
    m.local_event.string_id = make_mapping_reference(sequence_id, sub_sequence_id, container_id);
    m.dynamic = true;
    m.active = true;
    mappings()->add_mapping(m);
  }
  // The mappings whose reference names the clip, and how many are active.
  std::pair<int, int> mappings_of(int container_id) const {
    int count = 0;
    int active = 0;
    // With -1 for the sequence and the screen the reference serves as a search text for the clip
    // alone, so mappings are found whichever sequence and screen they name.
    const std::string token = make_mapping_reference(-1, -1, container_id);
    for (const auto& [device, list] : mappings()->get_mappings())
      for (const auto& m : list)
        if (m.local_event.string_id.find(token) != std::string::npos) {
          ++count;
          active += m.active ? 1 : 0;
        }
    return {count, active};
  }
  // Passes the event to the time line and returns its answer, 0 when the event was not handled.
  // The default type of -1 suits plain buttons; the list rows use 13 to select and 7 to rename,
  // with the row in i_value or the new name in s_value.
  int send(int offset, int event_type = -1, int i_value = 0, bool b_value = false, const std::string& s = {}) {
    oglui::event e(0, base + offset);
    e.event_type = event_type;
    e.i_value = i_value;
    e.b_value = b_value;
    e.s_value = s;
    return timeline->on_sequence_event(e);
  }
  // The same writer's text for two sequences lets one comparison cover everything that is written.
  static std::string text_of(const sequence& s) {
    std::ostringstream out;
    write_sequence(out, s);
    return out.str();
  }

  std::unique_ptr<show_data> data;
  std::unique_ptr<time_line> timeline;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  int updates = 0;
};

// Offset 1056 adds a sequence and 1833 deletes the current one. Each add is a single undo step and
// a single update.
TEST_F(sequence_management, add_delete_and_unknown_items) {
  EXPECT_EQ(send(1056), 1);
  EXPECT_EQ(data->sequence_iface.sequences.size(), 2u);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(manager()->get_undo_count(), 1u);

  // Deleting down to nothing leaves one fresh sequence.
  const int first_id = seq->id;
  EXPECT_EQ(send(1833), 1);
  // This removes the last remaining sequence, so the show makes a new one with a new id and a name
  // built from that id.
  EXPECT_EQ(send(1833), 1);
  ASSERT_EQ(data->sequence_iface.sequences.size(), 1u);
  const sequence* left = data->sequence_iface.get_current_sequence();
  ASSERT_NE(left, nullptr);
  const int left_id = left->id;
  EXPECT_NE(left_id, first_id);
  EXPECT_EQ(left->name, "Sequence " + std::to_string(left_id));

  // Undo of the last delete brings the deleted sequence back.
  manager()->undo();
  // Still one: the undo takes the fresh sequence away as it brings the deleted one back.
  ASSERT_EQ(data->sequence_iface.sequences.size(), 1u);
  EXPECT_EQ(data->sequence_iface.sequences.front()->id, first_id);

  const int before = updates;
  EXPECT_EQ(send(4242), 0);
  // The list rows start at offset 1900, so 1899 is just below them and is not taken for a row.
  EXPECT_EQ(send(1899, 13), 0);
  EXPECT_EQ(updates, before);
}

TEST_F(sequence_management, duplicate_gives_the_copy_its_own_mappings) {
  const auto a = add_clip(row, 0.0, "a");
  const auto b = add_clip(row, 2e6, "b");
  add_mapping(seq->id, root->id, a->id);
  add_mapping(seq->id, root->id, b->id);
  // Filled by hand so that the empty map found on the copy means something.
  seq->container_map[a->id] = root->id;

  EXPECT_EQ(send(1841), 1);
  sequence* copy = data->sequence_iface.get_current_sequence();
  ASSERT_NE(copy, seq);
  EXPECT_EQ(copy->name, seq->name + " new");
  std::vector<std::shared_ptr<layer_container>> copied;
  for (const auto& clip : copy->get_containers())
    if (clip->name == "a" || clip->name == "b") copied.push_back(clip);
  ASSERT_EQ(copied.size(), 2u);
  // Compares the full clip counts as well, so the copy can have neither lost nor gained a clip of
  // any name.
  ASSERT_EQ(copy->get_containers().size(), seq->get_containers().size());
  for (const auto& clip : copied) {
    EXPECT_NE(clip->id, a->id);
    EXPECT_NE(clip->id, b->id);
    EXPECT_EQ(mappings_of(clip->id).first, 1) << clip->name;
  }
  // The copies name the copy's sequence and screen.
  const std::string reference = make_mapping_reference(copy->id, copy->sub_sequences.front()->id, copied[0]->id);
  EXPECT_FALSE(oxel::test::mapped_string_ids(reference).empty());
  // The source's mappings stay but are off; the copy re-arms.
  EXPECT_EQ(mappings_of(a->id), (std::pair{1, 0}));
  EXPECT_TRUE(copy->container_map.empty());
  // The new sequence, its clips and their mappings together make one undo step.
  EXPECT_EQ(manager()->get_undo_count(), 1u);
}

TEST_F(sequence_management, selecting_a_row_while_locked_keeps_the_lock_and_switches_mappings_off) {
  const auto a = add_clip(row, 0.0, "a");
  add_mapping(seq->id, root->id, a->id);
  seq->container_map[a->id] = root->id;
  send(1056);
  // Adding a sequence may have changed the current one. Going back to the first makes the later
  // choice of row 1 a real switch.
  data->sequence_iface.set_current_sequence(seq->id);
  EXPECT_EQ(send(1859, -1, 0, true), 1);
  EXPECT_TRUE(data->is_current_sequence_selection_locked);

  // Row 1 is offset 1901. The lock does not stop a choice made in the list: the sequence changes,
  // the lock stays on, and the sequence being left has its mappings switched off and its container
  // map emptied.
  EXPECT_EQ(send(1901, 13, 1), 1);
  EXPECT_NE(data->sequence_iface.current_sequence_id, seq->id);
  EXPECT_TRUE(timeline->sequence_list_locked);
  EXPECT_TRUE(data->is_current_sequence_selection_locked);
  EXPECT_EQ(mappings_of(a->id), (std::pair{1, 0}));
  EXPECT_TRUE(seq->container_map.empty());

  // Out of range: nothing changes.
  const int current = data->sequence_iface.current_sequence_id;
  // The show has two sequences, so row 7 does not exist. Only the unchanged selection is checked,
  // not the return value.
  send(1905, 13, 7);
  EXPECT_EQ(data->sequence_iface.current_sequence_id, current);

  // Rename by row, undoable.
  EXPECT_EQ(send(1900, 7, 0, false, "Intro"), 1);
  EXPECT_EQ(seq->name, "Intro");
  manager()->undo();
  EXPECT_EQ(data->sequence_iface.find_sequence(seq->id) != nullptr ? data->sequence_iface.find_sequence(seq->id)->name
                                                                     : std::string(),
            "Sequence 1");
}

TEST_F(sequence_management, locking_the_selection_restyles_the_current_entry_and_disables_the_others) {
  send(1056);
  send(1056);
  // The middle one of three, so there is an entry on each side that the lock has to disable.
  data->sequence_iface.set_current_sequence_by_index(1);
  // A list of the test's own, used in place of the one in a built window. It starts empty and the
  // time line fills it when it handles the lock event.
  oglui::list tabs("Sequences", base + 1900, true, false, false);
  timeline->sequence_list = &tabs;
  // Reads the entries afresh after each event instead of keeping pointers to them, since the time
  // line may have changed the list.
  const auto looks = [&] {
    std::vector<std::pair<int, bool>> all;
    for (const oglui::list_item* entry : tabs.get_list_items()) all.emplace_back(entry->get_style(), entry->is_enabled());
    return all;
  };
  EXPECT_EQ(send(1859, -1, 0, true), 1);
  std::vector<std::pair<int, bool>> seen = looks();
  ASSERT_EQ(seen.size(), 3u);
  // Style 152 marks the current entry while locked and 78 while unlocked.
  EXPECT_EQ(seen[1].first, 152);
  EXPECT_FALSE(seen[0].second);
  EXPECT_FALSE(seen[2].second);
  EXPECT_EQ(send(1859, -1, 0, false), 1);
  seen = looks();
  EXPECT_EQ(seen[1].first, 78);
  EXPECT_TRUE(seen[0].second);
  EXPECT_TRUE(seen[2].second);
  // The list is local to this test, while the time line lives until TearDown and must not keep its
  // address.
  timeline->sequence_list = nullptr;
}

// Every id of a sequence in order: sub-sequences (with their links and
// current layers), layers, clips (with their layer sources).
std::vector<int> sequence_file_ids_of(const sequence& s) {
  std::vector<int> ids;
  for (const sub_sequence* part : s.sub_sequences) {
    ids.insert(ids.end(), {part->id, part->linked_id, part->current_layer_id});
    for (const layer* row : part->layers) {
      ids.push_back(row->id);
      for (const auto& clip : row->containers) ids.insert(ids.end(), {clip->id, clip->state.id, clip->state.fs1});
    }
  }
  return ids;
}

// Puts the ids of `from` back over those of the same objects in `to`
// (references included), so that two texts compare apart from the ids.
void sequence_file_restore_ids(sequence& to, const sequence& from) {
  // These lead from a new id to the old one. They must be complete before any reference is
  // rewritten, because a link or a layer source may point at something further on; hence the
  // second loop.
  std::map<int, int> parts;
  std::map<int, int> layers;
  // Objects are paired by position, so both sequences need the same number of screens, layers and
  // clips in the same order.
  for (std::size_t p = 0; p < to.sub_sequences.size(); ++p) {
    sub_sequence* part = to.sub_sequences[p];
    const sub_sequence* old = from.sub_sequences[p];
    parts[part->id] = old->id;
    part->id = old->id;
    for (std::size_t l = 0; l < part->layers.size(); ++l) {
      layers[part->layers[l]->id] = old->layers[l]->id;
      // Compared before the layer gets its old id back, since the current layer still refers to
      // the new one.
      if (part->current_layer_id == part->layers[l]->id) part->current_layer_id = old->layers[l]->id;
      part->layers[l]->id = old->layers[l]->id;
      for (std::size_t c = 0; c < part->layers[l]->containers.size(); ++c)
        part->layers[l]->containers[c]->set_id(old->layers[l]->containers[c]->id);
    }
  }
  for (sub_sequence* part : to.sub_sequences) {
    // A link to no known screen has no entry in the map and stays as it is.
    if (parts.count(part->linked_id) != 0) part->linked_id = parts[part->linked_id];
    for (layer* row : part->layers)
      for (const auto& clip : row->containers) clip->remap_source_layers(layers);
  }
}

TEST_F(sequence_management, export_then_import_gives_the_same_sequence_with_fresh_ids) {
  test::temp_folder folder;
  auto a = add_clip(row, 0.0, "a");
  a->add_keyframe_at(timing::time(5e5), 0);
  layer* second = root->add_layer(false);
  add_clip(second, 1e6, "b");
  // A Proxy clip showing the first layer, and a screen linked to the root.
  auto proxy = second->create_container(second->id, timing::time(3e6), clip_kind_proxy);
  proxy->duration = timing::time(1e6);
  // A reference from one layer to another: an import that gives layers new ids must rewrite it
  // too.
  proxy->state.fs1 = row->id;
  proxy->state.fs2 = row->id;
  sub_sequence* screen = seq->add_sub_sequence(7);
  screen->linked_id = root->id;
  root->set_name("Main");
  const std::string path = folder.file("one.seq");
  ASSERT_TRUE(data->sequence_iface.export_sequence(path));
  // Taken before the import, as the text that both imported copies must match.
  const std::string file_text = text_of(*seq);

  // Reading the same file twice makes the second import avoid the ids of the first as well as
  // those of the original.
  ASSERT_EQ(data->sequence_iface.import_sequences({path, path}), 2);
  ASSERT_EQ(data->sequence_iface.sequences.size(), 3u);
  sequence* first = data->sequence_iface.sequences[1];
  sequence* last = data->sequence_iface.sequences[2];
  EXPECT_EQ(data->sequence_iface.get_current_sequence(), last) << "the last one imported";
  EXPECT_NE(first->id, seq->id);
  EXPECT_NE(last->id, seq->id);
  EXPECT_NE(first->id, last->id);
  // No id of the file's sequence or of the first import is used again.
  std::set<int> seen;
  for (const sequence* s : data->sequence_iface.sequences)
    for (const sub_sequence* part : s->sub_sequences) {
      EXPECT_TRUE(seen.insert(part->id).second) << part->id;
      for (const layer* r : part->layers) {
        // Screens, layers and clips are numbered separately and may share a number. The added
        // 1000000 and 2000000 keep the three kinds apart in one set, as long as ids stay below a
        // million.
        EXPECT_TRUE(seen.insert(1000000 + r->id).second) << r->id;
        for (const auto& clip : r->containers) {
          EXPECT_TRUE(seen.insert(2000000 + clip->id).second) << clip->id;
          // A clip's id is also kept in its state, and the two must change together.
          EXPECT_EQ(clip->state.id, clip->id);
        }
      }
    }
  for (sequence* imported : {first, last}) {
    sub_sequence* imported_root = imported->sub_sequences.front();
    ASSERT_EQ(imported->sub_sequences.size(), 2u);
    EXPECT_EQ(imported->sub_sequences.back()->linked_id, imported_root->id) << "the link follows";
    // Index 0 is the layer with the screen's name, so index 1 is the copy of row and index 2 the
    // copy of second, whose last clip is the Proxy.
    const layer* imported_first = imported_root->layers[1];
    EXPECT_EQ(imported_root->layers[2]->containers.back()->state.fs1, imported_first->id)
        << "the Proxy still names its layer";
    EXPECT_EQ(imported_root->layers.front()->name, "Main");
    // Must come before the ids are put back, as it shows that the import really gave new ones.
    EXPECT_NE(sequence_file_ids_of(*imported), sequence_file_ids_of(*seq));
    // With the old ids put back the record is the file's.
    const int imported_id = imported->id;
    sequence_file_restore_ids(*imported, *seq);
    imported->id = seq->id;
    EXPECT_TRUE(text_of(*imported) == file_text) << "(the texts are long: compared without printing)";
    // The sequence gets its own id back, so that it does not share the original's in the show.
    imported->id = imported_id;
  }
}

TEST_F(sequence_management, sequence_file_paths_take_the_extension_and_lists_read_on_past_errors) {
  test::temp_folder folder;
  add_clip(row, 0.0, "a");
  struct case_row {
    std::string chosen;
    std::string written;
  };
  // The extension is added only when .seq appears nowhere in the name: plain becomes plain.seq,
  // but odd.seq.bak and a.seqx are written as chosen.
  for (const case_row& c : {case_row{"plain", "plain.seq"}, case_row{"kept.seq", "kept.seq"},
                            case_row{"odd.seq.bak", "odd.seq.bak"}, case_row{"a.seqx", "a.seqx"}}) {
    const std::string chosen = folder.file(c.chosen);
    ASSERT_TRUE(data->sequence_iface.export_sequence(chosen)) << c.chosen;
    EXPECT_TRUE(std::filesystem::exists(folder.file(c.written))) << c.chosen;
  }
  // Exactly the four files: an export leaves nothing else in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 4);
  EXPECT_FALSE(data->sequence_iface.export_sequence("ab")) << "two characters: nothing";
  EXPECT_FALSE(std::filesystem::exists("ab.seq"));

  test::log_capture log;
  const std::string missing = folder.file("missing.seq");
  const std::string good = folder.file("plain.seq");
  // The result counts the sequences that were read, not the paths given: 1 of 2 here.
  EXPECT_EQ(data->sequence_iface.import_sequences({missing, good}), 1) << "the next file is read";
  EXPECT_EQ(log.count(WARNING, "Import sequence error: \nunable to find file : " + missing), 1);
  const auto all = log.messages();
  ASSERT_FALSE(all.empty());
  EXPECT_NE(all.front().channel.find("sequence_interface"), std::string::npos);
  EXPECT_EQ(data->sequence_iface.sequences.size(), 2u);
  // An empty entry ends the list.
  EXPECT_EQ(data->sequence_iface.import_sequences({good, "", good}), 1);
  EXPECT_EQ(data->sequence_iface.sequences.size(), 3u);
}

TEST_F(sequence_management, import_and_export_errors) {
  test::temp_folder folder;
  test::log_capture log;
  // A file without a sequence adds nothing.
  const std::string junk = folder.file("junk.seq");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // import reads it.
  std::ofstream(junk) << "not a sequence";
  EXPECT_EQ(data->sequence_iface.import_sequences({junk}), 0);
  EXPECT_EQ(data->sequence_iface.sequences.size(), 1u);

  // The folder in this path does not exist, so the file cannot be opened for writing.
  const std::string unwritable = folder.file("no/such/folder.seq");
  EXPECT_FALSE(data->sequence_iface.export_sequence(unwritable));
  EXPECT_EQ(log.count(WARNING, "Export sequence error: \nunable to write to file : " + unwritable), 1);

  // A write that fails half-way keeps the old file as it was.
  for (int i = 0; i < 40; ++i) add_clip(row, i * 1e6, "clip with a longish name " + std::to_string(i));
  const std::string kept = folder.file("kept.seq");
  std::ofstream(kept) << "old";
  {
    // The limit has a scope of its own, so that it is lifted before the file is read back.
    test::file_size_limit limit(64);
    EXPECT_FALSE(data->sequence_iface.export_sequence(kept));
  }
  std::ifstream in(kept);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  // Only junk.seq and kept.seq: neither failed export has left a partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

TEST_F(sequence_management, import_moves_the_id_counters_past_the_file) {
  test::temp_folder folder;
  auto clip = add_clip(row, 0.0, "a");
  // The id is in both the clip and its state, so both are set to keep them equal, as an export
  // writes them.
  clip->id = 57;
  clip->state.set_id(57);
  const std::string path = folder.file("s.seq");
  ASSERT_TRUE(data->sequence_iface.export_sequence(path));
  // Set back below the ids in use after the export, so the import has to raise them itself. Simply
  // counting on from 3 would run into clip 57 sooner or later.
  next_generate_container_id = 3;
  next_generate_layer_id = 1;
  ASSERT_EQ(data->sequence_iface.import_sequences({path}), 1);
  const layer* imported_row = data->sequence_iface.sequences.back()->sub_sequences.front()->layers.back();
  ASSERT_EQ(imported_row->containers.size(), 1u);
  const int imported_clip = imported_row->containers.front()->id;
  EXPECT_GT(imported_clip, 57) << "numbered past every id in use";
  EXPECT_EQ(next_generate_container_id, imported_clip + 1);
  EXPECT_GT(next_generate_layer_id, imported_row->id);
  EXPECT_EQ(data->sequence_iface.next_generate_sequence_id, data->sequence_iface.sequences.back()->id + 1);
  // The next clip made in the show carries straight on from the imported one, so the counter that
  // was moved is the one in real use.
  EXPECT_EQ(add_clip(row, 5e6, "next")->id, imported_clip + 1);
}

// Offset 1852 is the answer of the import dialog: b_value is the user's yes and s_value holds the
// paths, joined by a bar.
TEST_F(sequence_management, the_import_answer_clears_the_selection_records_undo_and_shows_the_new_sequence) {
  test::temp_folder folder;
  auto clip = add_clip(row, 0.0, "a");
  const std::string path = folder.file("s.seq");
  ASSERT_TRUE(data->sequence_iface.export_sequence(path));
  clip->selected = true;
  const std::string before = text_of(*seq);
  EXPECT_EQ(send(1852, -1, 0, true, path + "|" + path), 1);
  EXPECT_FALSE(clip->selected);
  ASSERT_EQ(data->sequence_iface.sequences.size(), 3u);
  EXPECT_EQ(data->sequence_iface.get_current_sequence(), data->sequence_iface.sequences.back());
  // Two files were read, yet there is one undo step, which the undo below shows by removing both.
  EXPECT_EQ(manager()->get_undo_count(), 1u);
  // An answer without the user's yes imports nothing.
  send(1852, -1, 0, false, path);
  EXPECT_EQ(data->sequence_iface.sequences.size(), 3u);
  const int first_id = seq->id;
  manager()->undo();
  ASSERT_EQ(data->sequence_iface.sequences.size(), 1u);
  EXPECT_EQ(data->sequence_iface.sequences.front()->id, first_id);
}

// A screen is active when it is listed or when an active screen links to it, so following the
// links has to end even when they form a circle.
TEST_F(sequence_management, screens_links_and_resolutions) {
  sub_sequence* left = seq->add_sub_sequence(3);
  sub_sequence* right = seq->add_sub_sequence(4);
  sub_sequence* spare = seq->add_sub_sequence(5);
  left->linked_id = right->id;
  right->linked_id = left->id;  // a cycle
  spare->linked_id = root->id;  // linked to the unscreened root
  // Only screen 3 is listed. Left is active by itself and right through the link, while spare on
  // screen 5 stays off, and nothing active needs the root.
  data->sequence_iface.set_active_screens({3});
  EXPECT_TRUE(left->active);
  EXPECT_TRUE(right->active);
  EXPECT_FALSE(spare->active);
  EXPECT_TRUE(root->active);
  EXPECT_FALSE(seq->has_unscreened_sub_sequence);
  // Now spare is active and links to the root, which has no screen of its own, so the sequence
  // reports an unscreened part in use.
  data->sequence_iface.set_active_screens({5});
  EXPECT_FALSE(left->active);
  EXPECT_TRUE(spare->active);
  EXPECT_TRUE(seq->has_unscreened_sub_sequence);
  seq->set_screen_active(99, true);  // unknown: ignored

  // Without a scene only the composition entry is written.
  seq->resolutions.erase(3);
  seq->set_screen_resolution(3, 800, 600);
  EXPECT_EQ(seq->resolutions.count(3), 0u);
  seq->set_screen_resolution(-1, 1280, 720);
  // Changes only the height: 1280 by 720 becomes 1280 by 800.
  seq->set_screen_height(-1, 800);
  EXPECT_EQ(seq->resolutions[-1], (std::pair{1280, 800}));
}

// A sequence has one current layer across all its screens. Choosing one on side sets the root's to
// -1 and makes screen 7 the current one.
TEST_F(sequence_management, current_layer_and_names) {
  sub_sequence* side = seq->add_sub_sequence(7);
  layer* side_row = side->add_layer(false);
  seq->set_current_layer(side_row->id);
  EXPECT_EQ(side->current_layer_id, side_row->id);
  EXPECT_EQ(root->current_layer_id, -1);
  EXPECT_EQ(seq->current_screen_id, 7);
  // The index counts through the layers of the whole sequence, so 0 is the root's first layer and
  // side loses its current one.
  seq->set_current_layer_by_index(0);
  EXPECT_EQ(root->current_layer_id, root->layers.front()->id);
  EXPECT_EQ(side->current_layer_id, -1);
  // Past the last layer: the selection stays where it was.
  seq->set_current_layer_by_index(99);
  EXPECT_EQ(root->current_layer_id, root->layers.front()->id);
  EXPECT_FALSE(side->set_current_layer(12345));
  EXPECT_EQ(side->current_layer_id, -1);

  side->set_name("Floor");
  EXPECT_EQ(side->name, "Floor");
  // The name is kept in the screen's first layer as well, and set_name has to update both.
  EXPECT_EQ(side->layers.front()->name, "Floor");

  // An unknown id stops the sequence but keeps it current.
  EXPECT_FALSE(data->sequence_iface.set_current_sequence(999));
  EXPECT_EQ(data->sequence_iface.current_sequence_id, seq->id);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::show {
namespace {

// The window is found by its id together with the sequence's id as text, which is how a second
// request finds the one already there.
TEST_F(sequence_management, the_properties_window_opens_once_per_sequence) {
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  seq->auto_loop = true;
  EXPECT_EQ(send(1224), 1);
  const std::size_t windows = ui->get_top_containers().size();
  oglui::item* window = ui->get_item_by_string_id(base + 1225, std::to_string(seq->id), oglui::type_message_box);
  ASSERT_NE(window, nullptr);
  // Hidden but still registered, so the second event has to show this same window: the count of
  // top containers stays the same.
  window->set_visible(false);
  EXPECT_EQ(send(1224), 1);
  EXPECT_EQ(ui->get_top_containers().size(), windows);
  EXPECT_TRUE(window->is_visible());
  // The toolkit is a singleton, so the test takes its window out again itself.
  ui->remove_container(dynamic_cast<oglui::container*>(window), true);
}

}  // namespace
}  // namespace oxel::show

#include "oxel/show/ui/show_interface.h"

namespace oxel::show {
namespace {

// The event goes in at the show instead of the time line, and the answer is now a bool: true for
// the add at 1056, false for an offset that nobody claims.
TEST_F(sequence_management, the_show_hands_sequence_list_events_to_the_timeline) {
  show_interface show;
  // Set before the window is built, and equal to the base used in the events below.
  show.set_ui_id_base(base);
  show.get_time_line().build_window(800, 300);
  oglui::event add(0, base + 1056);
  EXPECT_TRUE(show.oglui_callback(add));
  EXPECT_EQ(show.get_sequence_interface().sequences.size(), 2u);
  oglui::event other(0, base + 4242);
  EXPECT_FALSE(show.oglui_callback(other));
  // The window is taken down while the show that owns the time line still exists.
  show.get_time_line().destroy_window();
}

}  // namespace
}  // namespace oxel::show
