// Fuzz entry point of the event text readers: any bytes must read without a
// crash into an event no deeper than the nesting limit, whose own text reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/timing/time.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Counts levels along the longer of the undo and redo branches, with the event itself as one: an
// event that holds neither gives 1, and one whose undo event holds a redo event gives 3.
int depth_of(const oxel::oglui::event& e) {
  int deepest = 0;
  for (const auto* sub : {e.undo_event.get(), e.redo_event.get()})
    if (sub) {
      const int depth = depth_of(*sub);
      if (depth > deepest) deepest = depth;
    }
  return deepest + 1;
}

void exercise_event(const std::string& text) {
  std::istringstream in(text);
  oxel::oglui::event first;
  oxel::oglui::event::read(in, first);
  // The limit counts nested events only, while depth_of also counts the outermost one, hence the
  // one extra level.
  if (depth_of(first) > oxel::oglui::detail::max_event_nesting + 1) std::abort();

  std::ostringstream written;
  oxel::oglui::event::write(written, first);
  std::istringstream again(written.str());
  oxel::oglui::event second;
  oxel::oglui::event::read(again, second);
  // The second read may come back shallower than the first but not deeper; the fields below are
  // compared on the outermost event alone.
  if (depth_of(second) > depth_of(first)) std::abort();
  if (second.string_id != first.string_id || second.s_value != first.s_value ||
      second.l_value != first.l_value)
    std::abort();
}

// Each reader gets its own stream over the whole text, so where one stops does not change what the
// next one sees. The values read are not checked.
void exercise_others(const std::string& text) {
  std::istringstream kms(text);
  oxel::oglui::key_modifiers_state state;
  oxel::oglui::key_modifiers_state::read(kms, state);

  std::istringstream mouse(text);
  oxel::oglui::mouse_event pointer;
  oxel::oglui::read_mouse_data(mouse, pointer);

  std::istringstream time_text(text);
  oxel::timing::time value;
  oxel::timing::time::read(time_text, value);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(event_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  exercise_event(text);
  exercise_others(text);
  return 0;
}
