// Fuzz entry point of the editor's saved settings: any bytes, read as an
// <sg_ui_data> record (with its <cdo> and <pss> records), must neither crash
// nor hang; what the editor then writes reads back into the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/sg/scene_graph.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::sg::sg_ui& editor) {
  std::ostringstream out;
  editor.write_data(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(sg_ui_data)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static oxel::sg::scene_graph& first = *oxel::fuzz::keep(std::make_unique<oxel::sg::scene_graph>());
  static oxel::sg::scene_graph& second = *oxel::fuzz::keep(std::make_unique<oxel::sg::scene_graph>());
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  first.sg_ui_.read_data(in);
  const std::string text = written(first.sg_ui_);
  std::istringstream back(text);
  second.sg_ui_.read_data(back);
  if (written(second.sg_ui_) != text) std::abort();
  return 0;
}
