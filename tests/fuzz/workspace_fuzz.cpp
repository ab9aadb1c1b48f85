// Fuzz entry point of the workspace reader. The input is the layout text of
// the first workspace slot (line breaks become blanks, as a slot is one line),
// which the toolkit applies when it reads its settings. Any layout must apply
// without a crash, and the layout the windows are left in must store and
// apply again without moving any of them (the windows may
// come to the front in another order, which changes the text but no window);
// a save keeps what it read of windows not made, and saving again changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/widget.h"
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
  // A window made after the layout (one opened on demand) takes its place.
  auto* made_later = new oxel::oglui::widget("", 40, true, false, false, oxel::oglui::vector2i(0, 0));
  made_later->set_size(240, 140);
  ui.add_container(made_later);
  ui.place_windows_made_since_layout();

  // A save keeps what the slot held of windows not made, once: saved again,
  // the layout is the same text, still one line.
  if (!ui.write_workspace(0)) fail("slot 0 refused");
  const std::string saved = ui.get_workspace(0);
  if (saved.find_first_of("\r\n") != std::string::npos) fail("a stored layout holds a line end");
  if (!ui.write_workspace(0) || ui.get_workspace(0) != saved) {
    std::fprintf(stderr, "first: %s\nsecond: %s\n", saved.c_str(), ui.get_workspace(0).c_str());
    fail("a second save differs from the first");
  }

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
