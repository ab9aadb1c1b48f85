// Fuzz entry point of the workspace reader. The input is the layout text of
// the first workspace slot (line breaks become blanks, as a slot is one line),
// which the toolkit applies when it reads its settings. Any layout must apply
// without a crash, and the layout the windows are left in must store and
// apply again without moving any of them (the windows may
// come to the front in another order, which changes the text but no window).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/toolkit_fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(workspace)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::string layout(reinterpret_cast<const char*>(data), size);
  std::replace(layout.begin(), layout.end(), '\n', ' ');
  std::replace(layout.begin(), layout.end(), '\r', ' ');

  oxel::oglui::oglui_interface& ui = oxel::fuzz::fresh_toolkit();
  std::istringstream in("<oglui_save_v2>\n<oglui_wp>\n" + layout + "\n</oglui_wp>\n</oglui_save_v2>\n");
  ui.read(in);
  for (int slot = -1; slot <= 5; ++slot) ui.read_workspace(slot % 5 == 0 ? 0 : slot);

  if (!ui.write_workspace(1)) fail("slot 1 refused");
  const std::string applied = oxel::fuzz::window_states(ui);
  const std::string stored = ui.get_workspace(1);
  if (!ui.read_workspace(1)) fail("a stored layout does not apply");
  if (oxel::fuzz::window_states(ui) != applied) {
    std::fprintf(stderr, "stored layout: %s\nbefore:\n%s\nafter:\n%s\n", stored.c_str(), applied.c_str(),
                 oxel::fuzz::window_states(ui).c_str());
    fail("applying the stored layout moved a window");
  }
  oxel::fuzz::end_toolkit();
  return 0;
}
