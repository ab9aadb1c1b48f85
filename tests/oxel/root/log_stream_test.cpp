/*
 * Drives the global log streams and the assertion reporter, and reads back through a log_capture
 * which entries come out with which channel, text and level. Text gathers in a pending line that
 * becomes an entry when log_end or log_endl is streamed, or when another line is begun. Failed
 * assertions end up as ERROR entries in the same capture. Tests that fail an assertion on purpose
 * hold an expect_assertions scope, since the test main turns an undeclared one into a test
 * failure. That check needs a test that really fails, so it runs in a child process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

TEST(log_stream, text_without_begun_line_goes_to_global_channel) {
  test::log_capture capture;
  log_info.append_text("plain") << log_end;
  const auto messages = capture.messages();
  // An ASSERT, because indexing messages[0] below would read past the end of an empty vector.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].channel, "global");
  EXPECT_EQ(messages[0].text, "plain");
  EXPECT_EQ(messages[0].level, INFO);
}

TEST(log_stream, beginning_a_line_flushes_the_pending_one) {
  test::log_capture capture;
  // No log_end follows, so this line is still pending when the next begin_message arrives. That
  // call must emit "x" as an entry of its own before it starts "y".
  log_warning.begin_message("a") << "x";
  log_warning.begin_message("b") << "y" << log_endl;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].channel, "global.a");
  EXPECT_EQ(messages[0].text, "x");
  EXPECT_EQ(messages[1].channel, "global.b");
  EXPECT_EQ(messages[1].text, "y");
  EXPECT_EQ(messages[1].level, WARNING);
}

TEST(log_stream, values_use_default_stream_formatting) {
  test::log_capture capture;
  // Nothing is streamed between the 1 and the 'c', so they come out joined as "1c". The default
  // precision of six significant digits cuts 3.14159265 to 3.14159.
  log_info.begin_message("fmt") << -7 << " " << 42u << " " << std::uint64_t{1} << 'c' << " "
                                << 3.14159265 << " " << 1e-7 << " " << std::string("s") << log_end;
  ASSERT_EQ(capture.texts(INFO).size(), 1u);
  EXPECT_EQ(capture.texts(INFO)[0], "-7 42 1c 3.14159 1e-07 s");
}

TEST(log_stream, interleaved_threads_keep_their_own_lines) {
  test::log_capture capture;
  auto writer = [](const char* channel, const char* piece) {
    for (int i = 0; i < 50; ++i) {
      // Each line takes seven separate calls, and the other thread can run between two of them.
      // Pending text therefore has to be kept per thread: with one shared line, a begin_message
      // here would flush the other writer's half-built text.
      log_info.begin_message(channel);
      for (int k = 0; k < 5; ++k) log_info << piece;
      log_info << log_end;
    }
  };
  std::thread first(writer, "t1", "a");
  std::thread second(writer, "t2", "b");
  first.join();
  second.join();
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 100u);
  for (const auto& m : messages) {
    if (m.channel == "global.t1") EXPECT_EQ(m.text, "aaaaa");
    else EXPECT_EQ(m.text, "bbbbb");
  }
}

TEST(log_stream, debug_lines_are_never_recorded) {
  test::log_capture capture;
  log_debug.begin_message("dbg") << "hidden" << log_end;
  EXPECT_TRUE(capture.messages().empty());
}

TEST(assertion, true_condition_writes_nothing) {
  test::log_capture capture;
  EXPECT_TRUE(report_assertion(true, "x != 0", "\"f.cpp\"", 12, nullptr));
  EXPECT_TRUE(capture.messages().empty());
}

TEST(assertion, false_condition_writes_one_error_entry) {
  test::expect_assertions expected_assertions;
  struct case_t {
    const char* message;
    const char* expected;
  };
  // A null message leaves the Msg line out, while an empty one still writes "Msg: " with nothing
  // behind it.
  const case_t cases[] = {
      {nullptr, "OXEL_ASSERT\nFile: \"f.cpp\"\nLine: 12\nAssertion: x != 0\n"},
      {"", "OXEL_ASSERT\nFile: \"f.cpp\"\nLine: 12\nAssertion: x != 0\nMsg: \n"},
      {"why", "OXEL_ASSERT\nFile: \"f.cpp\"\nLine: 12\nAssertion: x != 0\nMsg: why\n"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the expected count at one; a capture shared by the loop
    // would hold two entries at the second case.
    test::log_capture capture;
    EXPECT_FALSE(report_assertion(false, "x != 0", "\"f.cpp\"", 12, c.message));
    const auto errors = capture.texts(ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.expected);
    EXPECT_EQ(capture.messages()[0].channel, "global");
  }
}

TEST(assertion, macro_reports_expression_file_and_message) {
  test::expect_assertions expected_assertions;
  test::log_capture capture;
  const int value = 0;
  EXPECT_FALSE(OXEL_ASSERT(value != 0, "must not be zero"));
  EXPECT_TRUE(OXEL_ASSERT(value == 0));
  const auto errors = capture.texts(ERROR);
  ASSERT_EQ(errors.size(), 1u);
  // The file is quoted; its folder part depends on how the compiler was invoked.
  EXPECT_NE(errors[0].find("tests/oxel/root/log_stream_test.cpp\"\nLine: "), std::string::npos);
  // Position 0 means that the entry starts with this text and does not merely contain it.
  EXPECT_EQ(errors[0].find("OXEL_ASSERT\nFile: \""), 0u);
  EXPECT_NE(errors[0].find("Assertion: value != 0\nMsg: must not be zero\n"), std::string::npos);
}

TEST(assertion, entry_takes_channel_of_line_already_begun) {
  test::expect_assertions expected_assertions;
  test::log_capture capture;
  // The line is begun but gets neither text nor log_end. The assertion fills this open line, so
  // one entry results, not an empty one followed by the assertion's.
  log_error.begin_message("gl.texture");
  OXEL_ASSERT(false);
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].channel, "global.gl.texture");
}

TEST(assertion, count_grows_by_the_failed_reports_only) {
  test::expect_assertions expected_assertions;
  // Earlier tests in the same process may have raised the counter already, so the test compares a
  // difference.
  const std::uint64_t before = reported_assertion_count();
  OXEL_ASSERT(true);
  OXEL_ASSERT(false);
  OXEL_ASSERT(1 == 2, "twice");
  EXPECT_EQ(reported_assertion_count() - before, 2u);
}

// The test main fails a test on an assertion no scope declared; nested scopes
// declare each assertion once.
TEST(assertion, nested_expectation_scopes_count_each_assertion_once) {
  const std::uint64_t declared = test::detail::expected_assertions().expected;
  {
    test::expect_assertions outer;
    {
      test::expect_assertions inner;
      OXEL_ASSERT(false);
    }
    OXEL_ASSERT(false);
  }
  OXEL_ASSERT(true);
  // The inner scope sees one failure and the outer one sees two. Adding both up would give 3, so
  // the outer scope must not declare the inner failure again.
  EXPECT_EQ(test::detail::expected_assertions().expected - declared, 2u);
}

}  // namespace
}  // namespace oxel

namespace oxel {
namespace {

// Run only by the next test, in a child process of this test program.
TEST(assertion, DISABLED_unexpected_assertion_fails_the_test) { OXEL_ASSERT(false, "unannounced"); }
TEST(assertion, DISABLED_expected_assertion_passes) {
  test::expect_assertions expected_assertions;
  OXEL_ASSERT(false, "announced");
}

// Each case needs its own process, because a failure raised by the test main here would fail this
// test as well. The child's output is streamed behind the checks so that a mismatch can be
// understood.
TEST(assertion, test_main_fails_a_test_on_an_unexpected_assertion_only) {
  const auto run = [](const std::string& test_name) {
    return test::run_disabled_test("assertion.DISABLED_" + test_name);
  };
  const test::process_result failing = run("unexpected_assertion_fails_the_test");
  EXPECT_EQ(failing.exit_code, 1) << failing.output << failing.errors;
  EXPECT_NE(failing.output.find("1 unexpected OXEL_ASSERT entry during this test"), std::string::npos)
      << failing.output;
  EXPECT_NE(failing.output.find("Msg: unannounced"), std::string::npos) << failing.output;
  const test::process_result passing = run("expected_assertion_passes");
  EXPECT_EQ(passing.exit_code, 0) << passing.output << passing.errors;
}

}  // namespace
}  // namespace oxel
