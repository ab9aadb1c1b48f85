#include "oxel/calibration/structured_light_decode.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "calibration_core/src/partly_lit_pixels.h"
#include "calibration_core/src/structured_light_decode_light.h"
#include "calibration_core/src/structured_light_decode_resolution.h"
#include "calibration_core/src/structured_light_decode_tiles.h"
#include "calibration_core/src/structured_light_decode_values.h"
#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/gl_error_scope.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_stream.h"
#include "platform/window/window.h"

namespace oxel::calibration {

namespace {

// Float storage for the decoded positions: three channels where the GL can
// render into them, else four (three read back). False where it can render
// into neither.
bool attach_float_target(gl::framebuffer& framebuffer, gl::texture_rectangle& target, int width, int height) {
  target.allocate(width, height, GL_RGB32F);
  framebuffer.attach_texture(target, 0);
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  target.allocate(width, height, GL_RGBA32F);
  framebuffer.attach_texture(target, 0);
  return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The decode's render target of one tile size, and the volume of the
// values it reads (its depth the last code's).
struct decode_target {
  gl::texture_rectangle texture;
  gl::framebuffer framebuffer{0};
  bool complete = false;
  gl::texture_3d volume;
};

// The program, compiled once in the context that first decodes and kept,
// and the targets, kept while a hold lives (a run decodes many views of one
// size). Another context gets its own; what was made in a context that is
// gone is never released, its names belonging to that context.
struct decode_resources {
  platform::window::context_handle context = nullptr;
  // A one-texel texture holding a number of this process: found with that
  // number, it shows the context is the one these were made in (a new
  // context may reuse a deleted one's handle and its small names).
  GLuint stamp_texture = 0;
  std::uint32_t stamp = 0;
  gl::cg::fragment_program program;
  std::map<std::pair<int, int>, std::unique_ptr<decode_target>> targets;
  detail::decode_limits limits;
};

struct decode_cache {
  std::mutex mutex;
  std::unique_ptr<decode_resources> current;
  std::vector<std::unique_ptr<decode_resources>> abandoned;
  std::uint64_t program_loads = 0;
  std::uint32_t next_stamp = 0x5A17C0DEu;
  int holds = 0;
  // The last hold went while another context was current: the targets of
  // `current` go at the next call in theirs.
  bool release_due = false;
};

void stamp_context(decode_resources& r, std::uint32_t stamp) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &r.stamp_texture);
  glBindTexture(GL_TEXTURE_2D, r.stamp_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &stamp);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  r.stamp = stamp;
}

bool made_in_current_context(const decode_resources& r) {
  if (r.context != platform::window::get_current_context() || glIsTexture(r.stamp_texture) != GL_TRUE) return false;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, r.stamp_texture);
  std::uint32_t read = 0;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, &read);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return read == r.stamp;
}

decode_cache& cache() {
  // Never destroyed: the GL names die with their contexts.
  static decode_cache* kept = new decode_cache();
  return *kept;
}

// The targets' textures go through the texture manager, their
// framebuffers here: the context they were made in is current.
void release_targets(decode_resources& resources) {
  for (auto& [size, target] : resources.targets) {
    target->framebuffer.destroy();
    target->texture.reset();
    target->volume.reset();
  }
  resources.targets.clear();
}

// What a call that found no hold made goes as it returns, whichever way.
class release_when_unheld {
 public:
  release_when_unheld(const decode_cache& cache, decode_resources& resources) : cache_(cache), resources_(resources) {}
  release_when_unheld(const release_when_unheld&) = delete;
  release_when_unheld& operator=(const release_when_unheld&) = delete;
  ~release_when_unheld() {
    if (cache_.holds == 0) release_targets(resources_);
  }

 private:
  const decode_cache& cache_;
  decode_resources& resources_;
};

// The resources of the current context, the program loaded.
decode_resources& resources_for_current_context(decode_cache& c) {
  const bool same = c.current != nullptr && made_in_current_context(*c.current);
  if (same && c.release_due) release_targets(*c.current);
  c.release_due = false;
  if (!same) {
    if (c.current) c.abandoned.push_back(std::move(c.current));
    c.current = std::make_unique<decode_resources>();
    c.current->context = platform::window::get_current_context();
    stamp_context(*c.current, c.next_stamp++);
    c.current->limits = detail::query_decode_limits();
  }
  if (!c.current->program.is_loaded()) {
    c.current->program.load(structured_light_decode_fp, "main");
    ++c.program_loads;
  }
  return *c.current;
}

// The render target of a tile size, made once.
decode_target& target_for(decode_resources& resources, int width, int height) {
  std::unique_ptr<decode_target>& sized = resources.targets[{width, height}];
  if (sized == nullptr) {
    sized = std::make_unique<decode_target>();
    sized->framebuffer.bind();
    sized->complete = attach_float_target(sized->framebuffer, sized->texture, width, height);
    sized->framebuffer.unbind();
  }
  return *sized;
}

// What the decode of width x height pictures of `code` would use in the
// current context, or false and why it cannot.
bool prepare_decode(decode_resources& resources, const detail::decode_limits& limits, int width, int height,
                    const structured_light::binary_code& code, detail::tile_plan& plan, std::string& why) {
  if (width < 1 || height < 1) {
    why = "pictures of " + std::to_string(width) + " x " + std::to_string(height) + " pixels hold nothing to decode";
    return false;
  }
  if (!resources.program.is_loaded()) {
    why = "the decode program did not compile in this GL";
    return false;
  }
  if (!detail::plan_tiles(width, height, std::max(1, detail::decode_value_slices(code)), limits, plan, why))
    return false;
  if (!target_for(resources, plan.width, plan.height).complete) {
    why = "this GL cannot render " + std::to_string(plan.width) + " x " + std::to_string(plan.height) +
          " pixels of floats";
    return false;
  }
  return true;
}

void warn_nothing_decoded(const std::string& why) {
  log_warning.begin_message("SLAC") << "structured-light decode : " << why << "; nothing decoded" << log_end;
}

// The GL's limits, narrowed where `most` has a side above 0.
detail::decode_limits narrowed(detail::decode_limits limits, const detail::decode_limits& most) {
  const auto narrow = [](int& side, int cap) {
    if (cap > 0) side = std::min(side, cap);
  };
  narrow(limits.volume_side, most.volume_side);
  narrow(limits.target_width, most.target_width);
  narrow(limits.target_height, most.target_height);
  return limits;
}

std::int64_t texture_bytes(const gl::texture& texture, int bytes_per_texel) {
  if (!texture.is_valid()) return 0;
  return static_cast<std::int64_t>(texture.get_width()) * texture.get_height() * std::max(1, texture.get_depth()) *
         bytes_per_texel;
}

}  // namespace

structured_light_decode_hold::structured_light_decode_hold() {
  decode_cache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mutex);
  ++c.holds;
}

structured_light_decode_hold::~structured_light_decode_hold() {
  decode_cache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mutex);
  if (--c.holds > 0 || c.current == nullptr) return;
  if (platform::window::get_current_context() != nullptr && made_in_current_context(*c.current))
    release_targets(*c.current);
  else
    c.release_due = true;
}

bool structured_light_decode_fits(int width, int height, const structured_light::binary_code& code,
                                  std::string* why) {
  std::string reason;
  bool fits = false;
  if (platform::window::get_current_context() == nullptr) {
    reason = "no GL context is current";
  } else {
    const gl::gl_error_scope errors("the structured-light decode's check");
    decode_cache& kept = cache();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    decode_resources& resources = resources_for_current_context(kept);
    const release_when_unheld release{kept, resources};
    detail::tile_plan plan;
    fits = prepare_decode(resources, resources.limits, width, height, code, plan, reason);
  }
  if (why != nullptr) *why = fits ? std::string() : reason;
  return fits;
}

std::int64_t structured_light_decode_kept_bytes() {
  decode_cache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mutex);
  if (c.current == nullptr) return 0;
  std::int64_t bytes = 0;
  for (const auto& [size, target] : c.current->targets) {
    const bool three = target->texture.is_valid() && target->texture.get_format() == GL_RGB32F;
    bytes += texture_bytes(target->texture, three ? 12 : 16) + texture_bytes(target->volume, 8);
  }
  return bytes;
}

std::uint64_t structured_light_decode_program_loads() {
  decode_cache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mutex);
  return c.program_loads;
}

decoded_image decode_structured_light(const decode_parameters& parameters, const std::vector<picture<3>>& pictures,
                                      const structured_light::binary_code& code) {
  return detail::decode_structured_light_within({}, parameters, pictures, code);
}

decoded_image detail::decode_structured_light_within(const decode_limits& most, const decode_parameters& parameters,
                                                     const std::vector<picture<3>>& pictures,
                                                     const structured_light::binary_code& code) {
  if (pictures.empty()) return {};
  if (!detail::check_pictures(pictures, detail::pictures_read_by_decode(code), "structured-light decode")) return {};
  const int width = pictures.front().width();
  const int height = pictures.front().height();
  const int values = detail::decode_value_count(code);
  const int texels = std::max(1, detail::decode_value_slices(code));
  const bool paired = code.pattern_mode_ == structured_light::binary_code::gray_inverted;

  gl::gl_error_scope errors("the structured-light decode");
  decode_cache& kept = cache();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  decode_resources& resources = resources_for_current_context(kept);
  const release_when_unheld release{kept, resources};
  detail::tile_plan plan;
  std::string why;
  if (!prepare_decode(resources, narrowed(resources.limits, most), width, height, code, plan, why)) {
    warn_nothing_decoded(why);
    return {};
  }
  // A pair is sure of its bit where its two pictures differ beyond four
  // deviations of the noise of their difference (that of one picture,
  // code_pictures_noise, times the square root of 2), and by more than a level
  // and a half (the levels' own steps), and beyond what a change of the light
  // between them that they do not tell may add.
  const double noise = detail::code_pictures_noise(pictures, code);
  const double pair_margin = std::max(4.0 * std::sqrt(2.0) * noise, 1.5);
  const std::vector<detail::pair_light> light =
      paired ? detail::inverse_pairs_light(pictures, code, noise) : detail::code_pictures_light(pictures, code, noise);
  const int least_contrast = static_cast<int>(std::lround(parameters.light_separation / 100.0 * 765.0));

  // Making the target may have raised errors its completeness already told.
  errors.take();
  decode_target& target = target_for(resources, plan.width, plan.height);
  gl::texture_3d& volume = target.volume;
  volume.upload_slices(plan.width, plan.height, texels, 0, texels, nullptr, GL_RGBA, GL_RGBA16, GL_UNSIGNED_SHORT);
  if (const GLenum error = errors.take(); error != GL_NO_ERROR) {
    volume.reset();
    warn_nothing_decoded("the GL could not make a texture of " + std::to_string(plan.width) + " x " +
                         std::to_string(plan.height) + " x " + std::to_string(texels) + " for the code pictures (" +
                         gl::gl_error_text(error) + ")");
    return {};
  }
  gl::cg::fragment_program& program = resources.program;
  target.framebuffer.bind();
  program.bind();
  program.set_texture_parameter(0, volume.get_id());
  program.set_parameter_4f(1, static_cast<float>(code.resolution_), static_cast<float>(parameters.light_separation / 100.0),
                           static_cast<float>(values), paired ? 1.0f : 0.0f);
  program.set_parameter_1f(2, static_cast<float>(pair_margin / 255.0));
  const std::array<float, 2> reach = detail::position_reach(parameters, code);
  program.set_parameter_2f(3, reach[0], reach[1]);
  const GLboolean blending = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  GLint unpack_row_length = 0;
  GLint pack_row_length = 0;
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack_row_length);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &pack_row_length);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, width);

  decoded_image image;
  image.width = width;
  image.height = height;
  image.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // One slice of a tile's values at a time, each written whole before it is read.
  const std::unique_ptr<std::uint16_t[]> slice_values(
      new std::uint16_t[static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height) * 4]);
  GLenum failed = GL_NO_ERROR;
  detail::picture_tile tile;
  for (int row = 0; row < plan.rows && failed == GL_NO_ERROR; ++row)
    for (int column = 0; column < plan.columns && failed == GL_NO_ERROR; ++column) {
      tile.x = column * plan.width;
      tile.y = row * plan.height;
      tile.width = std::min(plan.width, width - tile.x);
      tile.height = std::min(plan.height, height - tile.y);
      // The program's sampler may be on the active unit: its binding stays.
      GLint bound = 0;
      glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
      glBindTexture(GL_TEXTURE_3D, volume.get_id());
      const detail::resolution_samples samples(pictures, code, tile, least_contrast);
      for (int slice = 0; slice < texels; ++slice) {
        detail::pair_resolution resolution(samples, code, tile, slice, light);
        detail::pack_decode_values(pictures, code, tile, slice, slice_values.get(), light, &resolution);
        resolution.mark(slice_values.get());
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, slice, tile.width, tile.height, 1, GL_RGBA, GL_UNSIGNED_SHORT,
                        slice_values.get());
      }
      glBindTexture(GL_TEXTURE_3D, static_cast<GLuint>(bound));
      target.framebuffer.push_viewport(0, 0, tile.width, tile.height);
      gl::draw_quad(0, 0, 1, 1, GL_QUADS, true, false);
      const std::size_t corner =
          (static_cast<std::size_t>(tile.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(tile.x)) * 3;
      gl::read_pixels(0, 0, tile.width, tile.height, image.data.data() + corner, GL_RGB, GL_FLOAT);
      target.framebuffer.pop_viewport();
      failed = errors.take();
    }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack_row_length);
  glPixelStorei(GL_PACK_ROW_LENGTH, pack_row_length);
  if (blending == GL_TRUE) glEnable(GL_BLEND);
  program.unbind();
  target.framebuffer.unbind();
  if (failed != GL_NO_ERROR) {
    warn_nothing_decoded("the GL failed on a tile of " + std::to_string(tile.width) + " x " +
                         std::to_string(tile.height) + " pixels at (" + std::to_string(tile.x) + ", " +
                         std::to_string(tile.y) + ") (" + gl::gl_error_text(failed) + ")");
    return {};
  }
  // A plain code's pixels are judged so by the decode that reads them (the
  // sliding pattern's); an inverted code's are final here.
  if (paired)
    detail::leave_out_partly_lit(image, pictures[static_cast<std::size_t>(code.get_total_frame_count())],
                                 pictures[static_cast<std::size_t>(code.get_total_frame_count()) + 1], 0.0f);
  return image;
}

}  // namespace oxel::calibration
