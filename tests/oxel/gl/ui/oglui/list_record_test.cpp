/*
 * Checks the text records in which lists, list items and combos save themselves, by writing one
 * object, reading the text into another and comparing the two. Hand-written records cover field
 * order, foreign records and broken tags. A reader has to stop right behind its own closing tag,
 * since further records may follow in the same stream; several tests put a marker there and read
 * it back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "list_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::list_fixture;
using test::make_list;
using test::ui;

using list_records = list_fixture;

TEST_F(list_records, a_list_reads_back_its_settings_and_selection) {
  list* l = make_list({0, 0, 0, 0});
  l->set_selection_mode(2);
  l->set_editable(true);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_items_size(90, 18);
  // The order 3, 1 is deliberate: the record and the copy must both keep the order of selection,
  // not sort it by row.
  l->set_selected_indices({3, 1}, 3);
  std::ostringstream out;
  l->write(out);
  // A search from the back limited to position 0 succeeds only if the text begins with this
  // string.
  EXPECT_EQ(out.str().rfind("<list>\n<list_container> ", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("<selected> 3 </selected> <selection_mode> 2 </selection_mode> "), std::string::npos);
  EXPECT_NE(out.str().find("<items_size> 90 18 </items_size> <msi> 3</msi> <msi> 1</msi> "), std::string::npos);

  list* copy = make_list({0, 0, 0, 0});
  std::istringstream in(out.str() + "<after>");
  copy->read(in);
  EXPECT_EQ(copy->get_selection_mode(), 2);
  EXPECT_TRUE(copy->is_editable());
  // The editable setting must reach the rows as well as the list, so a row of the copy is asked
  // too.
  EXPECT_TRUE(copy->get_list_item(2)->is_editable());
  EXPECT_TRUE(copy->are_items_draggable());
  EXPECT_TRUE(copy->allows_internal_drops());
  EXPECT_EQ(copy->get_items_size(), vector2i(90, 18));
  EXPECT_FALSE(copy->is_auto_size_mode());
  EXPECT_EQ(copy->get_selected_index(), 3);
  EXPECT_EQ(copy->get_selection(), (std::vector<int>{3, 1}));
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<after>");
}

TEST_F(list_records, the_rows_come_back_in_order_with_their_texts_and_ids_at_the_top_level) {
  list* l = make_list({0, 1, 1, 0});
  l->select_item(2);
  std::ostringstream out;
  l->write(out);

  // This list starts without rows, so the four found after the read were all made by the reader.
  auto* copy = new list("copy", 9, true, false, false);
  ui().add_container(copy);
  std::istringstream in(out.str());
  copy->read(in);
  const std::vector<list_item*> rows = copy->get_list_items();
  ASSERT_EQ(rows.size(), 4u) << out.str();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->get_label(), "r" + std::to_string(i));
    EXPECT_EQ(rows[i]->get_custom_id(), 100 + i);
    EXPECT_EQ(rows[i]->get_level(), 0) << "levels are not part of the record";
    EXPECT_EQ(rows[i]->get_parent()->get_parent(), copy) << "each row sits in a row widget of the list";
  }
  EXPECT_EQ(copy->get_selected_index(), 2);

  std::ostringstream again;
  copy->write(again);
  std::istringstream second(again.str());
  auto* third = new list("third", 10, true, false, false);
  ui().add_container(third);
  third->read(second);
  // Guards against a read that leaves rows out of the next record or has them written twice: the
  // count must still be 4 after two round trips.
  EXPECT_EQ(third->get_list_items().size(), 4u) << "a list read back writes the same rows again";
}

TEST_F(list_records, items_size_after_auto_size_mode_ends_the_auto_size_mode) {
  list* l = make_list({0});
  // Fields take effect in the order they stand in the record, so the later size overrides the mode
  // set before it.
  std::istringstream in(
      "<list> <auto_size_mode> 1 </auto_size_mode> <items_size> 70 12 </items_size> </list>");
  l->read(in);
  EXPECT_FALSE(l->is_auto_size_mode());
  EXPECT_EQ(l->get_list_item(0)->get_size(), vector2i(70, 12));
}

TEST_F(list_records, a_reader_leaves_other_records_alone_and_reports_broken_closing_tags) {
  list* l = make_list({0, 0});
  std::istringstream other("<combo> </combo>");
  l->read(other);
  std::string token;
  other >> token;
  // The opening tag must still be in the stream after the refused read, so that the right reader
  // can take it.
  EXPECT_EQ(token, "<combo>");

  oxel::test::log_capture log;
  // Two fields are broken: the first has a wrong closing tag but a usable value, 0, which is kept;
  // the second has a letter where an index belongs. Just the first is reported, and the editable
  // field behind both is still read.
  std::istringstream broken("<list> <selection_mode> 0 </wrong> <msi> x </msi> <editable> 1 </editable> </list>");
  l->read(broken);
  EXPECT_EQ(l->get_selection_mode(), 0);
  EXPECT_TRUE(l->is_editable()) << "reading goes on after a broken field";
  EXPECT_EQ(log.count(WARNING, "toolkit item record <list> \"list\": the saved record has \"</wrong>\" where "
                               "</selection_mode> belongs"),
            1);
  EXPECT_EQ(log.count(WARNING), 1) << "one warning for the record";
}

TEST_F(list_records, a_list_item_keeps_its_custom_id_and_its_level_stays_unsaved) {
  list* l = make_list({0, 1});
  std::ostringstream out;
  l->get_list_item(1)->write(out);
  EXPECT_NE(out.str().find("<custom_id>\n101\n</custom_id>\n</list_item>\n"), std::string::npos) << out.str();
  // Starts with another label and id, so that 101 and "r1" can only have come from the record.
  list_item copy("x", 5);
  std::istringstream in(out.str());
  copy.read(in);
  EXPECT_EQ(copy.get_custom_id(), 101);
  EXPECT_EQ(copy.get_label(), "r1");
  EXPECT_EQ(copy.get_level(), 0);
  EXPECT_TRUE(copy.is_collapsed());
}

TEST_F(list_records, a_combo_reads_back_entries_with_blanks_and_its_indices) {
  combo c("Mode", 5);
  c.add_item(combo_item("first entry", 10));
  // An empty name is the hard case for a reader that splits at blanks; the name stands on a line
  // of its own, so an empty line reads back as an empty name.
  c.add_item(combo_item("", 20));
  c.add_item(combo_item("third", 30));
  c.set_selected_index(2);
  std::ostringstream out;
  c.write(out);
  EXPECT_NE(out.str().find("<ci> <name>\nfirst entry\n</name>\n<id> 10 </id> </ci> "), std::string::npos)
      << out.str();

  combo copy("Other", 6);
  // This entry must be gone after the read: the count of 3 shows that the record's entries replace
  // the old ones and are not appended.
  copy.add_item(combo_item("stale", 1));
  std::istringstream in(out.str());
  copy.read(in);
  ASSERT_EQ(copy.get_item_count(), 3);
  EXPECT_EQ(copy.get_item(0)->name, "first entry");
  EXPECT_EQ(copy.get_item(1)->name, "");
  EXPECT_EQ(copy.get_item(2)->id, 30);
  EXPECT_EQ(copy.get_selected_index(), 2);
  EXPECT_EQ(copy.get_highlighted_index(), 2);
  EXPECT_EQ(copy.get_label(), "third") << "the label comes from the base record";
}

TEST_F(list_records, a_broken_combo_entry_is_skipped_with_a_report) {
  combo c("Mode", 5);
  oxel::test::log_capture log;
  // The first entry has an unknown tag where its name belongs. The reader has to skip to the end
  // of that entry and pick up again at the next one, still ending in front of the marker.
  std::istringstream in(
      "<combo> <ci> <nom>\nx\n</nom> </ci> <ci> <name>\nkept\n</name>\n<id> 4 </id> </ci> </combo> <after>");
  c.read(in);
  ASSERT_EQ(c.get_item_count(), 1);
  EXPECT_EQ(c.get_item(0)->name, "kept");
  EXPECT_EQ(log.count(WARNING, "toolkit item record <combo>: the saved record has \"<nom>\" where <name> belongs"), 1);
  EXPECT_EQ(log.count(WARNING), 1) << "one warning for the record";
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<after>");
}

}  // namespace
}  // namespace oxel::oglui
