// Fuzz entry point of the curtain's saved blocks: any bytes read as a cloth's
// "<cloth>" block and as a curtain effect's block, without a crash and
// without a grid or a number of cloths the bytes make unbounded; what was
// read is written and read again into a fresh cloth or curtain.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/media/fx/curtain_fx.h"
#include "oxel/physics/cloth.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::physics::cloth;

void read_cloth_twice(const std::string& text) {
  cloth c(cloth::vector3(), 1.0, 1.0, 20, 20, 1);
  std::istringstream in(text);
  c.read(in);
  std::ostringstream out;
  c.write(out);
  cloth again(cloth::vector3(), 1.0, 1.0, 20, 20, 1);
  std::istringstream back(out.str());
  again.read(back);
}

void read_curtain_twice(const std::string& text) {
  oxel::media::fx::curtain_fx curtain;
  std::istringstream in(text);
  curtain.read(in);
  std::ostringstream out;
  curtain.write(out);
  oxel::media::fx::curtain_fx again;
  std::istringstream back(out.str());
  again.read(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_cloth_twice(text);
  read_curtain_twice(text);
  return 0;
}
