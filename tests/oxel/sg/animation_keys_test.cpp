// State keys of primitives and LED processors, and their blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/sg/primitive_animation_key.h"

namespace oxel::sg {
namespace {

// A set holding keys of these ids, in this order; the last is current.
primitive_animation_key_set set_with_ids(const std::vector<std::int32_t>& ids) {
  primitive_animation_key_set set;
  // A new set already holds one key, which would otherwise stand in front of the requested ids.
  set.clear();
  for (const std::int32_t id : ids) {
    set.add_key("k");
    // add_key picks an id of its own, so it is overwritten here; only this way can a set have
    // gaps, a negative id or the same id twice. The current id has to follow, or it would still
    // name the id that add_key gave out.
    set.get_key(set.get_key_count() - 1)->id = id;
    set.current_id = id;
  }
  return set;
}

// Keeps the keys' order, so comparing the result checks positions as well as ids.
std::vector<std::int32_t> ids_of(primitive_animation_key_set& set) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < set.get_key_count(); ++i) ids.push_back(set.get_key(i)->id);
  return ids;
}

TEST(animation_keys, new_ids_fill_the_first_gap_counting_from_one) {
  struct row {
    std::vector<std::int32_t> ids;
    std::int32_t next;
  };
  // The order of the keys does not matter: {3, 1} lacks 2 just as {1, 2, 4} lacks 3. Without a gap
  // the next id is one past the highest, so {1, 2, 3} gives 4, and an empty set starts at 1.
  const row table[] = {{{1, 2, 4}, 3}, {{-1, 1, 2}, 1}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{}, 1}, {{3, 1}, 2}};
  for (const row& r : table) {
    primitive_animation_key_set set = set_with_ids(r.ids);
    EXPECT_EQ(set.get_next_free_id(), r.next) << r.ids.size();
  }
  primitive_animation_key_set set = set_with_ids({1, 2, 4});
  // The helper left id 4 current, so these values mark the key that add_key should copy. Name and
  // id are not copied: the empty name becomes "Preset " plus the new id.
  set.get_current_key()->translate = {1.0, 2.0, 3.0};
  set.get_current_key()->opacity_dur = 7.0;
  EXPECT_EQ(set.add_key(""), 3);
  const primitive_animation_key* made = set.get_current_key();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Preset 3");
  EXPECT_EQ(made->id, 3);
  EXPECT_EQ(made->translate, (math::vector<3, double>{1.0, 2.0, 3.0})) << "a copy of the current key";
  EXPECT_DOUBLE_EQ(made->opacity_dur, 7.0);
  EXPECT_EQ(set.get_key_count(), 4);
}

TEST(animation_keys, removing_hands_the_current_key_on) {
  struct row {
    std::vector<std::int32_t> ids;
    std::int32_t current;
    int removed_index;
    std::int32_t current_after;
  };
  // current is an id but removed_index is a position: in the first row index 1 holds id 2, and id
  // 3 moves up into its place. With no key left the current id is -1.
  const row table[] = {
      {{1, 2, 3}, 2, 1, 3},   // the current middle key: the next one
      {{1, 2, 3}, 3, 2, 2},   // the current last key: the previous one
      {{1}, 1, 0, -1},        // the only key
      {{1, 2, 3}, 1, 2, 1},   // not the current key
  };
  for (const row& r : table) {
    primitive_animation_key_set set = set_with_ids(r.ids);
    set.current_id = r.current;
    EXPECT_TRUE(set.remove_key_at(r.removed_index));
    EXPECT_EQ(set.current_id, r.current_after) << r.ids.size() << " " << r.removed_index;
    EXPECT_EQ(set.get_key_count(), static_cast<int>(r.ids.size()) - 1);
  }
  primitive_animation_key_set set = set_with_ids({1, 2});
  // With two keys, index 2 is just past the end. A bad index or an unknown id is refused by
  // returning false.
  EXPECT_FALSE(set.remove_key_at(2));
  EXPECT_FALSE(set.remove_key_at(-1));
  EXPECT_FALSE(set.remove_key(9));
  // An empty set has no current key, so callers must be ready for a null pointer.
  set.clear();
  EXPECT_EQ(set.get_current_key(), nullptr);
}

TEST(animation_keys, moving_refuses_at_the_ends_and_duplicate_ids_split_lookups) {
  primitive_animation_key_set set = set_with_ids({1, 2, 3});
  // The flag gives the direction: true moves a key towards the front, false towards the back.
  // Index 3 is outside the set and is refused as well.
  EXPECT_FALSE(set.move_key(0, true));
  EXPECT_FALSE(set.move_key(2, false));
  EXPECT_FALSE(set.move_key(3, true));
  EXPECT_EQ(ids_of(set), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_TRUE(set.move_key(0, false));
  EXPECT_EQ(ids_of(set), (std::vector<std::int32_t>{2, 1, 3}));
  EXPECT_EQ(set.current_id, 3) << "moving keeps the current id";

  // With equal ids, find_key and get_current_key give the later key while remove_key takes the
  // earlier one, so a key found by id need not be the one that removal by the same id deletes.
  primitive_animation_key_set twins = set_with_ids({5, 5});
  twins.get_key(0)->name = "earlier";
  twins.get_key(1)->name = "later";
  EXPECT_EQ(twins.find_key(5)->name, "later");
  EXPECT_EQ(twins.get_current_key()->name, "later");
  EXPECT_TRUE(twins.remove_key(5));
  EXPECT_EQ(twins.get_key(0)->name, "later") << "remove_key takes the earlier";
  // Only one key is left, so index 7 is out of range and the current id stays as it was.
  twins.set_current_key_index(7);
  EXPECT_EQ(twins.current_id, 5);
}

TEST(animation_keys, the_block_keeps_names_kinds_and_fields) {
  primitive_animation_key_set set;
  set.get_current_key()->name = "front of house";
  set.get_current_key()->rotate = {10.0, 20.0, 30.0};
  set.get_current_key()->opacity = 0.25;
  set.add_key("");
  // Cleared after adding, because add_key replaces an empty name with a generated one. The empty
  // name is what the block has to carry here.
  set.get_current_key()->name = "";
  set.auto_save_locked = true;
  std::stringstream text;
  set.write(text);
  // Keys of the other kinds come back as their kinds whatever the set's kind.
  const std::string projector_key = "<pjakt_iter>\n<pak>\n<name>\nP\n</name>\n<id> 7 </id>\n</pak>\n</pjakt_iter>\n";
  const std::string led_key = "<lpakt_iter>\n<lpak>\n<name>\nL\n</name>\n<id> 8 </id>\n</lpak>\n</lpakt_iter>\n";
  std::string all = text.str();
  // Spliced in behind the set's own two keys, so the foreign ones are read at indexes 2 and 3.
  all.insert(all.find("<current_id>"), projector_key + led_key);

  primitive_animation_key_set read;
  // The extra word shows that reading stops right behind the block and takes nothing that follows
  // it.
  std::istringstream in(all + "after");
  read.read(in);
  ASSERT_EQ(read.get_key_count(), 4);
  EXPECT_EQ(read.get_key(0)->name, "front of house");
  EXPECT_EQ(read.get_key(0)->rotate, (math::vector<3, double>{10.0, 20.0, 30.0}));
  EXPECT_DOUBLE_EQ(read.get_key(0)->opacity, 0.25);
  EXPECT_EQ(read.get_key(1)->name, "no name") << "an empty name";
  EXPECT_EQ(read.get_key(2)->get_key_type(), key_projector);
  EXPECT_EQ(read.get_key(2)->id, 7);
  EXPECT_EQ(read.get_key(3)->get_key_type(), key_led_processor);
  // The second key took the free id 2 and became current; the two keys spliced in behind it do not
  // change that.
  EXPECT_EQ(read.current_id, 2);
  EXPECT_TRUE(read.auto_save_locked);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");

  // No block: nothing changes and the stream stays; an empty block empties.
  std::istringstream other("<other>");
  read.read(other);
  EXPECT_EQ(read.get_key_count(), 4);
  other >> rest;
  EXPECT_EQ(rest, "<other>");
  // A block without keys still counts as a block: the four keys held so far go, and its key type
  // of 1 ends up in the set.
  std::istringstream older("<pski_save>\n<::oxel::system::key_type>\n1\n</::oxel::system::key_type>\n</pski_save>");
  read.read(older);
  EXPECT_EQ(read.get_key_count(), 0);
  EXPECT_EQ(read.key_type, 1);
}

TEST(led_processor_keys, quads_ids_and_primitives) {
  primitive_animation_key_set set(key_led_processor);
  // The kind given to the set decides the class of its first key, so the cast must succeed before
  // the quads can be reached.
  auto* key = dynamic_cast<led_processor_animation_key*>(set.get_current_key());
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->get_quad_count(), 1);
  const led_processor_quad* first = key->get_current_quad();
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(first->name, "Quad1");
  EXPECT_EQ(first->prim, -1);
  EXPECT_EQ(first->src_pos, (math::vector<2, double>{0.0, 0.0}));
  EXPECT_EQ(first->dst_size, (math::vector<2, double>{1.0, 1.0}));

  key->get_quad(0)->prim = 12;
  key->get_quad(0)->flip = true;
  // The given quad supplies prim and flip, while id and name are made anew. The added quad also
  // becomes the current one, at index 1.
  const led_processor_quad copy = *key->add_quad(key->get_current_quad());
  EXPECT_EQ(copy.id, 2);
  EXPECT_EQ(copy.name, "Quad2");
  EXPECT_EQ(copy.prim, 12);
  EXPECT_TRUE(copy.flip);
  EXPECT_EQ(key->cur_q, 1);
  key->remove_quad(0);
  // This takes the last quad, but a key is never left without one here: a new quad fills the
  // place. Its id is 3 because 1 and 2 were given out already; unlike key ids, quad ids do not
  // fill gaps.
  key->remove_quad(0);
  ASSERT_EQ(key->get_quad_count(), 1);
  EXPECT_EQ(key->get_quad(0)->id, 3) << "a fresh quad with the next id";

  // The second 4 is ignored, and the others keep the order in which they were added.
  for (const std::int32_t id : {4, 9, 4, 6}) key->add_primitive_id(id);
  EXPECT_EQ(key->get_primitive_ids(), (std::vector<std::int32_t>{4, 9, 6}));
  // cur_pr is an index in memory but an id in the text: index 1 is written as 9, and reading looks
  // 9 up in the list to get back to 1.
  key->cur_pr = 1;
  EXPECT_EQ(key->get_current_primitive_id(), 9);
  std::stringstream text;
  key->write(text);
  led_processor_animation_key back("State Key", -1);
  back.read(text);
  EXPECT_EQ(back.cur_pr, 1) << "the file holds the id";
  EXPECT_EQ(back.get_primitive_ids(), key->get_primitive_ids());
  EXPECT_EQ(back.get_quad(0)->name, "Quad3");
}

TEST(led_processor_keys, loading_raises_the_next_id_above_the_file_and_drops_lost_primitives) {
  // Holds several conflicts at once: primitive 5 listed twice, a current primitive 99 that is not
  // in the list, and a next quad id of 2 although quads 3 and 7 exist.
  const std::string text =
      "<lpak>\n<name>\n\n</name>\n<id> 4 </id>\n<pr_iter>\n5</pr_iter>\n<pr_iter>\n5</pr_iter>\n"
      "<cur_pr> 99 </cur_pr>\n<q_iter>\n<lpq>\n<id>\n3\n</id>\n</lpq>\n</q_iter>\n"
      "<q_iter>\n<lpq>\n<id>\n7\n</id>\n<src_pos>\n0.25 0.5\n</src_pos>\n</lpq>\n</q_iter>\n"
      "<next_q_id> 2 </next_q_id>\n</lpak>\n";
  led_processor_animation_key key("State Key", -1);
  std::istringstream in(text);
  key.read(in);
  EXPECT_EQ(key.name, "no name");
  EXPECT_EQ(key.get_primitive_ids(), (std::vector<std::int32_t>{5}));
  EXPECT_EQ(key.cur_pr, -1);
  EXPECT_EQ(key.get_current_primitive_id(), -1);
  ASSERT_EQ(key.get_quad_count(), 2);
  EXPECT_EQ(key.get_quad(1)->src_pos, (math::vector<2, double>{0.25, 0.5}));
  // The highest quad id 7 wins over the stored 2 and gives 7 + 1 = 8. The quad added next gets 9,
  // one above the stored number; a null source means there is nothing to copy.
  EXPECT_EQ(key.next_q_id, 8);
  EXPECT_EQ(key.add_quad(nullptr)->id, 9);

  key.add_primitive_id(6);
  key.add_primitive_id(7);
  // Index 0 removes the 5 from {5, 6, 7}. Index 5 is out of range by then and changes nothing.
  key.remove_primitive_at(0);
  key.remove_primitive_at(5);
  EXPECT_EQ(key.get_primitive_ids(), (std::vector<std::int32_t>{6, 7}));
  // The ids are handed out by reference, so this assignment gets round the duplicate check in
  // add_primitive_id.
  key.get_primitive_ids() = {3, 6, 3, 7, 3};  // repeated ids, as a hand-edited file may hold
  key.remove_primitive_id(3);
  EXPECT_EQ(key.get_primitive_ids(), (std::vector<std::int32_t>{6, 7})) << "every copy goes";
}

}  // namespace
}  // namespace oxel::sg
