/*
 * Decodes a clip once into a 3D texture, one frame per layer, and then hands that volume and the
 * input picture to a fragment program on every render. Loading is the costly part: it runs when
 * the file name or memory budget changes, or when a saved record has been read. The frames travel
 * from the player through a scaling framebuffer into system memory and go up to the GL in a single
 * call. Until a load succeeds there is no volume and render draws nothing.
 */
#include "oxel/media/fx/reveal_video_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/media/player_impl.h"

namespace oxel::media::fx {

namespace {

constexpr int reveal_filename_id = 1;
constexpr int reveal_budget_id = 2;

}  // namespace

reveal_video_fx::reveal_video_fx()
    : light_fx(get_display_name(), "reveal_video_fx", 1), player_(std::make_unique<player>(true)) {
  using T = fx_parameter;
  add_parameter(T("video_filename", reveal_filename_id, fx_parameter_type::text, 0, 0, 1, 0, ""));
  add_parameter(T("memory_budget_in_MB", reveal_budget_id, fx_parameter_type::slider, 1024, 1, 2048, 1024, ""));
}

reveal_video_fx::~reveal_video_fx() = default;

void reveal_video_fx::apply_parameters() {
  const std::string name = get_parameter(reveal_filename_id).s_value;
  const double budget = get_parameter(reveal_budget_id).value;
  // Loading decodes the whole clip, so a call that changes neither value ends here. A file that
  // failed to open is likewise not tried again until one of them changes.
  if (name == video_filename && budget == memory_budget) return;
  video_filename = name;
  memory_budget = budget;
  load_video();
}

void reveal_video_fx::store_parameters() {
  set_parameter_string(reveal_filename_id, video_filename, false);
  set_parameter_value(reveal_budget_id, memory_budget, false);
}

// The early returns all come before the old volume is reset, so a clip that cannot be opened or
// has no data leaves the previous one on show.
void reveal_video_fx::load_video() {
  // Read-ahead makes every fetch deliver the frame asked for, not the one before.
  if (!player_->open(video_filename, false, true)) {
    log_warning.begin_message("") << "Could not open video file " << video_filename << log_end;
    return;
  }
  const std::int64_t w = player_->get_width();
  const std::int64_t h = player_->get_height();
  const std::int64_t n = player_->get_duration_in_frame();
  const std::int64_t limit = detail::max_3d_texture_size();
  const detail::volume_plan plan = detail::plan_video_volume(w, h, n, memory_budget, limit);
  if (plan.over_budget)
    log_warning.begin_message("") << "Video file " << video_filename << " exceed memory budget. Downscaling to "
                                  << static_cast<int>(plan.scale * 100.0) << "% of its original size." << log_end;
  if (plan.frames < n)
    log_warning.begin_message("") << "Video file " << video_filename << " has " << n << " frames; the first "
                                  << plan.frames << " are loaded." << log_end;
  // The scale applies to both sides and the result is cut to whole pixels: 1920 x 1080 at 0.5
  // gives 960 x 540. A tiny scale can cut a side to 0, which the check on layer_bytes catches.
  const auto ws = static_cast<int>(static_cast<double>(w) * plan.scale);
  const auto hs = static_cast<int>(static_cast<double>(h) * plan.scale);
  // Three bytes a pixel, computed in 64 bits: 1920 x 1080 takes 6,220,800 bytes a layer, so 600
  // layers would already overflow 32 bits.
  const std::int64_t layer_bytes = static_cast<std::int64_t>(ws) * hs * 3;
  if (layer_bytes <= 0 || plan.frames <= 0) {
    log_warning.begin_message("") << "Video file " << video_filename << " has no data" << log_end;
    return;
  }
  std::vector<std::uint8_t> volume(static_cast<std::size_t>(layer_bytes * plan.frames));
  gl::texture_rectangle frame;
  gl::texture_rectangle layer;
  layer.allocate(ws, hs, GL_RGB8);
  gl::framebuffer target(0);
  // Clips of the program's own format deliver any frame by its index; the
  // other decoders follow their own clock, so they are paused, set to the
  // first frame and stepped one frame at a time.
  const bool indexed = player_->get_type() == video::decoder_kind_vci;
  player_->pause();
  for (std::int64_t i = 0; i < plan.frames; ++i) {
    if (indexed) {
      player_->draw_frame_exact(frame, i);
    } else {
      // The seek already stands on the first frame, so stepping starts with the second; a step
      // before frame 0 would lose it.
      if (i == 0) player_->seek(0, true);
      else player_->get_decoder()->step_forward(1);
      player_->draw_frame(frame, i, true);
    }
    target.bind();
    target.attach_texture(layer, 0);
    target.push_viewport(0, 0, ws, hs);
    glClearColor(0, 0, 0, 1);
    // If the player delivers no texture, this layer is stored black and not as a repeat of the
    // frame before.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    // The frame scaled into the layer with linear filtering; at full size
    // every texel centre lands on its own pixel.
    if (frame.is_valid()) detail::draw_full(frame);
    // Rows are packed without padding, as layer_bytes assumes. With the default alignment of 4 a
    // row of 213 pixels would take 640 bytes instead of 639, shifting the picture and running past
    // the end of the last layer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::read_pixels(0, 0, ws, hs, volume.data() + i * layer_bytes, GL_RGB, GL_UNSIGNED_BYTE);
    target.pop_viewport();
    target.unbind();
  }
  video_volume_.reset();
  video_volume_.allocate_3d(ws, hs, static_cast<int>(plan.frames), GL_RGB8);
  video_volume_.bind();
  // The upload reads the same unpadded rows, so unpacking needs the same alignment.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, ws, hs, static_cast<GLsizei>(plan.frames), GL_RGB, GL_UNSIGNED_BYTE,
                  volume.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  last_scale_ = plan.scale;
}

void reveal_video_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || !video_volume_.is_valid() || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "reveal_video");
  if (program == nullptr || !program->is_loaded()) return;
  detail::depth_test_off depth;
  // Blending is switched off so that the program's output replaces the target's pixels, and turned
  // on again only if it was on before.
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  program->bind();
  program->set_texture_parameter(0, input.get_id());
  program->set_texture_parameter(1, video_volume_.get_id());
  program->set_parameter_2f(2, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
  detail::draw_full(input);
  program->unbind();
  if (blending) glEnable(GL_BLEND);
}

void reveal_video_fx::read(std::istream& in) {
  // The name is collected in a local, so a record that fails to read leaves the current file name
  // alone.
  std::string name = video_filename;
  const std::vector<detail::record_field> fields = {
      {"video_filename",
       [&name](std::istream& s) {
         // A name with blanks is several tokens; the close tag is left for the reader.
         std::string joined;
         std::string token;
         for (;;) {
           // The position is noted before each token so that the close tag can be handed back. For
           // "my clip.vci </video_filename>" the tokens "my" and "clip.vci" are joined by one
           // blank, the tag ends the loop, and the stream returns to just before it.
           const std::istream::pos_type before = s.tellg();
           if (!(s >> token)) break;
           if (token == "</video_filename>") {
             s.seekg(before);
             break;
           }
           joined += (joined.empty() ? "" : " ") + token;
         }
         name = joined;
       }},
      {"memory_budget", [this](std::istream& s) { s >> memory_budget; }},
  };
  if (!detail::read_record(in, get_class_name(), fields)) return;
  video_filename = name;
  memory_budget = detail::bounded(get_parameter(reveal_budget_id), memory_budget);
  store_parameters();
  // Called directly because the members and parameters now agree: apply_parameters would see no
  // change and return without loading.
  load_video();
}

void reveal_video_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  // The blanks around the name matter: read splits at white space, and a tag stuck to the name
  // would form one token with it and never match the close tag.
  out << "<video_filename> " << video_filename << " </video_filename> ";
  out << "<memory_budget> " << fx_utils::savable(memory_budget) << " </memory_budget> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
