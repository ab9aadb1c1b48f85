// Fuzz entry point of the effects' saved blocks: any bytes read as a
// transform effect's compact block, as an effect of full parameter blocks, as
// the own blocks of the stylising filters (ASCII, halftoning, pixelize,
// toon), of the glass, warp map and equalize filters, of the GPU fluid and of
// the smoke and of the particle generator (its base block: the particle number
// sizes its pool), as one parameter block and as a warp grid, without a crash;
// what was read is written and read again. The effects that hold threads,
// grids or pools are made once and set back to their defaults after every
// input; the others are made anew after an input that they read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "oxel/gl/splines/warp.h"
#include "oxel/media/fx/ascii_fx.h"
#include "oxel/media/fx/equalize_fx.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/glass_fx.h"
#include "oxel/media/fx/gpgpu_fluid_fx.h"
#include "oxel/media/fx/halftoning_fx.h"
#include "oxel/media/fx/particle_gen_fx.h"
#include "oxel/media/fx/pixelize_fx.h"
#include "oxel/media/fx/smoke_fx.h"
#include "oxel/media/fx/toon_shader_fx.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/warp_map_fx.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The transform effect's parameters, saved as full blocks.
class full_block_fx : public oxel::media::fx::transform_fx {
 public:
  bool writes_full_parameters() const override { return true; }
};

void save_fx(std::ostream& out, oxel::media::fx::light_fx& fx) { oxel::media::fx::write_fx(out, &fx); }
void load_fx(std::istream& in, oxel::media::fx::light_fx& fx) { oxel::media::fx::read_fx(in, &fx); }

// Two effects of the kind, kept for every input and set back to their
// defaults after each. An input the kind's reader leaves (the effect writes
// its defaults' text) is not read back: that read is the same every time.
template <typename Fx>
void read_twice(const std::string& text) {
  using kept = oxel::fuzz::reused<Fx, decltype(&save_fx), decltype(&load_fx)>;
  static kept& first = *oxel::fuzz::keep(std::make_unique<kept>(&save_fx, &load_fx));
  static kept& again = *oxel::fuzz::keep(std::make_unique<kept>(&save_fx, &load_fx));
  std::istringstream in(text);
  oxel::media::fx::read_fx(in, &first.get());
  // A reader that finds no block of its kind puts the stream back at its
  // start and leaves the effect as it was: it still writes the fresh text.
  if (!oxel::fuzz::read_a_block(in)) return;
  std::ostringstream out;
  oxel::media::fx::write_fx(out, &first.get());
  const std::string written = out.str();
  first.set_back(written);
  if (written == first.fresh_text()) return;
  std::istringstream back(written);
  oxel::media::fx::read_fx(back, &again.get());
  again.set_back();
}

// The same for the effects that are only a list of parameters: after a read
// that found its block each is made anew, which costs less than reading its
// defaults' text, and sets it back whole even where a read of full blocks
// replaced its parameter list (the compact defaults match none of them).
template <typename Fx>
void read_twice_made_anew(const std::string& text) {
  static std::optional<Fx>& first = *oxel::fuzz::keep(std::make_unique<std::optional<Fx>>(std::in_place));
  static std::optional<Fx>& again = *oxel::fuzz::keep(std::make_unique<std::optional<Fx>>(std::in_place));
  static const std::string fresh = [] {
    std::ostringstream out;
    oxel::media::fx::write_fx(out, &*first);
    return out.str();
  }();
  std::istringstream in(text);
  oxel::media::fx::read_fx(in, &*first);
  if (!oxel::fuzz::read_a_block(in)) return;
  std::ostringstream out;
  oxel::media::fx::write_fx(out, &*first);
  const std::string written = out.str();
  first.emplace();
  if (written == fresh) return;
  std::istringstream back(written);
  oxel::media::fx::read_fx(back, &*again);
  again.emplace();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(effect_block)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_twice_made_anew<oxel::media::fx::transform_fx>(text);
  read_twice_made_anew<full_block_fx>(text);
  read_twice_made_anew<oxel::media::fx::ascii_fx>(text);
  read_twice_made_anew<oxel::media::fx::halftoning_fx>(text);
  read_twice_made_anew<oxel::media::fx::pixelize_fx>(text);
  read_twice_made_anew<oxel::media::fx::toon_shader_fx>(text);
  read_twice_made_anew<oxel::media::fx::glass_fx>(text);
  read_twice_made_anew<oxel::media::fx::warp_map_fx>(text);
  read_twice_made_anew<oxel::media::fx::equalize_fx>(text);
  read_twice<oxel::media::fx::gpgpu_fluid_fx>(text);
  read_twice<oxel::media::fx::smoke_fx>(text);
  read_twice<oxel::media::fx::particle_gen_fx>(text);
  {
    oxel::media::fx::fx_parameter p("", -1, oxel::media::fx::fx_parameter_type::slider, 0, 0, 1, 0, "");
    std::istringstream in(text);
    oxel::media::fx::fx_utils::read_parameter(p, in);
    if (oxel::fuzz::read_a_block(in)) {
      std::ostringstream out;
      oxel::media::fx::fx_utils::write_parameter(p, out);
    }
  }
  // Only a warp block is written and read back: a default warp's own text
  // reads back the same for every other input.
  if (text.find("<warp>") != std::string::npos) {
    oxel::gl::splines::warp w;
    std::istringstream in(text);
    oxel::gl::splines::warp::read(in, w);
    std::ostringstream out;
    oxel::gl::splines::warp::write(out, w);
    oxel::gl::splines::warp again;
    std::istringstream back(out.str());
    oxel::gl::splines::warp::read(back, again);
  }
  return 0;
}
