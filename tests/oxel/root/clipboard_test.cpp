/*
 * Runs the clipboard against a fake desktop whose state the test owns, so a test can act as
 * another program by assigning the desktop text and can inspect what was sent there. Data goes in
 * through write, which keeps the record and passes its text to the desktop, and comes back through
 * read, which either keeps that record or replaces it with a new text record. Record ids tell the
 * two outcomes apart. The last test uses a default-constructed clipboard instead of the fake.
 */
#include "oxel/clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "oxel/clipboard_internal.h"

namespace oxel {
namespace {

// A desktop clipboard that other programs write to through `text`; it records
// what the process put there.
struct fake_desktop_state {
  // While false, set_text fails without recording anything and get_text returns no text, even if
  // some is stored.
  bool reachable = true;
  std::optional<std::string> text;
  // Successful sets in order, empty strings included.
  std::vector<std::string> sets;
};

class fake_desktop : public detail::desktop_clipboard {
 public:
  // Only a reference is kept, so the state must outlive the clipboard that owns this object.
  explicit fake_desktop(fake_desktop_state& state) : state_(state) {}
  bool set_text(const std::string& text) override {
    if (!state_.reachable) return false;
    state_.sets.push_back(text);
    // An empty string leaves the desktop with no text at all, so setting "" makes a later get_text
    // return nullopt.
    state_.text = text.empty() ? std::nullopt : std::optional<std::string>(text);
    return true;
  }
  std::optional<std::string> get_text() override {
    return state_.reachable ? state_.text : std::nullopt;
  }

 private:
  fake_desktop_state& state_;
};

// A record whose type is not the text type, so its content has to survive a paste as it is and not
// as plain text.
clipboard_data keyframes_record() {
  clipboard_data record("keyframes copy");
  record.set_content(xml_stream::create("keyframes"));
  return record;
}

class clipboard_test : public ::testing::Test {
 protected:
  fake_desktop_state desktop_;
  // Must stay declared after desktop_: members are built in this order and destroyed in reverse,
  // which keeps the fake's reference valid for the board's whole life.
  clipboard board_{std::make_unique<fake_desktop>(desktop_)};
};

struct text_case {
  const char* name;
  const char* type_name;
  const char* tag;  // null: no content
  const char* expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const text_case& c, std::ostream* out) { *out << c.name; }

class clipboard_text : public ::testing::TestWithParam<text_case> {};

TEST_P(clipboard_text, only_a_text_value_of_a_text_record_is_text) {
  const text_case& c = GetParam();
  clipboard_data record(c.type_name);
  if (c.tag != nullptr) record.set_content(xml_stream::make_shared_element(c.tag, "hello world"));
  EXPECT_EQ(record.get_text(), c.expected);
}

// The first row has both the right type and the right tag; the others break one condition each and
// must give an empty string. "Text_Type" shows that the type comparison respects case.
INSTANTIATE_TEST_SUITE_P(
    table, clipboard_text,
    ::testing::Values(text_case{"text_record", "text_type", "text_value", "hello world"},
                      text_case{"other_tag", "text_type", "text", ""},
                      text_case{"other_type", "keyframes copy", "text_value", ""},
                      text_case{"type_differs_in_case", "Text_Type", "text_value", ""},
                      text_case{"no_content", "text_type", nullptr, ""}),
    [](const ::testing::TestParamInfo<text_case>& info) { return std::string(info.param.name); });

TEST(clipboard_data, every_record_made_gets_an_id_of_its_own_and_copies_keep_it) {
  const clipboard_data first = make_text_record("a");
  const clipboard_data second = make_text_record("a");
  const clipboard_data copy = first;
  EXPECT_NE(first.get_id(), second.get_id());
  EXPECT_EQ(copy.get_id(), first.get_id());
  // Compares the pointers: a copied record refers to the same content element.
  EXPECT_EQ(copy.get_content(), first.get_content());
  EXPECT_EQ(first.get_type_name(), "text_type");
  EXPECT_EQ(first.get_content()->get_tag(), "text_value");
  EXPECT_EQ(clipboard_data("graph_modules").get_content(), nullptr);
}

TEST_F(clipboard_test, starts_with_an_empty_record) {
  EXPECT_EQ(board_.get_data().get_type_name(), "");
  EXPECT_EQ(board_.get_data().get_content(), nullptr);
}

TEST_F(clipboard_test, copied_text_goes_to_the_desktop_and_pastes_as_a_new_text_record) {
  const clipboard_data copied = make_text_record("Scene 1\nline two");
  board_.write(copied);
  EXPECT_EQ(desktop_.text, "Scene 1\nline two");
  board_.read();
  EXPECT_EQ(board_.get_data().get_type_name(), "text_type");
  EXPECT_EQ(board_.get_data().get_text(), "Scene 1\nline two");
  // Even the program's own text comes back as a new record with a new id, unlike the keyframes
  // record, which keeps its id after a paste.
  EXPECT_NE(board_.get_data().get_id(), copied.get_id());
}

TEST_F(clipboard_test, a_record_of_the_program_survives_a_paste_and_puts_its_text_on_the_desktop) {
  desktop_.text = "copied earlier elsewhere";
  const clipboard_data copied = keyframes_record();
  board_.write(copied);
  // A record that is not text reaches the desktop as its content's XML.
  EXPECT_EQ(desktop_.sets, std::vector<std::string>{copied.get_content()->to_string()});
  EXPECT_NE(desktop_.text->find("keyframes"), std::string::npos);
  board_.read();
  EXPECT_EQ(board_.get_data().get_id(), copied.get_id());
  EXPECT_EQ(board_.get_data().get_type_name(), "keyframes copy");
  EXPECT_EQ(board_.get_data().get_content(), copied.get_content());  // shared, not copied
}

// The clipboard shares the record's content: the copy's end is not the content's.
TEST_F(clipboard_test, a_record_destroyed_while_the_clipboard_holds_its_content_leaves_the_content) {
  std::string text;
  {
    const clipboard_data copied = keyframes_record();
    text = copied.get_content()->to_string();
    board_.write(copied);
  }
  ASSERT_NE(board_.get_data().get_content(), nullptr);
  EXPECT_EQ(board_.get_data().get_content()->to_string(), text);
  EXPECT_EQ(board_.get_data().get_type_name(), "keyframes copy");
}

TEST_F(clipboard_test, text_copied_in_another_program_replaces_the_record_on_paste) {
  board_.write(keyframes_record());
  // The desktop now differs from what write put there, so read must drop the keyframes record.
  desktop_.text = "from another program";
  board_.read();
  EXPECT_EQ(board_.get_data().get_type_name(), "text_type");
  EXPECT_EQ(board_.get_data().get_text(), "from another program");
}

TEST_F(clipboard_test, text_records_without_text_only_empty_the_desktop) {
  // The type is right but the tag is not, so this record's text is empty and the desktop receives
  // "", just as it does for the empty text record that follows.
  clipboard_data mistagged("text_type");
  mistagged.set_content(xml_stream::make_shared_element("text", "not a text value"));
  board_.write(mistagged);
  board_.write(make_text_record(""));
  EXPECT_EQ(desktop_.sets, (std::vector<std::string>{"", ""}));
  EXPECT_FALSE(desktop_.text.has_value());
  board_.read();
  EXPECT_EQ(board_.get_data().get_text(), "");
  EXPECT_EQ(board_.get_data().get_type_name(), "text_type");
}

TEST_F(clipboard_test, an_unreachable_desktop_keeps_the_copy_inside_the_program) {
  desktop_.reachable = false;
  const clipboard_data copied = make_text_record("kept");
  board_.write(copied);
  board_.read();
  // With a reachable desktop, pasted text gets a new id; the unchanged id shows that read fell
  // back on the stored record.
  EXPECT_EQ(board_.get_data().get_id(), copied.get_id());
  EXPECT_EQ(board_.get_data().get_text(), "kept");
}

// Without running video (as in this test program) the window layer has no clipboard to offer.
TEST(clipboard_without_video, text_stays_inside_the_program) {
  clipboard board;
  const clipboard_data copied = make_text_record("in process");
  board.write(copied);
  board.read();
  EXPECT_EQ(board.get_data().get_id(), copied.get_id());
  EXPECT_EQ(board.get_data().get_text(), "in process");
}

}  // namespace
}  // namespace oxel
