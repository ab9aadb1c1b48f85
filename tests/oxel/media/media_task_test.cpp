/*
 * Checks that media tasks survive being written as XML text and read again by a receiver. Most
 * tests build a task, turn it into a "task" message with message_text, hand that text to rebuilt,
 * and compare getters or the text written a second time. Others feed the factory or read_xml
 * hand-made trees to pin down how short, odd or absent input is read. Task ids and import lanes
 * come from counters that run on across the whole process, so tests take those values from the
 * tasks they create and not from literals. A log_capture counts the error lines logged while it is
 * in scope, so where it is declared decides what gets counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

// The text of a task's "task" message, as sent to another server.
std::string message_text(const media_task& task) { return make_task_message(task)->to_string(); }

// Rebuilds a task from the text of its message, as a receiving server does.
std::shared_ptr<media_task> rebuilt(const std::string& text) {
  // The message is parsed from plain text, so nothing of the original task object can leak into
  // the copy.
  const xml_stream_ptr message = xml_stream::make_shared(text, true);
  // A message without a readable type yields null here, the same result as a type the factory
  // refuses; callers therefore assert on the pointer before using it.
  int type = -1;
  if (!message || !message->get_value("type", type)) return nullptr;
  return create_media_task(type, *message);
}

// Gives the import tests a numbered image sequence by grouping two consecutive file names. If
// grouping finds nothing, the result is a default file_sequence, which is why a test that depends
// on it first asserts is_valid().
file_sequence two_shots() {
  std::vector<std::string> files{"/media/shot0001.png", "/media/shot0002.png"};
  std::vector<file_sequence> found = file_sequence::group_sequences(files);
  return found.empty() ? file_sequence() : found.front();
}

// One row of the round-trip table: the values a task must report and a factory for it. A negative
// category means it is not compared with a literal, which the two import rows need because their
// category follows the rotating lane. The factory runs inside the test loop, so the task and its
// id are created there and not with the table.
struct kind_case {
  int type;
  std::int32_t category;
  std::string name;
  std::function<std::shared_ptr<media_task>()> make;
};

// Has a row for each kind the factory can rebuild; types 3, 11, 12 and 23 are left out because
// create_media_task returns null for them. Type 0 appears twice, once for a single file and once
// for a sequence. A new kind needs a row here to be covered by the round trip.
std::vector<kind_case> every_rebuilt_kind() {
  // These locals are captured by value in the factories below, which run after this function has
  // returned; capturing them by reference would leave them dangling.
  converter params;
  params.video.codec = 2;
  params.video.max_mega_pixels = 8.25;
  // One third has no exact decimal form, so the second writing matches the first only if the
  // number format settles after one trip through text.
  params.video.h264_quality = 1.0 / 3.0;
  params.audio.codec = 3;
  media_system_preferences old_prefs;
  old_prefs.monitored_directories = {1, 4};
  media_system_preferences new_prefs = old_prefs;
  // The new record differs from the old one in two fields, so a reader that swapped the two would
  // write a different text.
  new_prefs.auto_delete = true;
  new_prefs.excluded_ip_addresses = {"10.0.0.9"};
  return {
      {0, -2, "Import Media",
       [] {
         // The size is above 4294967295, so a reader or writer that cut it to 32 bits would change
         // the value.
         auto task = std::make_shared<media_task_import>("/in/clip.mov", 3, 123456789012ull, "Show A");
         // Chunk size and merge flag are set away from their defaults of 500000 and true; a field
         // lost in reading would fall back to its default and show up in the second text.
         task->set_chunk_size(4096);
         task->set_merge_sequence(false);
         return task;
       }},
      {0, -2, "Import Media",
       [] { return std::make_shared<media_task_import>(two_shots(), 2, std::vector<std::uint64_t>{10, 20}, ""); }},
      {1, 3, "Convert Media",
       [params] {
         auto task = std::make_shared<media_task_convert>("clip.mov", params, "Show A");
         // A negative key checks that the sign is kept through the text.
         task->set_destination_directory_key(-1);
         task->set_source_directory_key(7);
         task->set_converted_media_name("clip.vci");
         task->set_source_directory("/media/in");
         return task;
       }},
      {2, 4, "Install APK", [] { return std::make_shared<media_task_install_apk>(5, "player.apk"); }},
      {4, 5, "Refresh Library",
       [] { return std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{3, 1, 3}); }},
      {5, 5, "Refresh Media",
       [] {
         return std::make_shared<media_task_refresh_media>(std::set<std::string>{"b.mov", "a.png"},
                                                           std::vector<std::int32_t>{2, 0});
       }},
      {6, 6, "Select Playlist", [] { return make_select_playlist_task("Main"); }},
      {7, 6, "Create Playlist",
       [] {
         auto task = std::make_shared<media_task_create_playlist>();
         task->set_playlist_name("New one");
         task->set_media_names({"x.mov", "a b.png"});
         return task;
       }},
      {8, 6, "Delete Playlist", [] { return make_delete_playlist_task("Old"); }},
      {9, 6, "Rename Playlist", [] { return std::make_shared<media_task_rename_playlist>("Old", "New"); }},
      {10, 6, "Duplicate Playlist", [] { return make_duplicate_playlist_task("Main"); }},
      {13, 6, "Reorder Playlist",
       [] {
         auto task = std::make_shared<media_task_reorder_playlist>();
         // The repeated 1 and the unsorted order show that indices are a list, not a set.
         task->set_indices({2, 0, 1, 1});
         return task;
       }},
      {14, 6, "Add Media to Playlist", [] { return make_add_medias_to_playlist_task({"m2", "m1"}, "Main"); }},
      {15, 6, "Remove Media from Playlist", [] { return make_remove_medias_from_playlist_task({"m1"}, "Main"); }},
      {16, 6, "Select Media",
       [] {
         auto task = std::make_shared<media_task_select_medias>();
         task->set_media_names({"b", "a"});
         task->set_double_click_selection(true);
         return task;
       }},
      {17, 6, "Delete Media", [] { return make_delete_medias_task("gone.mov"); }},
      {18, 8, "", [] { return std::make_shared<media_task_move_task_on_top>("srv14"); }},
      {19, 8, "", [] { return std::make_shared<media_task_cancel_task>("srv15"); }},
      {20, 8, "", [] { return std::make_shared<media_task_force_error_on_task>("srv16"); }},
      {21, 8, "",
       [] {
         auto task = std::make_shared<media_task_pause_task>();
         task->set_target_category(3);
         return task;
       }},
      {22, 8, "",
       [] {
         auto task = std::make_shared<media_task_resume_task>();
         task->set_target_category(2);
         return task;
       }},
      {24, 7, "",
       [old_prefs, new_prefs] {
         auto task = std::make_shared<media_task_set_system_preferences>();
         task->set_old_system_preferences(old_prefs);
         task->set_new_system_preferences(new_prefs);
         return task;
       }},
  };
}

TEST(media_task_records, every_kind_travels_in_a_task_message_and_comes_back_with_equal_fields) {
  // Declared outside the loop so that the final count covers every row.
  test::log_capture log;
  for (const kind_case& c : every_rebuilt_kind()) {
    SCOPED_TRACE(c.name + " type " + std::to_string(c.type));
    const std::shared_ptr<media_task> task = c.make();
    EXPECT_EQ(task->get_type(), c.type);
    EXPECT_EQ(task->get_name(), c.name);
    // The import rows carry -2 and skip this check; their category is still compared between
    // original and copy further down.
    if (c.category >= 0) {
      EXPECT_EQ(task->get_category(), c.category);
    }
    const std::string text = message_text(*task);
    EXPECT_NE(text.find("<media_task_"), std::string::npos);
    const std::shared_ptr<media_task> back = rebuilt(text);
    // A null copy ends the whole test, so the rows after it are not run; the trace above names the
    // row that stopped it.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_type(), c.type);
    EXPECT_EQ(back->get_id(), task->get_id());
    EXPECT_EQ(back->get_category(), task->get_category());
    // Comparing the two texts covers every written field at once, including those that have no
    // getter check here.
    EXPECT_EQ(message_text(*back), text);
  }
  EXPECT_EQ(log.count(ERROR), 0);
}

// Compares getters directly, because equal texts alone would not reveal a field that is missing
// from both writings.
TEST(media_task_records, rebuilt_fields_match_the_originals) {
  converter params;
  params.video.max_mega_pixels = 8.25;
  params.video.h264_quality = 0.7;
  params.audio.codec = 3;
  media_task_convert convert("clip.mov", params, "Show A");
  convert.set_destination_directory_key(-1);
  convert.set_source_directory_key(7);
  // The cast gives null both when nothing was rebuilt and when the factory made another kind, so
  // one assertion covers both.
  auto convert_back = std::dynamic_pointer_cast<media_task_convert>(rebuilt(message_text(convert)));
  ASSERT_TRUE(convert_back);
  // The 0.7 set above is not exact in binary, so the written digits must be enough for the
  // parameters to compare equal after reading.
  EXPECT_TRUE(convert_back->get_conversion_parameters() == params);
  EXPECT_EQ(convert_back->get_media_name(), "clip.mov");
  EXPECT_EQ(convert_back->get_user_playlist(), "Show A");
  EXPECT_EQ(convert_back->get_destination_directory_key(), -1);
  EXPECT_EQ(convert_back->get_source_directory_key(), 7);

  media_task_import import("/in/clip.mov", 3, 123456789012ull, "Show A");
  auto import_back = std::dynamic_pointer_cast<media_task_import>(rebuilt(message_text(import)));
  ASSERT_TRUE(import_back);
  // Compared with the original and not a literal, since the lane depends on how many imports were
  // made earlier in the process.
  EXPECT_EQ(import_back->get_idx(), import.get_idx());
  EXPECT_EQ(import_back->get_source_path(), "/in/clip.mov");
  EXPECT_EQ(import_back->get_destination_directory(), 3);
  EXPECT_EQ(import_back->get_size(), 123456789012ull);
  EXPECT_EQ(import_back->get_chunk_size(), 500000u);
  EXPECT_TRUE(import_back->get_merge_sequence());
  EXPECT_EQ(import_back->get_load_3d_model(), import.get_load_3d_model());

  media_task_import sequence(two_shots(), 2, {10, 20}, "");
  // Guards the test's own input: with an invalid sequence the checks below would say nothing about
  // sequences.
  ASSERT_TRUE(sequence.get_sequence().is_valid());
  auto sequence_back = std::dynamic_pointer_cast<media_task_import>(rebuilt(message_text(sequence)));
  ASSERT_TRUE(sequence_back);
  EXPECT_TRUE(sequence_back->get_sequence().is_valid());
  // For a sequence import the source path is the sequence name, so the two must agree across the
  // trip.
  EXPECT_EQ(sequence_back->get_sequence().get_sequence_name(), sequence.get_source_path());
  EXPECT_EQ(sequence_back->get_sequence_files_size(), (std::vector<std::uint64_t>{10, 20}));
  EXPECT_TRUE(sequence_back->get_load_3d_model());

  media_task_refresh_library refresh({3, 1, 3});
  auto refresh_back = std::dynamic_pointer_cast<media_task_refresh_library>(rebuilt(message_text(refresh)));
  ASSERT_TRUE(refresh_back);
  // Folder ids keep order and duplicates, unlike media names, which are held as a sorted set.
  EXPECT_EQ(refresh_back->get_directories(), (std::vector<std::int32_t>{3, 1, 3}));
}

TEST(media_task_records, preference_records_keep_text_holding_markup_through_every_save_and_reload) {
  media_system_preferences prefs;
  // The entries mimic tags, closing tags and escapes. "100%41" would come back as "100A" if a
  // reader applied percent decoding to it, since hex 41 is the letter A.
  prefs.excluded_ip_addresses = {"a<b>c", "x & y", "6>", "<ip_addr_ex>", "</media_system_preferences>", "100%41"};
  media_task_set_system_preferences task;
  task.set_old_system_preferences(media_system_preferences());
  task.set_new_system_preferences(prefs);
  std::string text = message_text(task);
  // Several rounds catch an escape that is applied again on each save, which would make the text
  // grow although the first reload looks right.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto back = std::dynamic_pointer_cast<media_task_set_system_preferences>(rebuilt(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_new_system_preferences().excluded_ip_addresses, prefs.excluded_ip_addresses);
    // The old record was written without addresses, so an entry here would mean that items of one
    // record were read into the other.
    EXPECT_TRUE(back->get_old_system_preferences().excluded_ip_addresses.empty());
    EXPECT_EQ(message_text(*back), text);
    text = message_text(*back);
  }
}

TEST(media_task_records, an_id_that_cannot_be_written_back_is_replaced_once) {
  media_task_select_medias task;
  task.set_id("x\n<y");  // reads back as a value holding a line break and a '<'
  const std::string text = message_text(task);
  // Starts after the message is written, so the count below concerns the reading alone.
  test::log_capture log;
  const auto back = rebuilt(text);
  ASSERT_TRUE(back);
  // The reader gives the task a new id instead of keeping one that would break the next message.
  // The replacement must be storable and not empty.
  EXPECT_TRUE(media_task::is_storable_text(back->get_id()));
  EXPECT_FALSE(back->get_id().empty());
  EXPECT_EQ(log.count(ERROR, "task id holding a line break"), 1);
  const std::string written = message_text(*back);
  const auto again = rebuilt(written);
  ASSERT_TRUE(again);
  // The second trip keeps the replacement, so the id settles after one change and later servers
  // agree on it.
  EXPECT_EQ(again->get_id(), back->get_id());
  EXPECT_EQ(message_text(*again), written);
}

TEST(media_task_records, golden_text_of_a_plain_task) {
  media_task_select_medias task;
  task.set_media_names({"b", "a"});
  // The id holds a running counter, so it is spliced into the expected text instead of being
  // written out.
  const std::string id = task.get_id();
  // Pins the exact layout: each tag and each value on a line of its own, the id ahead of the
  // kind's element, and names sorted, so "b", "a" is written as a, then b.
  EXPECT_EQ(message_text(task),
            "<task>\n<type>\n16\n</type>\n<media_task>\n<id_>\n" + id +
                "\n</id_>\n<media_task_select_medias>\n<media_name>\na\n</media_name>\n<media_name>\nb\n"
                "</media_name>\n<double_click_selection_>\n0\n</double_click_selection_>\n"
                "</media_task_select_medias>\n</media_task>\n</task>\n");
}

TEST(media_task_records, import_without_sequence_writes_no_sequence_but_its_merge_flag) {
  media_task_import import("/in/a.mov", 1, 5, "");
  const std::string text = import.to_xml()->to_string();
  // The sequence elements are left out completely for a single file, not written empty, while the
  // merge flag and the default chunk size are still written.
  EXPECT_EQ(text.find("sequence_info_"), std::string::npos);
  EXPECT_EQ(text.find("sequence_files_size_"), std::string::npos);
  EXPECT_NE(text.find("<merge_sequence_>\n1\n"), std::string::npos);
  EXPECT_NE(text.find("<chunk_size_>\n500000\n"), std::string::npos);
}

TEST(media_task_records, excluded_address_lists) {
  media_task_delete_playlist task;
  task.set_excluded_ip_addresses({"10.0.0.1", "10.0.0.2"});
  task.set_system_excluded_ip_addresses({"10.0.0.3"});
  const xml_stream_ptr record = task.to_xml();
  // The list is one text value: the item count on the first line, then one address per line.
  EXPECT_EQ(record->find_child("excluded_ip_addresses_")->get_value_text(), "2\n10.0.0.1\n10.0.0.2");
  auto back = rebuilt(message_text(task));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_excluded_ip_addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(back->get_system_excluded_ip_addresses(), (std::vector<std::string>{"10.0.0.3"}));

  struct list_case {
    const char* text;
    std::vector<std::string> expected;
  };
  // The first line is the count. It acts as an upper limit: 5 with two addresses gives two, 1 with
  // two addresses gives the first one, and a negative count or one that is no number gives an
  // empty list.
  const list_case cases[] = {
      {"2\n\n10.0.0.1\n\n10.0.0.2", {"10.0.0.1", "10.0.0.2"}},  // blank lines skipped
      {"5\n10.0.0.1\n10.0.0.2", {"10.0.0.1", "10.0.0.2"}},      // short count: what is there
      {"1\n10.0.0.1\n10.0.0.2", {"10.0.0.1"}},                  // count honoured
      {"-4\n10.0.0.1", {}},
      {"x\n10.0.0.1", {}},
      {"2\nR&D\n10.0.0.1&amp", {"R&D", "10.0.0.1&amp"}},  // written before the escape: as it was
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Built by hand because the task's own writer would not produce these texts. The envelope
    // needs no type element, as the type is passed to the factory directly, and no kind element,
    // as the lists belong to the common part of the record.
    xml_stream_ptr envelope = xml_stream::create("task");
    xml_stream_ptr record = xml_stream::create("media_task");
    record->add_child(xml_stream::make_shared_element("id_", "srv1"));
    record->add_child(xml_stream::make_shared_element("excluded_ip_addresses_", c.text));
    envelope->add_child(record);
    auto read = create_media_task(8, *envelope);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get_excluded_ip_addresses(), c.expected);
  }
}

// Any address text comes back as it was set, through every save and reload,
// and each save writes the same text: a '<', a line end or a closing tag in
// an address never turns into a tag or another address, and one of blanks
// or tabs alone is no blank line to skip.
TEST(media_task_records, excluded_addresses_holding_markup_read_back_as_set) {
  // Written raw, "two\nlines" would be read as two addresses, and the entries made of blanks would
  // be skipped like the blank lines of a hand-written list. The plain address at the end shows
  // that what follows the difficult entries is still read correctly.
  const std::vector<std::string> excluded = {"<",     "</>",  "a<b>c", "</excluded_ip_addresses_>", "</media_task>",
                                             "x & y", "&lt;", "100%41", "two\nlines", " lead", "\t", " ", "10.0.0.1"};
  // Blanks alone, also as the last line of the list.
  const std::vector<std::string> system_excluded = {"<system_excluded_ip_addresses_>", "cr\r", " \t", "\t"};
  media_task_import task("/in/a.mov", 1, 5, "");
  task.set_excluded_ip_addresses(excluded);
  task.set_system_excluded_ip_addresses(system_excluded);
  std::string text = message_text(task);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Created anew in each round, so an error line is charged to the round that logged it.
    const test::log_capture log;
    const auto back = rebuilt(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_excluded_ip_addresses(), excluded);
    EXPECT_EQ(back->get_system_excluded_ip_addresses(), system_excluded);
    EXPECT_EQ(log.count(ERROR), 0);
    EXPECT_EQ(message_text(*back), text);
    text = message_text(*back);
  }
}

// Builds a chain, with A followed by B and B followed by the rename, plus a model load next to B,
// and checks which of them come back.
TEST(media_task_records, follow_ups_nest_and_unknown_or_model_follow_ups_are_dropped) {
  auto top = make_select_playlist_task("A");
  auto second = make_delete_playlist_task("B");
  auto third = std::make_shared<media_task_rename_playlist>("C", "D");
  second->add_follow_up(third);
  top->add_follow_up(second);
  // The model load is written into the message like any other follow-up; it is the reading side
  // that leaves it out.
  top->add_follow_up(std::make_shared<media_task_load_model>("m.obj"));
  const std::string text = message_text(*top);
  EXPECT_NE(text.find("<follow_up_tasks>\n<follow_up_task>\n<type>\n8\n</type>\n<media_task>"), std::string::npos);
  EXPECT_NE(text.find("<model_file_name>\nm.obj\n"), std::string::npos);

  auto back = rebuilt(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->get_follow_ups().size(), 1u);  // the model load is not rebuilt
  auto second_back = back->get_follow_ups()[0];
  // Nested tasks keep their own ids, so a receiver can still refer to each follow-up by the id its
  // sender gave it.
  EXPECT_EQ(second_back->get_id(), second->get_id());
  ASSERT_EQ(second_back->get_follow_ups().size(), 1u);
  auto third_back = std::dynamic_pointer_cast<media_task_rename_playlist>(second_back->get_follow_ups()[0]);
  ASSERT_TRUE(third_back);
  EXPECT_EQ(third_back->get_id(), third->get_id());
  EXPECT_EQ(third_back->get_new_playlist_name(), "D");

  // A follow-up of the unassigned type 23 is skipped too.
  std::string unknown = text;
  unknown.replace(unknown.find("<type>\n8\n</type>\n<media_task>"), 17, "<type>\n23\n</type>");
  auto without = rebuilt(unknown);
  ASSERT_TRUE(without);
  // B now has a type the factory refuses and the model load is refused as before, so the list is
  // empty. The rename nested in B goes with it instead of moving up to the top task.
  EXPECT_TRUE(without->get_follow_ups().empty());
}

TEST(media_task_records, factory_refuses_model_and_unassigned_types_and_tolerates_missing_parts) {
  const xml_stream_ptr envelope = xml_stream::make_shared(message_text(*make_select_playlist_task("A")), true);
  // The envelope is a well-formed message of type 6, so each refusal is due to the type argument
  // alone.
  for (int type : {3, 11, 12, 23, 25, -1}) EXPECT_FALSE(create_media_task(type, *envelope)) << type;

  // No id: an empty id. No kind element: the kind's fields stay empty.
  const xml_stream_ptr bare = xml_stream::make_shared("<task>\n<media_task>\n</media_task>\n</task>\n", true);
  // A media_task element without an id gives an empty id, while the case further down, with no
  // such element, keeps a generated one. Code that relies on ids must be ready for the empty one.
  auto task = std::dynamic_pointer_cast<media_task_select_playlist>(create_media_task(6, *bare));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->get_id(), "");
  EXPECT_EQ(task->get_playlist_name(), "");
  // No media_task element at all: a task with a fresh id.
  const xml_stream_ptr empty = xml_stream::create("task");
  auto fresh = create_media_task(6, *empty);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->get_id().empty());
}

TEST(media_task_records, ids_are_the_host_name_and_a_counter_distinct_across_threads) {
  media_task_pause_task first;
  media_task_pause_task second;
  const std::string a = first.get_id();
  const std::string b = second.get_id();
  // Walks back over the trailing digits to split the prefix from the counter: for "srv14" it stops
  // at 3, leaving "srv" and 14. The cast in the loop is needed because isdigit is undefined for
  // negative char values.
  std::size_t digits = a.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(a[digits - 1]))) --digits;
  ASSERT_LT(digits, a.size());
  EXPECT_EQ(b.substr(0, digits), a.substr(0, digits));
  // Holds because no other task is created between the two; an extra task constructed there would
  // use up a number.
  EXPECT_EQ(std::stoull(b.substr(digits)), std::stoull(a.substr(digits)) + 1);

  // Sized before any thread starts, so the vectors do not move and each thread appends only to its
  // own, which needs no lock. The counter behind the ids is then the only thing the test makes the
  // threads compete for.
  std::vector<std::vector<std::string>> per_thread(8);
  std::vector<std::thread> threads;
  for (auto& ids : per_thread)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 200; ++i) ids.push_back(media_task_pause_task().get_id());
    });
  // The vectors may be read only after every thread has finished.
  for (std::thread& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& ids : per_thread) all.insert(ids.begin(), ids.end());
  // A set drops duplicates, so 1600 entries mean that no id was given out twice.
  EXPECT_EQ(all.size(), 8u * 200u);
}

TEST(media_task_records, imports_rotate_over_the_three_lanes_and_a_bad_lane_reads_as_zero) {
  std::vector<std::int32_t> lanes;
  for (int i = 0; i < 4; ++i) lanes.push_back(media_task_import("/a.mov", 0, 1, "").get_idx());
  // Only the step between neighbours is checked, since the starting lane is unknown: 2 is followed
  // by 0, as (2 + 1) % 3 is 0.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(lanes[i], (lanes[i - 1] + 1) % 3);
  for (std::int32_t lane : lanes) EXPECT_TRUE(lane >= 0 && lane <= 2);

  test::log_capture log;
  media_task_import import("/a.mov", 0, 1, "");
  std::string text = message_text(import);
  // The opening tag and its line end are 7 characters, so this is the position of the lane's
  // digit. Lanes run from 0 to 2, so replacing one character replaces the whole value.
  const std::size_t at = text.find("<idx_>\n") + 7;
  text.replace(at, 1, "7");
  auto back = rebuilt(text);
  ASSERT_TRUE(back);
  // Lane 7 is out of range, so the task is still rebuilt but in lane 0, with one error line,
  // instead of being dropped.
  EXPECT_EQ(back->get_category(), 0);
  EXPECT_EQ(log.count(ERROR, "lane"), 1);
}

// The task's own exclusion list applies to all three tasks here. The system list is ignored by the
// delete task and honoured by an import, unless that import is a 3D model.
TEST(media_task_records, exclusion_rules) {
  media_task_delete_medias other;
  other.set_excluded_ip_addresses({"10.0.0.1"});
  other.set_system_excluded_ip_addresses({"10.0.0.2"});
  EXPECT_TRUE(other.is_excluded("10.0.0.1"));
  EXPECT_FALSE(other.is_excluded("10.0.0.2"));

  media_task_import video("/in/clip.mov", 0, 1, "");
  // The upper-case extension checks that models are recognised whatever the case of the file name.
  media_task_import model("/in/chair.OBJ", 0, 1, "");
  for (media_task_import* import : {&video, &model}) {
    import->set_excluded_ip_addresses({"10.0.0.1"});
    import->set_system_excluded_ip_addresses({"10.0.0.2"});
    EXPECT_TRUE(import->is_excluded("10.0.0.1"));
    EXPECT_FALSE(import->is_excluded("10.0.0.3"));
  }
  EXPECT_TRUE(video.is_excluded("10.0.0.2"));
  EXPECT_FALSE(model.is_excluded("10.0.0.2"));  // 3D models load on system-excluded servers
}

TEST(media_task_records, names_that_would_turn_into_tags_are_refused_and_never_written) {
  test::log_capture log;
  // The constructor cannot return a failure, so a refused name is left empty and the reason is
  // kept in the task's error message.
  media_task_rename_playlist rename("Old", "evil\n<media_task>");
  EXPECT_NE(rename.get_error_message().find("cannot be stored"), std::string::npos);
  EXPECT_EQ(rename.get_new_playlist_name(), "");
  auto select = std::make_shared<media_task_select_medias>();
  // Two of the five names are kept, blanks included. "  <b>", "a<b>c" and the one with a line end
  // are refused one by one, without rejecting the whole list.
  select->set_media_names({"ok.mov", " spaced name ", "  <b>", "a<b>c", "two\r\nlines"});
  EXPECT_EQ(select->get_media_names(), (std::set<std::string>{" spaced name ", "ok.mov"}));
  EXPECT_FALSE(select->get_error_message().empty());
  auto back = std::dynamic_pointer_cast<media_task_rename_playlist>(rebuilt(message_text(rename)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get_old_playlist_name(), "Old");
  EXPECT_EQ(back->get_new_playlist_name(), "");
  auto select_back = std::dynamic_pointer_cast<media_task_select_medias>(rebuilt(message_text(*select)));
  ASSERT_TRUE(select_back);
  EXPECT_EQ(select_back->get_media_names(), select->get_media_names());
  // One line for the rename and three for the media names. The count is taken after both trips, so
  // reading the tasks back adds none.
  EXPECT_EQ(log.count(ERROR, "cannot be stored"), 4);
}

TEST(media_task_records, progress_message_keeps_six_significant_digits) {
  // 33.3333333 is cut to 33.3333, six significant digits and not six decimals, so a receiver sees
  // a slightly rounded progress.
  const xml_stream_ptr message = make_task_progress_message("srv12", 33.3333333);
  EXPECT_EQ(message->to_string(),
            "<task_progress>\n<task_id>\nsrv12\n</task_id>\n<progress>\n33.3333\n</progress>\n</task_progress>\n");
}

// The list fields of the records: one child element per item, in the field's
// order and at its place among the record's children; names and task ids
// as sets in ascending byte order, folder ids unsigned.
using child_list = std::vector<std::pair<std::string, std::string>>;

child_list children_of(const media_task& task) {
  child_list children;
  // Kept in a variable so that the tree lives as long as the loop over its children.
  const xml_stream_ptr record = task.write_xml();
  for (const xml_stream_ptr& child : record->get_children())
    children.emplace_back(child->get_tag(), child->get_value_text());
  return children;
}

TEST(media_task_records, list_fields_write_one_child_per_item_in_their_place) {
  struct list_case {
    const char* what;
    std::shared_ptr<media_task> task;
    child_list children;
  };
  auto reorder = std::make_shared<media_task_reorder_playlist>();
  reorder->set_indices({2, 0, 1});
  auto move = std::make_shared<media_task_move_task_on_top>();
  // The doubled id is written once, and "srv-10" comes before "srv-9" because bytes are compared,
  // not numbers: '1' is less than '9'.
  move->set_task_ids({"srv-9", "srv-10", "srv-9"});
  auto select = std::make_shared<media_task_select_medias>();
  select->set_media_names({"b.mov", "A.mov"});
  // The place of the list differs between kinds: create writes the playlist name first, add and
  // remove write it last. Capitals sort before small letters, so "b", "B", "a" becomes B, a, b.
  // Folder id -1 is written as its unsigned 32-bit value, 4294967295.
  const list_case cases[] = {
      {"delete", make_delete_medias_task("b"), {{"media_name", "b"}}},
      {"create without media", make_create_playlist_task("Show", {}), {{"playlist_name_", "Show"}}},
      {"create", make_create_playlist_task("Show", {"b", "a"}),
       {{"playlist_name_", "Show"}, {"media_name", "a"}, {"media_name", "b"}}},
      {"add", make_add_medias_to_playlist_task({"b", "B", "a"}, "Show"),
       {{"media_name", "B"}, {"media_name", "a"}, {"media_name", "b"}, {"playlist_name_", "Show"}}},
      {"remove", make_remove_medias_from_playlist_task({"x"}, "Show"), {{"media_name", "x"}, {"playlist_name_", "Show"}}},
      {"select", select, {{"media_name", "A.mov"}, {"media_name", "b.mov"}, {"double_click_selection_", "0"}}},
      {"refresh media", std::make_shared<media_task_refresh_media>(std::set<std::string>{"x.mov"}, std::vector<std::int32_t>{3, -1}),
       {{"media_name", "x.mov"}, {"directory", "3"}, {"directory", "4294967295"}}},
      {"refresh library", std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{-1, 1}),
       {{"directory", "4294967295"}, {"directory", "1"}}},
      {"reorder", reorder, {{"index", "2"}, {"index", "0"}, {"index", "1"}}},
      {"move on top", move, {{"task_id", "srv-10"}, {"task_id", "srv-9"}}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(children_of(*c.task), c.children);
    // Read back through a task message, the record writes the same children.
    const std::shared_ptr<media_task> back = rebuilt(message_text(*c.task));
    ASSERT_TRUE(back);
    EXPECT_EQ(children_of(*back), c.children);
  }
  // The helper takes a single name, so the longer list is set afterwards and replaces it.
  auto delete_three = make_delete_medias_task("b");
  delete_three->set_media_names({"b", "B", "a"});
  EXPECT_EQ(children_of(*delete_three), (child_list{{"media_name", "B"}, {"media_name", "a"}, {"media_name", "b"}}));
  // With no media there is no child element at all, and that must read back as an empty set with
  // the playlist name intact.
  const auto created = std::dynamic_pointer_cast<media_task_create_playlist>(
      rebuilt(message_text(*make_create_playlist_task("Show", {}))));
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->get_media_names().empty());
  EXPECT_EQ(created->get_playlist_name(), "Show");
  const auto refreshed = std::dynamic_pointer_cast<media_task_refresh_library>(
      rebuilt(message_text(media_task_refresh_library({-1, 1}))));
  ASSERT_TRUE(refreshed);
  // The unsigned text 4294967295 turns back into -1, and the order of the folders is kept.
  EXPECT_EQ(refreshed->get_directories(), (std::vector<std::int32_t>{-1, 1}));
  const auto reordered = std::dynamic_pointer_cast<media_task_reorder_playlist>(rebuilt(message_text(*reorder)));
  ASSERT_TRUE(reordered);
  EXPECT_EQ(reordered->get_indices(), (std::vector<std::int32_t>{2, 0, 1}));
}

// Reading takes the direct children of the item's tag in document order:
// repeated names count once, other children are passed over, and an index or
// folder id that is not a decimal number is skipped with one log line.
TEST(media_task_records, list_fields_read_back_from_the_record_children) {
  // Wraps the children in the kind's element inside a media_task element, the nesting that
  // read_xml looks for, so each case can hold items the writers would never produce.
  const auto record_of = [](const char* kind_tag, const child_list& children) {
    xml_stream_ptr record = xml_stream::create("media_task");
    xml_stream_ptr kind = xml_stream::create(kind_tag);
    for (const auto& [tag, value] : children) kind->add_child(xml_stream::make_shared_element(tag, value));
    record->add_child(kind);
    return record;
  };
  test::log_capture log;
  media_task_delete_medias deleted;
  deleted.read_xml(*record_of("media_task_delete_medias",
                              {{"media_name", "a.mov"}, {"note", "x"}, {"media_name", "a.mov"}, {"media_name", "B.mov"}}));
  EXPECT_EQ(deleted.get_media_names(), (std::set<std::string>{"B.mov", "a.mov"}));
  media_task_reorder_playlist reorder;
  reorder.read_xml(*record_of("media_task_reorder_playlist",
                              {{"index", "1"}, {"index", "x2"}, {"index", "-3"}, {"index", "4 5"}, {"index", "0"}}));
  // A negative index is a valid number and is kept; "x2" and "4 5" are skipped, and the remaining
  // items close up in their order.
  EXPECT_EQ(reorder.get_indices(), (std::vector<std::int32_t>{1, -3, 0}));
  EXPECT_EQ(log.count(ERROR, "\"index\" item"), 2);
  // Starts with a folder already set, to show that reading replaces the list and does not append
  // to it.
  media_task_refresh_library refresh(std::vector<std::int32_t>{7});
  refresh.read_xml(*record_of("media_task_refresh_library",
                              {{"directory", "4294967295"}, {"directory", "12abc"}, {"directory", "4294967296"}, {"directory", "2"}}));
  // 4294967295 is the largest accepted value and becomes -1. 4294967296 no longer fits in 32 bits
  // and is skipped like "12abc", so two lines are logged.
  EXPECT_EQ(refresh.get_directories(), (std::vector<std::int32_t>{-1, 2}));
  EXPECT_EQ(log.count(ERROR, "\"directory\" item"), 2);
  // A tree without the kind's element leaves the fields as they were.
  refresh.read_xml(*record_of("media_task_refresh_media", {{"directory", "5"}}));
  EXPECT_EQ(refresh.get_directories(), (std::vector<std::int32_t>{-1, 2}));
  media_task_cancel_task cancel;
  cancel.read_xml(*record_of("media_task_cancel_task", {{"task_id", "b"}, {"task_id", "a"}, {"task_id", "b"}}));
  // Task ids are exposed as a vector but come sorted and without repeats: b, a, b gives a, b.
  EXPECT_EQ(cancel.get_task_ids(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace oxel::media
