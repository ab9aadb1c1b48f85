// Fuzz entry point of the curtain's saved blocks: any bytes read as a cloth's
// "<cloth>" block and as a curtain effect's block, without a crash and
// without a grid or a number of cloths the bytes make unbounded; what was
// read is written and read again into a cloth or curtain set back to its
// defaults.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/media/fx/curtain_fx.h"
#include "oxel/physics/cloth.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::physics::cloth;

// The cloths and curtains are kept from input to input: a curtain's cloths
// are only made or ended when an input changes their number, and each is set
// back to the defaults' text after the input. No input steps or draws a
// cloth: none starts its worker, and few make their grid.
struct default_cloth : cloth {
  default_cloth() : cloth(cloth::vector3(), 1.0, 1.0, 20, 20, 1) {}
};
void save_cloth(std::ostream& out, default_cloth& c) { c.write(out); }
void load_cloth(std::istream& in, default_cloth& c) { c.read(in); }
void save_curtain(std::ostream& out, oxel::media::fx::curtain_fx& c) { c.write(out); }
void load_curtain(std::istream& in, oxel::media::fx::curtain_fx& c) { c.read(in); }

template <class T, class Save, class Load>
void read_twice(const std::string& text, Save save, Load load) {
  using kept = oxel::fuzz::reused<T, Save, Load>;
  static kept first(save, load);
  static kept again(save, load);
  std::istringstream in(text);
  load(in, first.get());
  // A reader that finds no block of its kind puts the stream back at its
  // start and leaves the object as it was: it still writes the fresh text.
  if (in.tellg() == 0) return;
  std::ostringstream out;
  save(out, first.get());
  const std::string written = out.str();
  first.set_back(written);
  if (written == first.fresh_text()) return;
  std::istringstream back(written);
  load(back, again.get());
  again.set_back();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(curtain_block)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_twice<default_cloth>(text, &save_cloth, &load_cloth);
  read_twice<oxel::media::fx::curtain_fx>(text, &save_curtain, &load_curtain);
  return 0;
}
