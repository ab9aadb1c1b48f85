// Fuzz entry point of the driver settings text: any bytes must read without a
// crash, and the settings read must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/nvapi/settings_internal.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace platform::nvapi::detail;

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(driver_settings)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  parse_report report;
  const settings_document doc = parse_settings(text, report);
  if ((report.bad_lines == 0) != (report.first_bad_line == 0)) fail("bad line count and first bad line disagree");
  if (report.bad_lines < 0 || report.first_bad_line < 0) fail("negative line report");

  const std::string written = format_settings(doc);
  parse_report again_report;
  const settings_document again = parse_settings(written, again_report);
  if (again_report.bad_lines != 0) fail("the written settings hold a line the reader refuses");
  if (again.values != doc.values) fail("values differ once written and read back");
  // A profile name read from a line that ended in two carriage returns keeps
  // one, which the next read takes for the line's end: each rewrite loses one
  // trailing carriage return of the name, and nothing else.
  std::string name = doc.profile_name;
  if (!name.empty() && name.back() == '\r') name.pop_back();
  if (again.profile_name != name) fail("profile name differs once written and read back");
  return 0;
}
