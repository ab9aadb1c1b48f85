#pragma once

// Saved records with a fault in them (a closing tag out of place, a record
// cut short): bad input, read on past the fault with one warning naming the
// record, never an assertion.
#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::test {

struct damaged_record {
  const char* what;
  std::string text;
  // The warning the fault gives, as logged.
  std::string warning;
  // Reads the text and answers what it loaded of the fields after the fault.
  std::function<std::string(std::istream&)> read;
  std::string loaded;
};

// Each row's reader loads what follows the fault and logs exactly one
// warning, the row's, and no error.
inline void check_damaged_records(const std::vector<damaged_record>& rows) {
  for (const damaged_record& r : rows) {
    SCOPED_TRACE(r.what);
    const log_capture log;
    std::istringstream in(r.text);
    EXPECT_EQ(r.read(in), r.loaded);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

}  // namespace oxel::test
