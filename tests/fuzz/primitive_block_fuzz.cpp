// Fuzz entry point of the scene's primitive blocks: any bytes, read as an
// object, a virtual camera, a projector and a null primitive block (each
// with the <primitive> block and its nested children inside), must neither
// crash nor hang, nor nest children deeper than the readers' limit; each
// primitive then writes its block and reads it back again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/virtual_camera.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int depth_of(const oxel::sg::primitive& p) {
  int deepest = 0;
  for (const oxel::sg::primitive* child : p.get_children()) {
    const int below = depth_of(*child) + 1;
    if (below > deepest) deepest = below;
  }
  return deepest;
}

template <class Kind>
void read_block(const std::string& text, const std::string& name) {
  Kind first(name);
  std::istringstream in(text);
  first.load(in);
  if (depth_of(first) > oxel::sg::primitive::max_children_depth) std::abort();
  std::stringstream out;
  first.save(out);
  Kind again(name);
  again.load(out);
  if (again.get_children().size() != first.get_children().size()) std::abort();
  // Whatever was read, the block is drawn from and read without the
  // opening tag too: the base reader alone.
  std::istringstream base(text);
  again.read_primitive_block(base);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(primitive_block)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_block<oxel::sg::object>(text, "box");
  read_block<oxel::sg::virtual_camera>(text, "Virtual Camera");
  read_block<oxel::sg::projector>(text, "Projector");
  read_block<oxel::sg::null_primitive>(text, "");
  return 0;
}
