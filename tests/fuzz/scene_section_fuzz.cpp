// Fuzz entry point of the scene's <sg> section: any bytes read as the
// section must neither crash nor hang, and a section that was read is
// written as one <sg> section that reads again without handing out an id
// twice, into a scene that writes the same section again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/sg/scene_graph.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/cout_capture.h"

extern "C" int OXEL_FUZZ_ENTRY(scene_section)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // The scene's readers print to the console: for one input it goes to a
  // buffer that is dropped.
  const oxel::test::cout_capture console;
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::sg::scene_graph scene;
  std::istringstream in(text);
  scene.read_xml(in);
  if (!oxel::fuzz::read_a_block(in)) return 0;
  std::ostringstream out;
  scene.write_xml(out);
  const std::string written = out.str();
  if (written.rfind("<sg>\n", 0) != 0) std::abort();
  const int next_id = scene.get_next_primitive_id();
  oxel::fuzz::fail_unless_settled(
      written,
      [next_id](const std::string& text) {
        oxel::sg::scene_graph again;
        std::istringstream back(text);
        again.read_xml(back);
        if (again.get_next_primitive_id() < next_id) std::abort();
        std::ostringstream rewritten;
        again.write_xml(rewritten);
        return rewritten.str();
      },
      "a scene section written");
  return 0;
}
