// Saved records with a closing tag out of place, as the stage automation
// block and the fixture elements read them: bad input, never an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/fixture_template.h"
#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// Feeds saved text with a wrong or missing closing tag to the readers of the automation block,
// fixtures and fixture templates. A row pairs the text with a reader, the warning it must log and
// the fields it must still load. The readers are lambdas that create a fresh object, let it read
// the stream and return the chosen fields as text, so one loop can check unrelated types in the
// same way.
struct damaged_record {
  const char* what;
  std::string text;
  // The warning the fault gives, as logged.
  std::string warning;
  // Reads the text and answers what it loaded of the fields after the fault.
  std::function<std::string(std::istream&)> read;
  std::string loaded;
};

// Each reader gives one warning naming the record, and what follows the
// fault is still read.
TEST(damaged_records, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  const auto stage_automation = [](std::istream& in) {
    automation receiver;
    receiver.read(in);
    // The latency comes after the damaged port field, so getting 25 back shows that reading went
    // on past the fault.
    return std::to_string(receiver.get_latency());
  };
  const auto fixture = [](std::istream& in) {
    io::dmx::artnet_fixture f;
    f.read_xml(in);
    // Both fields come after the fault and are joined by a space: 7 and 1 give "7 1".
    return std::to_string(f.fix_id) + " " + std::to_string(f.show_invert);
  };
  const auto kind = [](std::istream& in) {
    // The row's text has no name element, so the name in the warning is the one given here, while
    // the id 4 comes from the text.
    io::dmx::zap_yoke f(-1, "ZAP", 0);
    f.read_xml(in);
    // In that row the tag that wrongly closes pa is the very one that closes ti later. Tilt must
    // still be 20, so the stray tag may not use up the field that follows.
    return std::to_string(f.tilt);
  };
  const auto fixture_template = [](std::istream& in) {
    io::dmx::fixture_template t;
    t.read_xml(in);
    return t.ft_mode;
  };
  // An opening part without its end, completed by each row that uses it. The id and name come
  // before the fault, which lets the warning say which fixture is meant.
  const std::string lamp = "<fixture>\n<id>\n3\n</id>\n<name>\nLamp\n</name>\n";
  // Two kinds of fault: a wrong tag, which the warning quotes beside the expected one, and a
  // record that ends before its own closing tag. For a template inside a fixture, the warning
  // names both.
  const std::vector<damaged_record> rows{
      {"a field of the automation block", "<automation> <mode> 0 </mode> <port> 0 </prt> <latency> 25 </latency> </automation>",
       "stage automation: the saved record has \"</prt>\" where </port> belongs; reading goes on", stage_automation,
       "25"},
      {"an automation block cut short", "<automation> <mode> 0 </mode> <latency> 25 </latency>",
       "stage automation: the saved record ends before </automation>; reading goes on", stage_automation, "25"},
      {"a field of a fixture", lamp + "<f_id>\n7\n</f_i>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3): the saved record has \"</f_i>\" where </f_id> belongs; reading goes on", fixture,
       "7 1"},
      {"the template a fixture holds",
       lamp + "<fixture_template>\n <fixture_template> <id>\n1\n</di>\n </fixture_template>\n</fixture_template>\n"
              "<f_id>\n7\n</f_id>\n<show_invert>\n1\n</show_invert>\n</fixture>\n",
       "fixture \"Lamp\" (id 3), fixture template \"fixture\": the saved record has \"</di>\" where </id> belongs; reading goes on", fixture, "7 1"},
      {"a fixture cut short", lamp + "<f_id>\n7\n</f_id>\n<show_invert>\n1\n</show_invert>\n",
       "fixture \"Lamp\" (id 3): the saved record ends before </fixture>; reading goes on", fixture, "7 1"},
      {"a fixture of a built-in kind", "<zap_yoke> <id> 4 </id> <pa> 10 </ti> <ti> 20 </ti> </zap_yoke>",
       "fixture \"ZAP\" (id 4): the saved record has \"</ti>\" where </pa> belongs; reading goes on", kind, "20"},
      {"a template read alone",
       "<fixture_template> <name>\nWash\n</name>\n <id>\n1\n</di>\n <ft_mode>\nBasic\n</ft_mode>\n</fixture_template>\n",
       "fixture template \"Wash\": the saved record has \"</di>\" where </id> belongs; reading goes on",
       fixture_template, "Basic"},
  };
  for (const damaged_record& r : rows) {
    SCOPED_TRACE(r.what);
    // Created before the read and anew for each row, so the counts below cover this record alone.
    const test::log_capture log;
    std::istringstream in(r.text);
    EXPECT_EQ(r.read(in), r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The count above looks for the exact text; this one rules out further warnings set off by the
    // same fault.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

}  // namespace
}  // namespace oxel::sg
