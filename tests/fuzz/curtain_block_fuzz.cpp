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
// back to the defaults' text after the input. No input steps a cloth, so
// none starts its worker; the grid of the cloth read is made, those of a
// curtain's cloths are not.
struct default_cloth : cloth {
  default_cloth() : cloth(cloth::vector3(), 1.0, 1.0, 20, 20, 1) {}
};
void save_cloth(std::ostream& out, default_cloth& c) { c.write(out); }
void load_cloth(std::istream& in, default_cloth& c) { c.read(in); }
void save_curtain(std::ostream& out, oxel::media::fx::curtain_fx& c) { c.write(out); }
void load_curtain(std::istream& in, oxel::media::fx::curtain_fx& c) { c.read(in); }

// A cloth makes its grid when it is first drawn or stepped: the grid of what
// was read is made here, as the first frame would, and held to the bounds.
void make_grid(cloth& c) {
  constexpr std::size_t bound = static_cast<std::size_t>(cloth::max_particles) * cloth::max_particles;
  if (c.get_particles().size() > bound) oxel::fuzz::fail("a cloth's grid outgrows its bounds");
}
void make_read_grid(default_cloth& c) { make_grid(c); }
// A curtain's cloths read their blocks as the cloth above does: their grids
// are left to be made.
void count_cloths(oxel::media::fx::curtain_fx& c) {
  const std::size_t count = c.get_cloths().size();
  if (count == 0 || count > static_cast<std::size_t>(oxel::media::fx::curtain_fx::max_curtain_size))
    oxel::fuzz::fail("a curtain's cloths outnumber its bounds");
}

template <class T, class Save, class Load>
void read_twice(const std::string& text, Save save, Load load, void (*check)(T&)) {
  using kept = oxel::fuzz::reused<T, Save, Load>;
  static kept& first = *oxel::fuzz::keep(std::make_unique<kept>(save, load));
  static kept& again = *oxel::fuzz::keep(std::make_unique<kept>(save, load));
  std::istringstream in(text);
  load(in, first.get());
  // A reader that finds no block of its kind puts the stream back at its
  // start and leaves the object as it was: it still writes the fresh text.
  if (!oxel::fuzz::read_a_block(in)) return;
  check(first.get());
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
  read_twice<default_cloth>(text, &save_cloth, &load_cloth, &make_read_grid);
  read_twice<oxel::media::fx::curtain_fx>(text, &save_curtain, &load_curtain, &count_cloths);
  return 0;
}
