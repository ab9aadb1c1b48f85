// Fuzz entry point of the container record reader: any bytes must read without
// a crash into a tree whose own record, once settled, rebuilds the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The record read into a fresh window, as that window writes it again.
std::string rebuilt(const std::string& text) {
  oxel::oglui::widget window("", oxel::oglui::invalid_id, true, false, true);
  std::istringstream in(text);
  window.read(in);
  std::ostringstream out;
  window.write(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(container_record)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string once = rebuilt(std::string(reinterpret_cast<const char*>(data), size));
  // Fields may follow the children and reading lays nothing out again, so the
  // first record written may hold places from before them; the next one is settled.
  const std::string settled = rebuilt(once);
  if (rebuilt(settled) != settled) std::abort();
  return 0;
}
