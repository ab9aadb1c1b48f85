// Stage automation blocks with a closing tag out of place: bad input, never
// an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "tests/support/damaged_record.h"

namespace oxel::sg {
namespace {

using test::damaged_record;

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
  test::check_damaged_records(rows);
}

}  // namespace
}  // namespace oxel::sg
