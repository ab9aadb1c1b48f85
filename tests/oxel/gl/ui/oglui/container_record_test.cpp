// The <container> record: whole trees written and rebuilt, children made by
// their class tag, and broken records read as far as they can be.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/container_record_internal.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/item_factory.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/log_level.h"
#include "oxel/xml_utils.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::ui;

// A leaf with a record of its own, "<probe_leaf>", made by the test factory:
// the children a container record holds besides containers.
class record_leaf : public item {
 public:
  // The factory creates leaves with the default id, so a rebuilt leaf gets its real id, label and
  // string id only from its record.
  explicit record_leaf(int id = invalid_id) : item("", id) {}
  int get_type() const override { return type_label; }
  // The base item's record is nested in <leaf_item> and the class's own field follows it, so the
  // reader can hand the inner part to item::read() and parse the rest itself.
  void write(std::ostream& out) const override {
    out << "<probe_leaf>\n<leaf_item> ";
    item::write(out);
    out << " </leaf_item> <level> " << level << " </level>\n</probe_leaf>\n";
  }
  // Returns without reading any field when the record does not open with <probe_leaf>. The
  // "<liar>" case depends on this: the factory makes a leaf for that tag, and the leaf then
  // refuses the record.
  void read(std::istream& in) override {
    if (!xml_utils::read_open_tag(in, "probe_leaf")) return;
    std::string token;
    // Reads word by word up to the closing tag. The stream test comes first, so a record cut short
    // ends the loop instead of repeating the last token; words that match no known tag are passed
    // over.
    while (in >> token && token != "</probe_leaf>") {
      if (token == "<leaf_item>") {
        // item::read() takes only the inner item record, so the </leaf_item> after it must be
        // consumed here.
        item::read(in);
        in >> token;
      } else if (token == "<level>") {
        in >> level >> token;
      }
    }
  }
  // Known to this class alone, so its value survives a round trip only if the leaf's own write()
  // and read() both ran, not just those of the base item.
  int level = 0;
};

// Makes a leaf for "<probe_leaf>" and an item whose reader refuses its
// record for "<liar>"; records every tag it is asked for.
class test_factory : public item_factory {
 public:
  // The tag arrives with its angle brackets. Each call returns a new item that the caller takes
  // over, and nullptr says that the class is unknown here too, which makes the reader skip the
  // child.
  item* create(std::string tag) override {
    asked.push_back(tag);
    if (tag == "<probe_leaf>" || tag == "<liar>") return new record_leaf();
    return nullptr;
  }
  // Kept in call order and with repeats, so a test can check both which tags reached the factory
  // and how often.
  std::vector<std::string> asked;
};

class container_record : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    // This is a reference to the interface's own pointer, so assigning to it installs the new
    // factory. The factory already there is deleted first, because overwriting the pointer would
    // lose it. The fixture's member points to the same object and must not delete it.
    item_factory*& slot = detail::interface_state::factory(ui());
    delete slot;
    slot = factory = new test_factory();
  }
  static std::string written(const item& it) {
    std::ostringstream out;
    it.write(out);
    return out.str();
  }
  test_factory* factory = nullptr;
};

// One line per node, indented by depth: kind, type, id, label, position and size.
void describe(const item& it, int depth, std::string& text) {
  // Only these properties are compared through this text. Margin, string id and a leaf's level are
  // not in it, so tests that care about them check them separately or compare the written records.
  std::ostringstream line;
  line << std::string(depth * 2, ' ') << it.get_kind() << ' ' << it.get_type() << ' ' << it.get_id()
       << " '" << it.get_label() << "' " << it.get_position().x() << ',' << it.get_position().y() << ' '
       << it.get_width() << 'x' << it.get_height() << '\n';
  text += line.str();
  // as_container() gives null for a leaf, which ends the recursion there. Children are listed in
  // item order, so two trees with the same items in another order give different texts.
  if (const container* c = as_container(&it))
    for (const item* child : c->get_items()) describe(*child, depth + 1, text);
}

// Returns the whole tree as one string, so that a failed EXPECT_EQ prints both trees in readable
// form.
std::string describe(const item& it) {
  std::string text;
  describe(it, 0, text);
  return text;
}

// The caller owns the leaf until it is added to a container. The string id is derived from the id:
// leaf("Gain", 10, 7) gets "leaf 10", which the round-trip test looks for afterwards.
record_leaf* leaf(const std::string& label, int id, int level) {
  auto* it = new record_leaf(id);
  it->set_label(label);
  it->set_string_id("leaf " + std::to_string(id));
  it->level = level;
  return it;
}

TEST_F(container_record, a_written_tree_rebuilds_the_same_tree) {
  probe_container root("Mixer", 1);
  root.set_margin(5);
  root.set_spacing(3);
  root.set_layout_mode(1);
  root.add_item(leaf("Gain", 10, 7));
  auto* group = new widget("Group", 20, true, false, true);
  group->set_layout_mode(2);
  group->add_item(leaf("Pan", 21, 1));
  // A container inside a container inside the root, so the reader has to return correctly from two
  // nested records before it meets "Solo".
  auto* inner = new widget("Inner", 30, true, false, true);
  inner->add_item(leaf("Mute", 31, 2));
  group->add_item(inner);
  root.add_item(group);
  root.add_item(leaf("Solo", 40, 3));
  auto* view = new widget_gl("View", 50, true, true, false);
  view->add_item(leaf("Overlay", 51, 4));
  root.add_item(view);
  const std::string first = written(root);

  // Starts with an empty label and no valid id, so a root property the reader missed cannot match
  // by chance.
  probe_container rebuilt("", invalid_id);
  std::istringstream in(first);
  rebuilt.read(in);

  EXPECT_EQ(describe(rebuilt), describe(root));
  // Writing the rebuilt tree again also covers the fields that describe() leaves out: anything
  // lost or changed in reading shows up as a difference between the two texts.
  EXPECT_EQ(written(rebuilt), first);
  EXPECT_EQ(rebuilt.get_margin(), 5);
  EXPECT_EQ(rebuilt.get_spacing(), 3);
  // The cast succeeds only if the child was made by the test factory as a real record_leaf, not as
  // some other item with the same label and type.
  const auto* rebuilt_leaf = dynamic_cast<record_leaf*>(rebuilt.get_item_at_index(0));
  ASSERT_NE(rebuilt_leaf, nullptr);
  EXPECT_EQ(rebuilt_leaf->level, 7);
  EXPECT_EQ(rebuilt_leaf->get_string_id(), "leaf 10");
  EXPECT_EQ(rebuilt_leaf->get_parent(), &rebuilt);
  // The reader reached the end of the record, not only its first children.
  std::string rest;
  EXPECT_FALSE(in >> rest) << "left over: " << rest;
}

TEST_F(container_record, a_tree_of_the_toolkits_own_classes_rebuilds_itself) {
  probe_container root("Panel", 1);
  root.add_item(new button("Play", 2));
  root.add_item(new label("Speed", 3));
  root.add_item(new toggle("Loop", 4, true));
  root.add_item(new line("", 5));
  root.add_item(new icon("Logo", 6));
  root.add_item(new slider("Gain", 7, 0.25, 0.0, 1.0));
  root.add_item(new list("Cues", 8, true, false, true));
  root.add_item(new color_picker("Tint", 9));
  const std::string first = written(root);

  probe_container rebuilt("", invalid_id);
  std::istringstream in(first);
  rebuilt.read(in);

  EXPECT_EQ(describe(rebuilt), describe(root));
  // Scroll bars of children are placed by layouts, which reading does not run, so
  // only the tree is compared here.
  EXPECT_TRUE(factory->asked.empty()) << "every class is the toolkit's own";
  // Index 6 is the list, the seventh child added. The cast checks its C++ class, where describe()
  // compares only the kind and type it reports.
  EXPECT_NE(dynamic_cast<list*>(rebuilt.get_item_at_index(6)), nullptr);
}

TEST_F(container_record, the_record_holds_every_field_once_in_order) {
  probe_container root("Root", 1);
  root.add_item(leaf("a", 2, 0));
  const std::string text = written(root);
  // With a start position of 0, rfind() can match only at the very beginning, so this is a "starts
  // with" test.
  EXPECT_EQ(text.rfind("<container>\n<ci> <item>\n", 0), 0u) << text;
  // "</container>" is 12 characters and the line break is the 13th.
  EXPECT_EQ(text.substr(text.size() - 13), "</container>\n");
  const std::vector<std::string> order{"<ci> ", "</item>\n</ci> ", "<cs> ", "<mns> ", "<mxs> ", "<bs> ",
                                       "<av> ", "<eo> ", "<io> ", "<vi> ", "<bv> ", "<fi> ",
                                       "<clo> ", "<mz> ", "<mza> ", "<ia> ", "<edi> ", "<ms> ",
                                       "<ar> ", "<re> ", "<is> ", "<uhsb> ", "<uvsb> ", "<hsb> ",
                                       " </hsb> ", "<vsb> ", " </vsb> ", "<fdb> ", "<ve> ", "<ii> <probe_leaf>",
                                       "</probe_leaf>\n </ii>\n"};
  std::size_t at = 0;
  // Each search starts behind the previous match, so a tag written too early is not found and
  // fails. The test stops at the first miss, since adding to npos would wrap round to a
  // meaningless position.
  for (const std::string& part : order) {
    const std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " missing or out of order in\n" << text;
    at = found + part.size();
  }
  EXPECT_NE(text.find("<eo> 2 </eo> <io> 2 </io> "), std::string::npos) << "scalars as in the item record";
}

// Reading adds to the existing items and does not clear them: the old child keeps index 0 and the
// new one follows. A caller that wants an exact copy has to read into an empty container.
TEST_F(container_record, children_are_appended_to_those_the_container_has) {
  probe_container source("s", 1);
  source.add_item(leaf("new", 5, 0));
  const std::string text = written(source);
  probe_container target("t", 2);
  target.add_item(leaf("old", 4, 0));
  std::istringstream in(text);
  target.read(in);
  ASSERT_EQ(target.get_item_count(), 2);
  EXPECT_EQ(target.get_item_at_index(0)->get_label(), "old");
  EXPECT_EQ(target.get_item_at_index(1)->get_label(), "new");
}

TEST_F(container_record, the_factory_is_asked_only_for_tags_the_toolkit_does_not_know) {
  probe_container target("t", 1);
  std::istringstream in(
      "<container>\n<ii> <container>\n</container>\n </ii>\n<ii> <probe_leaf>\n</probe_leaf>\n </ii>\n"
      "</container>\n");
  target.read(in);
  EXPECT_EQ(factory->asked, std::vector<std::string>{"<probe_leaf>"});
  ASSERT_EQ(target.get_item_count(), 2);
  EXPECT_EQ(target.get_item_at_index(0)->get_type(), type_widget) << "a nested container becomes a widget";
  // The nested record has no <ci> element, so nothing gives the new widget an id.
  EXPECT_EQ(target.get_item_at_index(0)->get_id(), invalid_id);
}

TEST_F(container_record, vi_hides_without_fading_or_a_parent_layout) {
  probe_container parent("p", 1);
  auto* child = new probe_container("c", 2);
  parent.add_item(child);
  child->set_fade_alpha(0.5f);
  // Counted after the child was added and faded, so that only layouts caused by read() can change
  // the number.
  const int layouts = parent.layouts;
  std::istringstream in("<container>\n<vi> 0 </vi> </container>\n");
  child->read(in);
  EXPECT_FALSE(child->is_visible());
  EXPECT_FLOAT_EQ(child->get_fade_alpha(), 0.5f);
  EXPECT_EQ(parent.layouts, layouts);
}

TEST_F(container_record, a_record_of_another_class_leaves_the_stream_untouched) {
  probe_container target("t", 1);
  std::istringstream in("<label_item>\n<ci> <item>\n</item>\n </ci> </label_item>\n");
  target.read(in);
  // tellg() returns -1 on a failed stream, so 0 shows both that nothing stays consumed and that
  // the stream can still be read by another class.
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_EQ(target.get_label(), "t");
}

// Records that are broken one way each: what is read, what is skipped and what is reported.
struct broken_case {
  const char* name;
  // Everything after the opening "<container>" line, which the test puts in front.
  const char* record;
  int margin;
  int spacing;
  int layout_mode;
  int children;
  // Substring of the ERROR entries and their number, then WARNING entries.
  const char* error;
  // Checked only when the error text is not empty. A text with the number 0 demands that no such
  // entry was logged.
  int errors;
  const char* warning = "";
  int warnings = 0;
  // The record's one closing-tag warning, when another warning is counted too.
  const char* closing = "";
};

class broken_records : public container_record, public ::testing::WithParamInterface<broken_case> {};

TEST_P(broken_records, keep_defaults_and_read_on) {
  const broken_case& c = GetParam();
  // None of the records holds a <ci> element, so the label stays "t" and the expected messages can
  // name it.
  probe_container target("t", 1);
  oxel::test::log_capture log;
  std::istringstream in(std::string("<container>\n") + c.record);
  target.read(in);
  EXPECT_EQ(target.get_margin(), c.margin);
  EXPECT_EQ(target.get_spacing(), c.spacing);
  EXPECT_EQ(target.get_item_count(), c.children);
  // The layout mode is checked through the writer, by looking for its <ve> element in the record
  // of the container just read.
  std::ostringstream mode;
  target.write(mode);
  EXPECT_NE(mode.str().find("<ve> " + std::to_string(c.layout_mode) + " </ve>"), std::string::npos);
  if (*c.error) {
    EXPECT_EQ(log.count(ERROR, c.error), c.errors);
  }
  if (*c.warning) {
    EXPECT_EQ(log.count(WARNING, c.warning), c.warnings);
  }
  if (*c.closing) {
    EXPECT_EQ(log.count(WARNING, c.closing), 1);
  }
  EXPECT_LE(log.count(WARNING, ": the saved record "), 1) << "one closing-tag warning for the record";
  EXPECT_EQ(log.count(ERROR, "closing tag"), 0);
}

const char* const leaf_child = "<ii> <probe_leaf>\n</probe_leaf>\n </ii>\n";

// Most records end with <io> 9 </io> behind the fault: a spacing of 9 instead of the default 2
// proves that reading went on. In the last case <io> stands where </ii> belongs and is used up as
// the closing tag, so the spacing stays 2 although the child is kept. The <eo> 8 </eo> inside
// skipped children must not reach the container, whose margin stays 2.
INSTANTIATE_TEST_SUITE_P(
    cases, broken_records,
    ::testing::Values(
        broken_case{"missing_fields_keep_defaults", "<io> 9 </io> </container>\n", 2, 9, 0, 0, "", 0},
        broken_case{"unknown_tags_are_skipped", "<zz> 4 </zz> stray <io> 9 </io> </container>\n", 2, 9, 0, 0,
                    "", 0},
        broken_case{"unreadable_value_keeps_the_value", "<eo> 7 </eo> <eo> abc </eo> <io> 9 </io> </container>\n",
                    7, 9, 0, 0, "cannot be read", 1},
        broken_case{"unreadable_layout_mode_becomes_0", "<ve> 2 </ve> <ve> x </ve> <io> 9 </io> </container>\n",
                    2, 9, 0, 0, "cannot be read", 1},
        broken_case{"margin_and_spacing_beyond_their_bounds_keep_their_values",
                    "<eo> 7 </eo> <eo> 2000000000 </eo> <io> 9 </io> <io> -1 </io> </container>\n", 7, 9, 0, 0,
                    "is outside 0 .. 4096", 2},
        broken_case{"sizes_beyond_the_layout_limit_keep_their_values",
                    "<mns> 10 2000000000 </mns> <mxs> -1048577 5 </mxs> <io> 9 </io> </container>\n", 2, 9, 0, 0,
                    "the previous value is kept", 2},
        broken_case{"wrong_closing_tag_keeps_the_value", "<eo> 5 </io> <io> 9 </io> </container>\n", 5, 9, 0, 0,
                    "", 0,
                    "toolkit item record <container> \"t\": the saved record has \"</io>\" where </eo> belongs", 1},
        broken_case{"missing_value_at_the_end", "<eo>", 2, 2, 0, 0, "", 0,
                    "toolkit item record <container> \"t\": the saved record ends before </eo>", 1},
        broken_case{"truncated_record_keeps_what_was_read", "<eo> 6 </eo> <ii> <probe_leaf>\n</probe_leaf>\n", 6,
                    2, 0, 1, "", 0, "toolkit item record <container> \"t\": the saved record ends before </ii>", 1},
        broken_case{"unknown_child_with_nested_same_tag_is_skipped_whole",
                    "<ii> <mystery> <mystery> <eo> 8 </eo> </mystery> <ii> <eo> 8 </eo> </ii> </mystery> </ii>\n"
                    "<ii> <probe_leaf>\n</probe_leaf>\n </ii>\n<io> 9 </io> </container>\n",
                    2, 9, 0, 1, "", 0, "of no class the toolkit knows", 1},
        broken_case{"unknown_child_without_its_closing_tag_costs_only_itself",
                    "<ii> <mystery> <eo> 8 </eo> </ii>\n<io> 9 </io> </container>\n", 2, 9, 0, 0, "</ii>", 0,
                    "ends without </mystery>", 1},
        broken_case{"empty_child_element", "<ii> </ii>\n<io> 9 </io> </container>\n", 2, 9, 0, 0, "</ii>", 0,
                    "holds no class record", 1},
        broken_case{"child_element_of_plain_words", "<ii> words </ii>\n<io> 9 </io> </container>\n", 2, 9, 0, 0,
                    "", 0, "holds no class record", 1,
                    "toolkit item record <container> \"t\": the saved record has \"words\" where </ii> belongs"},
        broken_case{"child_whose_class_refuses_its_record",
                    "<ii> <liar> <eo> 8 </eo> </liar> </ii>\n<io> 9 </io> </container>\n", 2, 9, 0, 0, "</ii>", 0,
                    "is not read by its class", 1},
        broken_case{"child_element_without_closing_tag",
                    "<ii> <probe_leaf>\n</probe_leaf>\n <io> 9 </io> </container>\n", 2, 2, 0, 1,
                    "", 0,
                    "toolkit item record <container> \"t\": the saved record has \"<io>\" where </ii> belongs", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(container_record, a_child_after_the_nesting_limit_is_skipped_and_reading_goes_on) {
  // Ten levels more than the reader accepts, so the limit is reached inside the record and a
  // closed subtree remains to be skipped.
  const int levels = detail::max_container_record_depth + 10;
  std::string text = "<container>\n";
  for (int i = 0; i < levels; ++i) text += "<ii> <container>\n";
  for (int i = 0; i < levels; ++i) text += "</container>\n </ii>\n";
  text += "<eo> 6 </eo> </container>\n";
  probe_container target("t", 1);
  oxel::test::log_capture log;
  std::istringstream in(text);
  target.read(in);
  int depth = 0;
  // Follows the first child down until a container is empty. Every item in this tree is a
  // container, so as_container() does not give null here.
  for (const container* c = &target; c->get_item_count() > 0; c = as_container(c->get_item_at_index(0))) {
    ASSERT_EQ(c->get_item_count(), 1);
    ++depth;
  }
  EXPECT_EQ(depth, detail::max_container_record_depth);
  // This <eo> stands behind all the nested records. It reaches the target only if the skipped part
  // ended at its own closing tag and each level above then closed properly.
  EXPECT_EQ(target.get_margin(), 6);
  // The first container beyond the limit is skipped with everything in it, so ten levels too many
  // give one warning, not ten.
  EXPECT_EQ(log.count(WARNING, "nested deeper than the toolkit reads"), 1);
  EXPECT_EQ(log.count(ERROR, ""), 0);
}

}  // namespace
}  // namespace oxel::oglui
