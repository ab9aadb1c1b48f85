// Stage automation blocks with a closing tag out of place: bad input, never
// an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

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
TEST(automation_record, a_closing_tag_out_of_place_is_one_warning_naming_the_block) {
  const auto stage_automation = [](std::istream& in) {
    automation receiver;
    receiver.read(in);
    return std::to_string(receiver.get_latency());
  };
  const std::vector<damaged_record> rows{
      {"a field of the automation block",
       "<automation> <mode> 0 </mode> <port> 0 </prt> <latency> 25 </latency> </automation>",
       "stage automation: the saved record has \"</prt>\" where </port> belongs; reading goes on", stage_automation,
       "25"},
      {"an automation block cut short", "<automation> <mode> 0 </mode> <latency> 25 </latency>",
       "stage automation: the saved record ends before </automation>; reading goes on", stage_automation, "25"},
  };
  for (const damaged_record& r : rows) {
    SCOPED_TRACE(r.what);
    const test::log_capture log;
    std::istringstream in(r.text);
    EXPECT_EQ(r.read(in), r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

}  // namespace
}  // namespace oxel::sg
