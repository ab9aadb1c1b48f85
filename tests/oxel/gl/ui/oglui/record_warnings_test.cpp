// A damaged toolkit record, whatever level the fault is met at: one warning
// names the record it was met in, and what follows it still reads.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/timing/time.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using record_warnings = oglui_fixture;

// Each row holds a damaged text, the one warning it must cause and a summary of the values that
// must still be loaded. A wrong closing tag costs nothing but the warning: in the first row
// `</di>` stands where `</id>` belongs, yet the id 4 is kept and the `<en>` field after it is read
// too, giving "4 disabled".
TEST_F(record_warnings, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  struct row {
    const char* what;
    std::string text;
    // Without the ending "; reading goes on", which the check below adds for every row. Its
    // wording also tells the loop whether the text is cut short.
    std::string warning;
    // Reads the text and answers what was read.
    std::function<std::string(std::istream&)> read;
    // What `read` must return: the fields before, at and after the fault, joined by blanks.
    std::string loaded;
  };
  // The readers below start their objects with id 1 or an empty label, so a value from the text
  // can't be mistaken for one that was there before.
  const auto item_record = [](std::istream& in) {
    probe_item it("", 1);
    it.read(in);
    return std::to_string(it.get_id()) + " " + (it.is_enabled() ? "enabled" : "disabled");
  };
  const auto label_record = [](std::istream& in) {
    label l("", 1);
    l.read(in);
    return l.get_label() + " " + std::to_string(l.get_text_mode());
  };
  // Lists the margin and then the children's labels, which shows both that the container's own
  // field was read and that no child was lost after a damaged one.
  const auto container_record = [](std::istream& in) {
    probe_container c("", 1);
    c.read(in);
    std::string loaded = std::to_string(c.get_margin());
    for (int i = 0; i < c.get_item_count(); ++i) loaded += " " + c.get_item_at_index(i)->get_label();
    return loaded;
  };
  const auto widget_record = [](std::istream& in) {
    widget w("", 1, true, true, false);
    w.read(in);
    return w.get_label() + " " + std::to_string(w.get_id());
  };
  // The sub-event's type is added only if there is one, so "3 2 undo 9" proves that the outer
  // type, which follows the damaged sub-event in the text, was read as well.
  const auto event_record = [](std::istream& in) {
    event e;
    event::read(in, e);
    std::string loaded = std::to_string(e.id) + " " + std::to_string(e.type);
    if (e.undo_event) loaded += " undo " + std::to_string(e.undo_event->type);
    return loaded;
  };
  // The cast to int keeps the text a plain "7" whatever numeric type `get_usec` returns; a
  // floating value would print as "7.000000".
  const auto time_value = [](std::istream& in) {
    timing::time value;
    timing::time::read(in, value);
    return std::to_string(static_cast<int>(value.get_usec()));
  };
  // The fault sits in the first of the two times, so a correct second one shows that reading found
  // its place again.
  const auto time_bar = [](std::istream& in) {
    time_bar_widget bar(1);
    bar.read(in);
    return std::to_string(static_cast<int>(bar.get_current_time().get_usec())) + " " +
           std::to_string(static_cast<int>(bar.get_reference_time().get_usec()));
  };
  // The label comes before the faulty id because the warning quotes the name read so far: with the
  // name already known it can say `<label> "Name"`. The same text serves alone and as a child in a
  // container.
  const std::string broken_label =
      "<label> <label_item> <item> <la>\nName\n</la>\n<id> 4 </di> </item> </label_item> <text_mode> 2 </text_mode> "
      "</label>\n";
  // The warning names the record as a whole, not the base part the fault lies in: a fault in the
  // `<item>` of a label is reported for `<label>`, and inside a container still for the label, not
  // the container. Events and time values nested in another record are named after their outer
  // one.
  const row rows[] = {
      {"an item read alone", "<item> <id> 4 </di> <en> 0 </en> </item>\n",
       "toolkit item record <item>: the saved record has \"</di>\" where </id> belongs", item_record, "4 disabled"},
      {"the base item of a label", broken_label,
       "toolkit item record <label> \"Name\": the saved record has \"</di>\" where </id> belongs", label_record,
       "Name 2"},
      {"a label within a container",
       "<container> <ii> " + broken_label + " </ii> <eo> 6 </eo> <ii> <label> <label_item> <item> <la>\nNext\n</la>\n"
           "</item> </label_item> </label> </ii> </container>\n",
       "toolkit item record <label> \"Name\": the saved record has \"</di>\" where </id> belongs", container_record,
       "6 Name Next"},
      {"a container's own field",
       "<container> <eo> 6 </io> <ii> <label> <label_item> <item> <la>\nName\n</la>\n</item> </label_item> </label> "
       "</ii> </container>\n",
       "toolkit item record <container>: the saved record has \"</io>\" where </eo> belongs", container_record,
       "6 Name"},
      {"a widget whose text ends inside its base item",
       "<widget> <container_widget> <container> <ci> <item> <id> 8 </id> <la>\nPanel\n</la>\n<st> 1",
       "toolkit item record <widget> \"Panel\": the saved record ends before </st>", widget_record, "Panel 8"},
      {"a toolkit event's field",
       "<oglui_event> <oglui_id> 3 </oglui_idd> <oglui_type> 2 </oglui_type> </oglui_event>\n",
       "toolkit event <oglui_event> (id 3): the saved record has \"</oglui_idd>\" where </oglui_id> belongs",
       event_record, "3 2"},
      {"a sub-event of an event",
       "<oglui_event> <oglui_id> 3 </oglui_id> <oglui_undo_event> <oglui_event> <oglui_id> 4 </oglui_id> "
       "<oglui_type> 9 </oglui_typ> </oglui_event> </oglui_undo_event> <oglui_type> 2 </oglui_type> </oglui_event>\n",
       "toolkit event <oglui_event> (id 3), its sub-event <oglui_event> (id 4): the saved record has \"</oglui_typ>\" "
       "where </oglui_type> belongs",
       event_record, "3 2 undo 9"},
      {"the key modifiers of an event whose text ends inside them",
       "<oglui_event> <oglui_id> 3 </oglui_id> <oglui_type> 2 </oglui_type> <key_modifiers_state> <kms> </cd> 1",
       "toolkit event <oglui_event> (id 3), key modifiers <kms>: the saved record ends before </kms>", event_record,
       "3 2"},
      {"a time value read alone", "<time> <usec> 7 </usex> </time>\n",
       "time value <time>: the saved record has \"</usex>\" where </usec> belongs", time_value, "7"},
      {"a time value whose text ends inside it", "<time> <usec> 7",
       "time value <time>: the saved record ends before </usec>", time_value, "7"},
      {"the time of a time bar",
       "<time_bar_widget> <current_time> <time> <usec> 5 </usecs> </time> </current_time> "
       "<reference_time> <time> <usec> 9 </usec> </time> </reference_time> </time_bar_widget>\n",
       "toolkit item record <time_bar_widget>, time value <time>: the saved record has \"</usecs>\" where </usec> "
       "belongs",
       time_bar, "5 9"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Made anew for each row, so the counts below start from zero.
    const oxel::test::log_capture log;
    // A text cut short ends inside the record; any other goes on after it.
    const bool cut_short = r.warning.find("ends before") != std::string::npos;
    // The marker shows where the reader stopped. Had it stopped early, a left-over closing tag
    // would come next; had it read too far, the marker would be gone or damaged.
    std::istringstream in(cut_short ? r.text : r.text + "<after>");
    EXPECT_EQ(r.read(in), r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Together with the count above this rules out a second warning of any wording, such as one
    // from each enclosing record as the fault passes through it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    // Nothing follows a text that ends inside its record, so there is no marker to look for.
    if (cut_short) continue;
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<after>") << "the reader stops after its record";
  }
}

}  // namespace
}  // namespace oxel::oglui
