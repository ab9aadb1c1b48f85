// The cue list's lookups (a cue by id, a new cue's name and id) stay what a
// plain pass over the cues answers after every kind of edit, the in-place
// writes of callers through the public list included.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel {
namespace {

// The first cue in list order wins when several share the id, and an id nobody holds gives null.
// The checks compare addresses, so an equal cue at another position does not pass.
const cue* plain_find(const cue_interface& cues, std::int32_t id) {
  for (const cue& c : cues.cues.items())
    if (c.id == id) return &c;
  return nullptr;
}

// The rule of a new cue, by a set of every name.
cue plain_new_cue(const cue_interface& cues) {
  std::set<std::string> names;
  bool holding = false;
  cue made;
  for (const cue& c : cues.cues.items()) {
    names.insert(c.name);
    // The text counts anywhere in a name, so "a new cue of mine" is enough to start the numbering.
    holding = holding || c.name.find("new cue") != std::string::npos;
    made.id = std::max(made.id, c.id);
  }
  ++made.id;
  made.name = "new cue";
  // From here holding means that the candidate is taken. With "new cue", "new cue (2)" and "new
  // cue (4)" in the list, 2 is taken and 3 is free, so the name is "new cue (3)". If no name has
  // the text, the loop is skipped and the plain name stays.
  for (int n = 2; holding; ++n) {
    made.name = "new cue (" + std::to_string(n) + ")";
    holding = names.count(made.name) != 0;
  }
  return made;
}

// Every id around the ones held, by the const and the writing lookup, then a
// new cue, each against a plain pass.
void expect_lookups_match_plain_pass(cue_interface& cues, const std::string& after) {
  // Starting both at 0 keeps the range usable for an empty list: ids -1 to 2 are then asked for,
  // and each has to give null.
  std::int32_t lowest = 0, highest = 0;
  for (const cue& c : cues.cues.items()) {
    lowest = std::min(lowest, c.id);
    highest = std::max(highest, c.id);
  }
  for (std::int32_t id = lowest - 1; id <= highest + 2; ++id) {
    EXPECT_EQ(std::as_const(cues).find_cue(id), plain_find(cues, id)) << "cue " << id << " after " << after;
    EXPECT_EQ(cues.find_cue(id), plain_find(cues, id)) << "cue " << id << " after " << after;
  }
  // The expected cue is worked out first, because new_cue() puts its cue into the list, where its
  // own name and id would count as taken. Each check thus leaves the list one cue longer for the
  // next edit.
  const cue expected = plain_new_cue(cues);
  cue made;
  cues.new_cue(made);
  EXPECT_EQ(made.name, expected.name) << "after " << after;
  EXPECT_EQ(made.id, expected.id) << "after " << after;
  EXPECT_EQ(cues.find_cue(made.id), plain_find(cues, made.id)) << "the new cue after " << after;
}

std::string written(const cue_interface& cues) {
  std::ostringstream out;
  cues.write(out);
  return out.str();
}

// The undo manager is a singleton, so it is emptied before and after a test: an undo() must not
// run a step left by another one. TearDown runs while cues still exists, so the steps go first.
class cue_lookup_test : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    singleton<undo_manager>::get_instance()->clear();
  }
  void TearDown() override {
    singleton<undo_manager>::get_instance()->clear();
    event_recording_fixture::TearDown();
  }
  cue_interface cues;
};

// The edits run in order on one list and build on each other, so adding, dropping or moving one
// shifts the indices and free numbers that later ones meet.
TEST_F(cue_lookup_test, lookups_follow_every_edit_of_the_list_and_of_names_and_ids_in_place) {
  std::string saved;
  struct edit {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<edit> edits = {
      {"adding", [&] {
         for (int i = 0; i < 6; ++i) {
           cue made;
           cues.new_cue(made);
         }
       }},
      {"a rename through the list, freeing a number", [&] { cues.cues[2].name = "lights"; }},
      {"a rename through the list, taking the next free number",
       [&] { cues.cues[3].name = "new cue (" + std::to_string(cues.cues.size() + 1) + ")"; }},
      {"a rename through find_cue", [&] { cues.find_cue(cues.cues[0].id)->name = "opening"; }},
      {"renames through back() and front()",
       [&] {
         cues.cues.back().name = "new cue (2)";
         cues.cues.front().name = "a new cue of mine";
       }},
      {"pointers written after further lookups",
       [&] {
         cue* first = cues.find_cue(cues.cues[1].id);
         cue* second = cues.find_cue(cues.cues[4].id);
         // This lookup has to stay between taking the pointers and writing through them: anything
         // find_cue remembers at this point is out of date once the names and ids below are
         // written.
         EXPECT_NE(cues.find_cue(first->id), nullptr);
         first->name = "new cue (3)";
         std::swap(first->id, second->id);
         second->name = "closing";
       }},
      {"no name holding the text any more",
       [&] {
         // No name contains "new cue" after this, so the next new cue gets the plain name without
         // a number.
         for (cue& c : cues.cues) c.name = "cue " + std::to_string(c.id);
       }},
      {"a loop writing after a lookup",
       [&] {
         for (cue& c : cues.cues) {
           EXPECT_NE(cues.find_cue(c.id), nullptr);
           c.name = "new cue (" + std::to_string(c.id + 2) + ")";
         }
       }},
      {"an id changed in place, below every other", [&] { cues.cues[1].id = -7; }},
      {"an id raised above every other", [&] { cues.cues[0].id = 900; }},
      {"two cues of one id: the first is found",
       [&] {
         // The copied id ends up at index 0, at index 2 and at the back, so cues[0] is the one to
         // be found.
         cue twin = cues.cues[2];
         twin.name = "twin";
         cues.cues.push_back(twin);
         cues.cues[0].id = twin.id;
       }},
      {"many cues written through lookups",
       [&] {
         for (const cue& c : std::as_const(cues.cues).items())
           if (cue* found = cues.find_cue(c.id)) found->event_list.emplace_back();
         cues.find_cue(cues.cues.back().id)->name = "new cue";
       }},
      {"removal by the cue system", [&] { cues.delete_cue(cues.cues[1].id); }},
      {"removal through the list",
       [&] {
         cues.cues.erase(cues.cues.items().begin() + 2);
         cues.cues.front().name = "new cue (4)";
       }},
      {"a reorder",
       [&] {
         std::reverse(cues.cues.begin(), cues.cues.end());
         std::rotate(cues.cues.begin(), cues.cues.begin() + 1, cues.cues.end());
       }},
      {"an assigned list", [&] { cues.cues = {cues.cues[3], cues.cues[1], cues.cues[3]}; }},
      {"a copy", [&] {
         cues.selected_cue_id = cues.cues[0].id;
         cues.copy_cue();
       }},
      {"clearing and adding through the list",
       [&] {
         // The text saved here is what the loading step reads later. The one cue added after the
         // clearing has id 4 and number 2, so the check expects "new cue (3)" with id 5.
         saved = written(cues);
         cues.cues.clear();
         cue c;
         c.id = 4;
         c.name = "new cue (2)";
         cues.cues.push_back(c);
       }},
      {"loading a file", [&] {
         std::istringstream in(saved);
         cues.read(in);
       }},
      {"undo of an add",
       [&] {
         cues.add_new_cue();
         // The rename lies between the add and its undo, so the cue to take away no longer has the
         // name it was added with.
         cues.cues.back().name = "new cue (9)";
         singleton<undo_manager>::get_instance()->undo();
       }},
      {"redo of the add", [&] { singleton<undo_manager>::get_instance()->redo(); }},
      {"all removed", [&] { cues.remove_all_cues(); }},
  };
  for (const edit& e : edits) {
    e.run();
    expect_lookups_match_plain_pass(cues, e.what);
  }
}

TEST_F(cue_lookup_test, a_list_listing_takes_the_first_cue_of_each_name_then_of_its_id) {
  for (int i = 0; i < 4; ++i) {
    cue made;
    cues.new_cue(made);
  }
  cues.cues[1].name = "new cue";  // two cues of one name: the first counts
  cues.cues[3].id = cues.cues[0].id;  // and two of one id
  cues.cues[0].name = "renamed";
  cues.add_playlist();
  media_playlist* list = cues.playlists.get_playlist(0);
  ASSERT_NE(list, nullptr);
  // "gone" names no cue and is skipped. "new cue (4)" finds cues[3], whose id is 0, and the first
  // cue of id 0 is cues[0], so that entry is listed as "renamed". "new cue" finds cues[1] with id
  // 1 both times.
  list->items = {{"new cue", true}, {"gone", true}, {"new cue (4)", true}, {"renamed", true}, {"new cue", true}};
  std::vector<std::pair<std::string, std::int32_t>> listed;
  for (const cue_container& c : cues.get_cue_list_cues(0)) listed.emplace_back(c.cue_name, c.cue_id);
  const std::vector<std::pair<std::string, std::int32_t>> expected = {
      {"new cue", 1}, {"renamed", 0}, {"renamed", 0}, {"new cue", 1}};
  EXPECT_EQ(listed, expected);
}

// A running copy of item `id` (string id `name`) from `begin` for `length` ms.
cue_event_info running(int id, const std::string& name, std::int64_t begin, std::int64_t length) {
  cue_event_info r;
  r.event.id = id;
  r.event.string_id = name;
  r.start_time = begin;
  r.execution_time.from_milliseconds(static_cast<double>(length));
  return r;
}

TEST(running_event_lookup, lookups_follow_every_edit_of_the_running_copies) {
  running_event_list list;
  // Both ends count: a copy that starts at 8 and lasts 12 ms holds from 8 to 20.
  const auto holds = [](std::int64_t at) {
    return [at](const cue_event_info& r) {
      return at >= r.start_time && at <= r.start_time + r.execution_time.get_milliseconds();
    };
  };
  const auto expect_lookups_match_plain_pass = [&](const std::string& after) {
    for (int id = 0; id <= 4; ++id)
      for (const std::string name : {"", "b"})
        for (std::int64_t at = 0; at <= 60; at += 5) {
          oglui::event item;
          item.id = id;
          item.string_id = name;
          const cue_event_info* plain = nullptr;
          // The null test keeps the first match, since the loop runs on to the end of the list.
          for (const cue_event_info& r : list.items())
            if (plain == nullptr && r.event.id == id && r.event.string_id == name && holds(at)(r)) plain = &r;
          EXPECT_EQ(list.find_first(item, holds(at)), plain)
              << "item " << id << " '" << name << "' at " << at << " after " << after;
        }
  };
  struct edit {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<edit> edits = {
      {"a few starts (a plain pass)", [&] {
         for (int i = 0; i < 6; ++i) list.push_back(running(i % 4, i % 3 == 0 ? "b" : "", i * 4, 10 + i));
       }},
      {"many starts", [&] {
         for (int i = 6; i < 40; ++i) list.push_back(running(i % 4, i % 3 == 0 ? "b" : "", i % 15 * 4, 10 + i % 7));
       }},
      {"a new timing kept in place", [&] { list.keeping_item(2).start_time = 40; }},
      {"completed copies dropped", [&] {
         // The count is taken by a plain pass before anything is erased, and it must not be zero,
         // or the drop would prove nothing.
         const auto dropped = std::count_if(list.items().begin(), list.items().end(), holds(20));
         ASSERT_GT(dropped, 0);
         EXPECT_EQ(list.erase_if(holds(20)), static_cast<std::size_t>(dropped));
         // Starts go up to 56 and lengths up to 16, so no copy reaches 1000 and nothing may be
         // dropped.
         EXPECT_EQ(list.erase_if(holds(1000)), 0u);
       }},
      {"a start after the drop", [&] { list.push_back(running(1, "", 0, 60)); }},
      {"an item changed in place", [&] {
         // The id changes without a call that names the item, and the start after it must not hide
         // that change from the next lookup.
         list[0].event.id = 3;
         list.push_back(running(0, "b", 30, 5));
       }},
      {"a loop writing every copy", [&] {
         for (cue_event_info& r : list) r.event.string_id = r.event.id % 2 == 0 ? "b" : "";
       }},
      {"an assigned list", [&] { list = {running(2, "", 0, 50), running(2, "", 10, 5), running(4, "b", 0, 60)}; }},
      {"starts after the assignment", [&] {
         for (int i = 0; i < 30; ++i) list.push_back(running(i % 5, i % 2 == 0 ? "b" : "", i * 2, 3));
       }},
      {"cleared", [&] { list.clear(); }},
      {"starts after clearing", [&] {
         // Neighbours overlap, so the order decides: at 15 both the copy from 12 to 16 and the one
         // from 15 to 19 hold, and the earlier in the list is the answer.
         for (int i = 0; i < 20; ++i) list.push_back(running(3, "", i * 3, 4));
       }},
  };
  for (const edit& e : edits) {
    e.run();
    expect_lookups_match_plain_pass(e.what);
  }
}

}  // namespace
}  // namespace oxel
