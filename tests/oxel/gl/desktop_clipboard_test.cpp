/*
 * Checks that clipboard::write puts a record's text on the real desktop clipboard and that read
 * takes it back. The record's id and type name tell whether read kept the written record or built
 * a new one from the text. Running these tests overwrites what the desktop clipboard held.
 */
#include <gtest/gtest.h>

#include "oxel/clipboard.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel {
namespace {

// The clipboard over the real desktop clipboard of the display.
using desktop_clipboard_test = gl::test::display_test;

TEST_F(desktop_clipboard_test, copied_text_reaches_the_desktop_and_pastes_back_as_a_new_record) {
  clipboard board;
  // The escaped bytes are UTF-8 for two accented letters, so a conversion that handles ASCII alone
  // would fail here.
  const clipboard_data copied = make_text_record("Cue 12 \xc3\xa9t\xc3\xa9");
  board.write(copied);
  EXPECT_EQ(platform::window::get_clipboard_text(), "Cue 12 \xc3\xa9t\xc3\xa9");
  board.read();
  EXPECT_NE(board.get_data().get_id(), copied.get_id());
  EXPECT_EQ(board.get_data().get_text(), "Cue 12 \xc3\xa9t\xc3\xa9");
}

TEST_F(desktop_clipboard_test, a_record_of_the_program_puts_its_text_on_the_desktop_and_survives_a_paste) {
  // Known other text comes first, so the comparison after write cannot pass on a leftover.
  ASSERT_TRUE(platform::window::set_clipboard_text("earlier text"));
  clipboard board;
  clipboard_data copied("timeline containers");
  copied.set_content(xml_stream::create("containers"));
  board.write(copied);
  EXPECT_EQ(platform::window::get_clipboard_text(), copied.get_content()->to_string());
  board.read();
  EXPECT_EQ(board.get_data().get_id(), copied.get_id());
  EXPECT_EQ(board.get_data().get_type_name(), "timeline containers");
}

TEST_F(desktop_clipboard_test, text_put_on_the_desktop_replaces_the_record_on_paste) {
  clipboard board;
  clipboard_data copied("keyframes copy");
  board.write(copied);
  // The desktop text no longer matches what write put there, so read has to drop the record.
  ASSERT_TRUE(platform::window::set_clipboard_text("pasted from elsewhere"));
  board.read();
  EXPECT_EQ(board.get_data().get_type_name(), "text_type");
  EXPECT_EQ(board.get_data().get_text(), "pasted from elsewhere");
}

}  // namespace
}  // namespace oxel
