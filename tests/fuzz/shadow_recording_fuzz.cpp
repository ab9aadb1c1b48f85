// Fuzz entry point of the recording reader (".sdw" files: event blocks and
// the time index): any file reads without a crash, and every pointer or key
// record read, written and read again keeps its numbers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_event.h"
#include "oxel/shadow/shadow_engine.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::shadow::shadow_engine;

using oxel::fuzz::fail;

bool same_numbers(const oxel::oglui::mouse_event& a, const oxel::oglui::mouse_event& b) {
  for (int i = 0; i < 4; ++i)
    if (a.viewport[i] != b.viewport[i]) return false;
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.button == b.button &&
         a.state == b.state && a.item_id == b.item_id && a.ctrl_down == b.ctrl_down && a.alt_down == b.alt_down &&
         a.shift_down == b.shift_down;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(shadow_recording)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  shadow_engine::recorded_block block;
  // Each block consumes at least its "<ebb>" token, so this ends.
  while (shadow_engine::read_block(in, block)) {
    if (block.type == shadow_engine::pointer_events) {
      std::stringstream text;
      oxel::oglui::write_mouse_data(text, block.pointer);
      oxel::oglui::mouse_event again;
      oxel::oglui::read_mouse_data(text, again);
      if (!same_numbers(again, block.pointer)) fail("a pointer record changes when written and read again");
    } else if (block.type == shadow_engine::key_events) {
      std::stringstream text;
      oxel::oglui::key_event::write(text, block.key);
      oxel::oglui::key_event again;
      oxel::oglui::key_event::read(text, again);
      if (!(again == block.key)) fail("a key record changes when written and read again");
    }
  }
  {
    std::ofstream out("input.sdw", std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  if (shadow_engine::read_recording_length("input.sdw") < 0) fail("a recording has a negative length");
  return 0;
}
