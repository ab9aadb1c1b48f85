#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>
#include <tuple>
#include <utility>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/zephrin_fx.h"
#include "oxel/panels/color_correction.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/show_data.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

std::array<double, 4> set_layer_blend_state(int blend_mode, double a, double brightness) {
  const double k = a * brightness;
  std::array<double, 4> colour{brightness, brightness, brightness, a};
  // Colour adds, alpha keeps the larger value; modes 3 to 6 change the colour
  // equation only.
  GLenum equation = GL_FUNC_ADD;
  GLenum source = GL_SRC_ALPHA;
  GLenum destination = GL_ONE_MINUS_SRC_ALPHA;
  bool known = true;
  switch (blend_mode) {
    case 1: break;
    case 2: destination = GL_ONE; break;
    case 3: equation = GL_FUNC_REVERSE_SUBTRACT; destination = GL_ONE; break;
    case 4: equation = GL_FUNC_SUBTRACT; destination = GL_ONE; break;
    case 5:
    case 6:
      equation = blend_mode == 5 ? GL_MAX : GL_MIN;
      destination = GL_ONE;
      colour = {k, k, k, 1.0};
      break;
    case 7: source = GL_ONE; colour = {k, k, k, a}; break;
    case 8: source = GL_DST_COLOR; destination = GL_ZERO; break;
    case 9: source = GL_ONE; destination = GL_ONE_MINUS_SRC_COLOR; colour = {k, k, k, a}; break;
    case 14: source = GL_DST_COLOR; break;
    default:
      // The shader modes blend in the program and mix by alpha here; other
      // values leave the function as it is.
      known = media::fx::transform_fx::is_shader_blend_mode(blend_mode);
      break;
  }
  glBlendEquationSeparate(equation, GL_MAX);
  if (known) glBlendFunc(source, destination);
  return colour;
}

namespace {

// Clips of a kind this build cannot play ("Not Supported").
constexpr int not_supported_kind = 2;

// Static menu entry "Disable RT splitting".
constexpr int disable_rt_splitting_entry = 33;

// Whether the bound target reads in a program as its 8-bit copy from (0, 0)
// would: one framebuffer object read and drawn through colour attachment 0,
// single-sampled and normalised 8-bit, the viewport on width x height from
// its origin.
bool target_matches_its_copy(int width, int height) {
  GLint framebuffer = 0;
  GLint read_framebuffer = 0;
  GLint draw_buffer = 0;
  GLint read_buffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glGetIntegerv(GL_DRAW_BUFFER0, &draw_buffer);
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  if (framebuffer == 0 || read_framebuffer != framebuffer || draw_buffer != GL_COLOR_ATTACHMENT0 ||
      read_buffer != GL_COLOR_ATTACHMENT0 || width <= 1 || height <= 1)
    return false;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[0] != 0 || viewport[1] != 0 || viewport[2] != width || viewport[3] != height) return false;
  GLint sample_buffers = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &sample_buffers);
  GLint bits[3] = {};
  GLint kind = 0;
  const GLenum sizes[3] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE};
  for (int c = 0; c < 3; ++c)
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, sizes[c], &bits[c]);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &kind);
  return sample_buffers == 0 && bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && kind == GL_UNSIGNED_NORMALIZED;
}

// Binds `fb` with `target` attached and the viewport over the whole texture.
void attach(gl::framebuffer& fb, gl::texture& target) {
  fb.bind();
  fb.attach_texture(target, 0);
  glViewport(0, 0, target.get_width(), target.get_height());
}

// Adjusts w x h to the size of the inputs (the larger of the two) by the
// clip's resize mode: 0 fits inside them, 2 covers them, others keep it.
void fit_to_inputs(int& w, int& h, int mode, const gl::texture* input1, const gl::texture* input2) {
  if (input1 == nullptr || !input1->is_valid()) return;
  int iw = input1->get_width();
  int ih = input1->get_height();
  if (input2 != nullptr && input2->is_valid()) {
    iw = std::max(iw, input2->get_width());
    ih = std::max(ih, input2->get_height());
  }
  if (mode == 0) {
    w = std::min(w, iw);
    h = std::min(h, ih);
  } else if (mode == 2) {
    w = std::max(w, iw);
    h = std::max(h, ih);
  }
}

// The clip's resize mode: the "resize" parameter is a switch, so on keeps the
// screen size (1) and off fits the inputs (0).
int resize_mode(const layer_container& clip) { return clip.values.resize ? 1 : 0; }

bool is_valid(const gl::texture* t) { return t != nullptr && t->is_valid(); }

// The virtual projector's effect, made once per process and shared by every
// Virtual Projector clip; null while the effect factory cannot make it, and
// asked for again until it can (a clip may render before the effects are
// registered). Main thread only, as the layers' rendering.
media::fx::light_fx* virtual_projector_fx() {
  static std::shared_ptr<media::fx::light_fx> fx;
  if (!fx) fx = singleton<media::fx::light_fx_factory>::get_instance()->create_fx("Zephrin");
  return fx.get();
}

}  // namespace

void layer::render_light_fx(const layer_container& clip, int w, int h, double delta_ms, gl::texture* input1,
                            gl::texture* input2, int screen_id) {
  monitoring::profiler_scope section("layer::render::light_fx");
  fit_to_inputs(w, h, resize_mode(clip), input1, input2);
  media::fx::light_fx* fx = clip.state.fxs.get();
  if (fx == nullptr) return;
  // An effect without the inputs it takes skips the frame; a stack that
  // starts with a generator takes no first input of the layer.
  auto* stack = dynamic_cast<media::fx::stack_fx*>(fx);
  const int needs = stack != nullptr ? stack->get_host_input_count() : fx->get_input_count();
  if ((needs >= 1 && !is_valid(input1)) || (needs >= 2 && !is_valid(input2))) return;
  const gl::texture_rectangle empty;
  const gl::texture& none = empty;
  fx->set_input(0, is_valid(input1) ? *input1 : none);
  fx->set_input(1, is_valid(input2) ? *input2 : none);
  singleton<media::fx::light_fx_factory>::get_instance()->render_primitive_id = screen_id;
  fx->update(delta_ms);
  if (clip.state.mm == clip_kind_volumetric_fx) {
    // A volumetric effect draws into the 3D scene, not into the layer.
    if (stack != nullptr) stack->refresh_volumetric(clip.values.blend_mode, clip.fade_level * clip.values.alpha * alpha);
    return;
  }
  if (stack != nullptr && data != nullptr)
    if (media::fx::light_fx* countdown = stack->find_fx("countdown_fx")) {
      data->master_clock.aux_flag = true;
      countdown->set_countdown_date_time(data->master_clock.get_countdown_date_time());
    }
  const int own_w = fx->get_output_width();
  const int own_h = fx->get_output_height();
  if (own_w >= 1 && own_h >= 1) fx->process(own_w, own_h);
  else fx->process(w, h);
  gl::texture_rectangle out = fx->get_output_texture();
  if (out.is_valid()) output_texture.copy_from_texture(out);
  else output_texture.reset();
  output_valid = true;
}

void layer::render_graph(const layer_container& clip, double delta_ms) {
  monitoring::profiler_scope section("layer::render::fx graph");
  graph::graph* g = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(clip.state.fxts.fxtid);
  if (g == nullptr) return;
  g->update(false, static_cast<float>(delta_ms * 0.001));
  const std::vector<graph::graph_module*> outputs = g->get_modules_of_type(graph::graph_module::texture_output_type);
  const auto* shown = outputs.empty() ? nullptr : dynamic_cast<const graph::graph_texture_output_module*>(outputs[0]);
  if (shown == nullptr) return;
  gl::texture_rectangle out = shown->get_output_texture();
  if (!out.is_valid()) {
    output_texture.reset();
  } else if (!output_texture.is_valid() || out.get_id() != output_texture.get_id()) {
    output_texture.allocate(out.get_width(), out.get_height(), GL_RGBA8);
    output_texture.copy_from_texture(out);
  }
  output_valid = true;
}

void layer::update_particle_graph(const layer_container& clip, double delta_ms) {
  monitoring::profiler_scope section("layer::render::particle system");
  // The particles move on in the show's pass; the scene's particle system
  // primitive of this graph draws them, the layer itself has no picture.
  graph::graph* g = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(clip.state.pss.psid);
  if (g != nullptr) g->update(false, static_cast<float>(delta_ms * 0.001));
}

std::pair<int, int> layer::get_scaled_render_size(int scaling_quality, int width, int height,
                                                  const gl::texture* source) {
  // Low fits inside the source, High covers it, Normal keeps the layer's size.
  fit_to_inputs(width, height, scaling_quality == 0 || scaling_quality == 2 ? scaling_quality : 1, source, nullptr);
  return {width, height};
}

void layer::render_virtual_projector(const layer_container& clip, int w, int h, gl::texture* input1,
                                     int screen_id) {
  monitoring::profiler_scope section("layer::render::virtual camera");
  std::tie(w, h) = get_scaled_render_size(clip.values.scaling_quality, w, h, input1);
  auto* fx = dynamic_cast<media::fx::zephrin_fx*>(virtual_projector_fx());
  if (fx == nullptr || fx->get_input_count() < 1 || !is_valid(input1) || w <= 0 || h <= 0) return;
  fx->set_input(0, *input1);
  fx->set_current_model(screen_id);
  fx->set_virtual_camera(clip.state.vri);
  fx->set_zephrin_rendering(true);
  fx->set_world_transform(true);
  fx->set_use_shadows(clip.state.vrs);
  fx->set_normal_shading(clip.state.vra);
  output_texture.allocate(w, h, GL_RGBA8);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  attach(framebuffer, output_texture);
  fx->process(w, h);
  framebuffer.unbind();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  output_valid = true;
}

void layer::release_outputs() {
  if (output_valid || output_texture.is_valid()) mark_picture_changed();
  output_texture.reset();
  preview_texture.reset();
  fade_a.reset();
  fade_b.reset();
  output_valid = false;
  last_drawn_position = -1.0;
}

void layer::close_players() {
  if (player) player->close();
  if (previous_player) previous_player->close();
  clock_paused = false;
  opened_container_id = -1;
  last_drawn_position = -1.0;
}

std::array<double, 4> layer::get_source_rect(const parameter_values& v, const math::quad& split, int width,
                                             int height) {
  constexpr double tolerance = 1e-4;
  const bool plain = std::abs(v.position_x - 0.5) <= tolerance && std::abs(v.position_y - 0.5) <= tolerance &&
                     std::abs(v.size_x - 1.0) <= tolerance && std::abs(v.size_y - 1.0) <= tolerance &&
                     std::abs(v.angle) <= tolerance;
  std::array<double, 4> corners{};
  for (int i = 0; i < 2; ++i) {
    const auto vertex = split.get_vertex(i * 2);
    double x = vertex[0];
    double y = vertex[1];
    if (!plain) {
      x -= v.position_x;
      y -= v.position_y;
      if (std::abs(v.angle) > tolerance && width > 0 && height > 0) {
        // Undo the turn about the centre point, in pixels so that the
        // picture's aspect does not skew it.
        const double cx = v.center_x * width;
        const double cy = v.center_y * height;
        const double px = x * width - cx;
        const double py = y * height - cy;
        const double a = -v.angle * std::numbers::pi / 180.0;
        x = (px * std::cos(a) - py * std::sin(a) + cx) / width;
        y = (px * std::sin(a) + py * std::cos(a) + cy) / height;
      }
      x = v.size_x != 0.0 ? x / v.size_x : 0.0;
      y = v.size_y != 0.0 ? y / v.size_y : 0.0;
      x = std::clamp(x + 0.5, 0.0, 1.0);
      y = std::clamp(y + 0.5, 0.0, 1.0);
    }
    corners[static_cast<std::size_t>(i * 2)] = x;
    corners[static_cast<std::size_t>(i * 2 + 1)] = y;
  }
  return corners;
}

void layer::sync_media_player(double engine_speed) {
  const auto clip = get_current_container();
  if (!clip) return;
  // A free-running clip plays at its own speed; the others play at the
  // show's speed too, so the player moves on with the show clock.
  const bool free = clip->values.free_run || (data != nullptr && data->global_free_run);
  const double wanted = free ? clip->values.speed : clip->values.speed * engine_speed;
  if (time_not_set || clip->state.mm != clip_kind_media || !player) return;
  const bool open = player->is_open();
  // Show frames into file frames, at the rates of now.
  const double per_show_frame =
      open ? 1000.0 / static_cast<double>(timing::get_frame_rate_milli()) * player->get_frame_rate() : 0.0;
  if (open) {
    player->set_in_point(static_cast<int>(static_cast<double>(clip->state.os.to_frames()) * per_show_frame));
    // An out point of 0 frames means the file's end: the player keeps its own.
    const auto out = static_cast<int>(static_cast<double>(clip->state.oe.to_frames()) * per_show_frame);
    if (out != 0) player->set_out_point(out);
  }
  player->set_loop_mode(clip->values.play_mode);
  if (!open) return;
  // The player plays the way the frames run: backwards on a backward pass,
  // standing on the last frame past the end of a clip that plays once.
  folded_frame folded;
  const bool folds = !free && get_folded_media_frame(folded);
  double speed = wanted;
  if (folds) speed = folded.held ? 0.0 : (folded.backwards ? -std::abs(wanted) : std::abs(wanted));
  if (player->get_play_speed() != speed && !clock_paused) player->set_play_speed(speed);
  if (free) return;
  // Decoders run on their own clock (some advance one frame per render
  // call): one more than two show frames away from the show time is
  // brought back by a seek. A decoder that moves on at its render stands a
  // frame behind the show until then, so one frame is always left alone
  // (two show frames are less than a frame of a file of a low rate).
  const auto tolerance = std::max<std::int64_t>(static_cast<std::int64_t>(per_show_frame * 2.0), 1);
  if (folds) {
    // The frame folded into the clip's range, so that no decoder is sent
    // past its file; around the seam of a repeating range the last frame
    // and the first are neighbours, so the seam itself asks for no seek. A
    // held frame is the draw's alone: the player stands.
    if (folded.held) return;
    const std::int64_t shown = player->get_current_frame(false);
    if (media_frame_distance(shown, folded.frame, get_media_range(), clip->values.play_mode) > tolerance)
      player->seek(folded.frame - player->get_in_point(), true);
    return;
  }
  const auto expected = static_cast<std::int64_t>(get_current_media_frame());
  const std::int64_t shown = player->get_current_frame(true);
  if (std::llabs(shown - expected) > tolerance) player->seek(expected, true);
}

double layer::get_audio_level() const {
  const auto clip = get_current_container();
  if (!clip) return 0.0;
  // The volume runs 0 to 100 (the media page's and the keyframes' scale),
  // the percent the decoders take.
  return clip->values.volume * render_factor * std::max(clip->fade_level, 0.01);
}

void layer::update_audio_play_speed() {
  if (get_current_container() && player) player->set_audio_play_speed(get_audio_level());
}

void layer::render(int width, int height, double speed, gl::texture* input1, gl::texture* input2, int screen_id,
                   const math::quad& split) {
  const GLuint id = output_texture.is_valid() ? output_texture.get_id() : 0;
  const int w = output_texture.get_width();
  const int h = output_texture.get_height();
  const bool valid = output_valid;
  picture_kept = false;
  render_picture(width, height, speed, input1, input2, screen_id, split);
  // A render that kept the picture, or one that had none before and after.
  const bool none = !valid && !output_valid && !output_texture.is_valid() && id == 0;
  const bool kept = picture_kept && valid && output_valid && output_texture.is_valid() &&
                    output_texture.get_id() == id && output_texture.get_width() == w &&
                    output_texture.get_height() == h;
  const bool same = none || kept;
  if (!same) mark_picture_changed();
}

void layer::render_picture(int width, int height, double speed, gl::texture* input1, gl::texture* input2,
                           int screen_id, const math::quad& split) {
  OXEL_ASSERT(player != nullptr, "media_file_ != 0");
  output_valid = false;
  cross_faded = false;
  rendering = true;
  const double now = timing::get_precise_time_ms_double();
  const double delta_ms = now - render_stamp_ms;
  render_stamp_ms = now;

  const auto clip = get_current_container();
  if (!clip) return;
  const int w = static_cast<int>(std::min<double>(width, std::abs(clip->values.size_x) * width));
  const int h = static_cast<int>(std::min<double>(height, std::abs(clip->values.size_y) * height));
  if (w <= 0 || h <= 0) return;

  const int kind = clip->state.mm;
  if (kind == clip_kind_media && player && player->is_open()) {
    // Audio level: the clip's volume scaled by a sequence transition and the fade.
    const double level = get_audio_level();
    if (level != player->get_audio_play_speed() && player->has_audio()) player->set_audio_play_speed(level);
    // The sound may lag or lead the picture by the show's number of frames.
    if (data != nullptr)
      player->set_sync_tolerance(1000.0 / static_cast<double>(timing::get_frame_rate_milli()) *
                                 data->audio_sync_max_frame_offset);
    sync_media_player(speed);
    // With "RT splitting" the decoder decodes only what this screen shows.
    std::array<double, 4> rect{0.0, 0.0, 1.0, 1.0};
    if (clip->values.rt_splitting && !config_singleton::get_static_menu_state(disable_rt_splitting_entry))
      rect = get_source_rect(clip->values, split, w, h);
    player->set_source_rect(rect[0], rect[1], rect[2], rect[3]);

    bool dissolving = false;
    double p = 1.0;
    if (clip->state.cd > 0.0) {
      p = static_cast<double>(timing::get_system_time_ms_64() - crossfade_start_ms) * 0.001 / clip->state.cd;
      if (p < 1.0) {
        dissolving = true;
        p = std::max(p, 0.0);
        player->set_frame_blending(false);
        if (previous_player) previous_player->set_frame_blending(false);
        const double base = clip->values.volume * render_factor;
        player->set_audio_play_speed(base * std::max(p, 0.01));
        if (previous_player && previous_container)
          previous_player->set_audio_play_speed(previous_container->values.volume * render_factor *
                                                std::max(1.0 - p, 0.01));
      }
    }
    if (!dissolving && previous_player && previous_player->is_open()) {
      previous_player->close();
      fade_a.reset();
      fade_b.reset();
      preview_texture.reset();
      output_texture.reset();
      last_drawn_position = -1.0;
    }

    gl::texture& frame_target = dissolving ? static_cast<gl::texture&>(fade_b) : output_texture;
    if (clip->values.free_run || (data != nullptr && data->global_free_run)) {
      if (!dissolving) player->set_frame_blending(clip->values.frame_blending);
      output_valid = player->draw_current(frame_target);
    } else {
      const double position = get_current_media_frame();
      // A paused player needs no new frame of its own, but the show time moves
      // it on: a new position draws as well.
      if (player->needs_frame() || position != last_drawn_position || !frame_target.is_valid()) {
        auto frame = static_cast<std::int64_t>(std::floor(position));
        double fraction = clip->values.frame_blending && !dissolving ? position - std::floor(position) : 0.0;
        folded_frame folded;
        if (get_folded_media_frame(folded)) {
          // The decoder counts frames from its own in point.
          frame = folded.frame - player->get_in_point();
          // Blending takes the next frame forwards: none on a held frame or a backward pass.
          if (folded.backwards || folded.held) fraction = 0.0;
        }
        if (!dissolving) player->set_frame_blending(clip->values.frame_blending);
        if (player->draw_frame(frame_target, frame, fraction)) last_drawn_position = position;
      } else {
        picture_kept = !dissolving;
      }
      output_valid = true;
    }

    if (dissolving) {
      if (previous_player && previous_player->is_open()) previous_player->draw_current(fade_a);
      if (fade_a.is_valid() || fade_b.is_valid()) {
        const int ow = std::max(fade_a.is_valid() ? fade_a.get_width() : 0, fade_b.is_valid() ? fade_b.get_width() : 0);
        const int oh =
            std::max(fade_a.is_valid() ? fade_a.get_height() : 0, fade_b.is_valid() ? fade_b.get_height() : 0);
        const bool has_alpha = (fade_a.is_valid() && (fade_a.get_format() == GL_RGBA || fade_a.get_format() == GL_RGBA8)) ||
                               (fade_b.is_valid() && (fade_b.get_format() == GL_RGBA || fade_b.get_format() == GL_RGBA8));
        output_texture.allocate(ow, oh, has_alpha ? GL_RGBA8 : GL_RGB8);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        attach(framebuffer, output_texture);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, ow, 0, oh, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4d(1, 1, 1, 1);
        if (previous_player && previous_player->is_open() && fade_a.is_valid())
          fade_a.draw(0, 0, static_cast<float>(ow), static_cast<float>(oh), false, false, false);
        glEnable(GL_BLEND);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1, 1, 1, static_cast<float>(p));
        if (fade_b.is_valid()) fade_b.draw(0, 0, static_cast<float>(ow), static_cast<float>(oh), false, false, false);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendColor(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        framebuffer.unbind();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        output_valid = true;
        cross_faded = true;
      }
    }
    return;
  }

  switch (kind) {
    case not_supported_kind:
    case clip_kind_composition:
      output_valid = true;
      break;
    case clip_kind_proxy:
      if (input1 != nullptr && input1->is_valid()) {
        output_texture.allocate(input1->get_width(), input1->get_height(), GL_RGBA8);
        output_texture.copy_from_texture(*input1);
        output_valid = true;
      }
      break;
    case clip_kind_composer: {
      int cw = w;
      int ch = h;
      if (clip->composer_.use_custom_resolution) {
        cw = std::min(cw, clip->composer_.width);
        ch = std::min(ch, clip->composer_.height);
      }
      if (cw <= 0 || ch <= 0) break;
      output_texture.allocate(cw, ch, GL_RGBA8);
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      attach(framebuffer, output_texture);
      clip->composer_.render(cw, ch);
      glColor4d(1, 1, 1, 1);
      output_valid = true;
      framebuffer.unbind();
      glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
      break;
    }
    case clip_kind_input_device:
      // The device's texture is the output, shared rather than copied.
      if (const auto device = input_device::input_device_manager::instance().get_input_device(clip->state.ii)) {
        output_texture = device->get_texture();
        output_valid = output_texture.is_valid();
      }
      break;
    case clip_kind_fx_stack:
    case clip_kind_volumetric_fx:
      render_light_fx(*clip, w, h, delta_ms, input1, input2, screen_id);
      break;
    case clip_kind_virtual_projector:
      render_virtual_projector(*clip, w, h, input1, screen_id);
      break;
    case clip_kind_fx_graph:
      render_graph(*clip, delta_ms);
      break;
    case clip_kind_particle_system:
      update_particle_graph(*clip, delta_ms);
      break;
    default:
      // Cue, VNC, shadow-session and master clips draw nothing.
      break;
  }
}

void composer::render(int w, int h) const {
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4d(1, 1, 1, 1);
  glEnable(GL_BLEND);
  for (const layer_parameters& source : source_ids) {
    layer* row = find_source_layer(source.id);
    if (row == nullptr) continue;
    const auto clip = row->get_current_container();
    // A composer never draws itself: it is the target being drawn into.
    if (!clip || clip->state.mm == clip_kind_empty || &clip->composer_ == this) continue;
    const int own_blend_mode = clip->values.blend_mode;
    const double own_alpha = clip->values.alpha;
    if (!use_source_alpha) {
      clip->values.blend_mode = source.blend_mode;
      clip->values.alpha = source.alpha;
    }
    layer* matte_layer = clip->state.cats.lsi >= 0 ? find_source_layer(clip->state.cats.lsi) : nullptr;
    gl::texture* matte = matte_layer != nullptr && matte_layer != row ? matte_layer->matte_texture() : nullptr;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    row->draw_output(w, h, false, nullptr, matte, 1.0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    clip->values.blend_mode = own_blend_mode;
    clip->values.alpha = own_alpha;
  }
  glDisable(GL_BLEND);
}

media::fx::transform_fx* get_layer_transform_fx() {
  // Made once; asked again while the factory cannot make it yet (before the
  // effects are registered).
  static std::mutex mutex;
  static std::shared_ptr<media::fx::light_fx> fx;
  std::lock_guard lock(mutex);
  auto* factory = singleton<media::fx::light_fx_factory>::get_instance();
  if (!fx && factory->is_registered()) fx = factory->create_fx("transform_3D");
  return dynamic_cast<media::fx::transform_fx*>(fx.get());
}

namespace {

// The clip's settings of the transform effect: its crop, pan, turn, blend
// mode and alpha transfer, its own colour adjustments and its correction's.
void prepare_transform(media::fx::transform_fx& fx, const layer_container& clip) {
  const parameter_values& v = clip.values;
  fx.crop_left = v.left;
  fx.crop_right = v.right;
  fx.crop_bottom = v.bottom;
  fx.crop_top = v.top;
  fx.crop_soft_edge = v.soft_edge;
  fx.crop_pan_x = v.pan_x;
  fx.crop_pan_y = v.pan_y;
  fx.crop_resize = v.resize ? 1.0 : 0.0;
  fx.rotate_x = v.rotation_x;
  fx.rotate_y = v.rotation_y;
  fx.rotate_z = v.angle;
  fx.perspective = v.perspective;
  fx.downscaling_hq = v.downscale_hq;
  fx.blend_mode = v.blend_mode;
  // The clip's alpha transfer: where the alpha comes from and how it is shaped.
  const ats_state& alpha_transfer = clip.state.cats;
  fx.alpha_brightness = alpha_transfer.ab;
  fx.alpha_contrast = alpha_transfer.ac;
  fx.alpha_gamma = alpha_transfer.ag;
  fx.alpha_invert = alpha_transfer.aiv;
  fx.disable_alpha_transfer = alpha_transfer.da;
  fx.alpha_from_intensity = alpha_transfer.afi;
  fx.show_alpha = alpha_transfer.sa;
  fx.brightness = v.brightness;
  fx.contrast = v.contrast - 1.0;
  fx.hue = v.hue;
  fx.saturation = v.saturation;
  fx.lightness = 0.0;
  double gamma[3] = {v.gamma, v.gamma, v.gamma};
  double gain[3] = {v.color_r, v.color_g, v.color_b};
  bool invert[3] = {false, false, false};
  double levels[4] = {0.0, 1.0, 0.0, 1.0};
  double tints[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  fx.curves_enabled = false;
  if (const color_correction* cc = clip.state.ccs.get()) {
    fx.brightness += cc->brightness;
    fx.contrast += cc->contrast;
    fx.hue += cc->hue;
    fx.saturation *= cc->saturation;
    fx.lightness = cc->lightness;
    const double gammas[3] = {cc->gamma_r, cc->gamma_g, cc->gamma_b};
    const double gains[3] = {cc->gain_r, cc->gain_g, cc->gain_b};
    const bool inverts[3] = {cc->invert_r, cc->invert_g, cc->invert_b};
    for (int k = 0; k < 3; ++k) {
      gamma[k] *= gammas[k];
      gain[k] *= gains[k];
      invert[k] = inverts[k];
    }
    levels[0] = cc->input_black_level;
    levels[1] = cc->input_white_level;
    levels[2] = cc->output_black_level;
    levels[3] = cc->output_white_level;
    tints[0] = cc->shadows_hue;
    tints[1] = cc->shadows_gain;
    tints[2] = cc->midtones_hue;
    tints[3] = cc->midtones_gain;
    tints[4] = cc->highlights_hue;
    tints[5] = cc->highlights_gain;
    if (!cc->curves.is_identity) {
      const oxel::picture<4>& lookup = cc->curves.lookup_picture;
      fx.curves_enabled = true;
      fx.curves_map.width = lookup.width();
      fx.curves_map.height = lookup.height();
      fx.curves_map.bytes.assign(lookup.data(), lookup.data() + 4 * static_cast<std::size_t>(lookup.width()) *
                                                                 static_cast<std::size_t>(lookup.height()));
    }
  }
  fx.gamma_r = gamma[0];
  fx.gamma_g = gamma[1];
  fx.gamma_b = gamma[2];
  fx.color_r = gain[0];
  fx.color_g = gain[1];
  fx.color_b = gain[2];
  fx.invert_r = invert[0];
  fx.invert_g = invert[1];
  fx.invert_b = invert[2];
  fx.input_black_level = levels[0];
  fx.input_white_level = levels[1];
  fx.output_black_level = levels[2];
  fx.output_white_level = levels[3];
  fx.shadows_hue = tints[0];
  fx.shadows_gain = tints[1];
  fx.midtones_hue = tints[2];
  fx.midtones_gain = tints[3];
  fx.highlights_hue = tints[4];
  fx.highlights_gain = tints[5];
}

// The part of the whole picture a drawn picture holds, and the texel scale
// from the record's pixels to the picture's texels.
struct sub_picture_placement {
  video::frame_region region;
  double sx = 1.0;
  double sy = 1.0;
  bool active = false;

  // The texture matrix of the picture's unit (0), which the programs read
  // their coordinates through: texel coordinates over the whole picture,
  // shifted by `x_shift` texels and by the part's corner upwards, scaled by
  // whole / part.
  void load_matrix(double x_shift) const {
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslated(x_shift, -sy * region.region_y, 0.0);
    if (region.region_width > 0 && region.region_height > 0)
      glScaled(static_cast<double>(region.frame_width) / region.region_width,
               static_cast<double>(region.frame_height) / region.region_height, 1.0);
    glMatrixMode(GL_MODELVIEW);
  }
  static void reset_matrix() {
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
};

// Samples outside the texture read transparent black while it lives; the
// texture's wrap modes and border colour are put back afterwards.
class border_clamp {
 public:
  explicit border_clamp(gl::texture& texture) : target_(texture.get_target()), id_(texture.get_id()) {
    glBindTexture(target_, id_);
    glGetTexParameteriv(target_, GL_TEXTURE_WRAP_S, &wrap_s_);
    glGetTexParameteriv(target_, GL_TEXTURE_WRAP_T, &wrap_t_);
    glGetTexParameterfv(target_, GL_TEXTURE_BORDER_COLOR, border_.data());
    const std::array<GLfloat, 4> transparent{0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(target_, GL_TEXTURE_BORDER_COLOR, transparent.data());
    glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  }
  ~border_clamp() {
    glBindTexture(target_, id_);
    glTexParameteri(target_, GL_TEXTURE_WRAP_S, wrap_s_);
    glTexParameteri(target_, GL_TEXTURE_WRAP_T, wrap_t_);
    glTexParameterfv(target_, GL_TEXTURE_BORDER_COLOR, border_.data());
  }
  border_clamp(const border_clamp&) = delete;
  border_clamp& operator=(const border_clamp&) = delete;

 private:
  GLenum target_;
  GLuint id_;
  GLint wrap_s_ = GL_CLAMP_TO_EDGE;
  GLint wrap_t_ = GL_CLAMP_TO_EDGE;
  std::array<GLfloat, 4> border_{};
};

// The record of what part of the whole picture `picture` holds: a Media
// clip's open player gives its own, other clips the layer's; the scale takes
// the record's pixels to the picture's texels.
sub_picture_placement choose_sub_picture(const layer_container& clip, const gl::texture& picture,
                                         const show_player* player, const video::frame_region& own) {
  sub_picture_placement chosen;
  const bool from_player = clip.state.mm == clip_kind_media && player != nullptr && player->is_open();
  chosen.region = from_player ? player->get_frame_region() : own;
  const video::frame_region& r = chosen.region;
  if (r.region_width >= 1 && r.region_height >= 1 && (from_player || r.frame_height > 0)) {
    chosen.sx = static_cast<double>(picture.get_width()) / r.region_width;
    chosen.sy = static_cast<double>(picture.get_height()) / r.region_height;
  }
  chosen.active = r.frame_width > 0;
  return chosen;
}

}  // namespace

void layer::draw_clip(const layer_container& clip, int width, int height, bool wrap, gl::texture& picture,
                      gl::texture* second_input, double brightness, bool apply_blend) {
  if (!picture.is_valid()) return;
  media::fx::transform_fx* fx = get_layer_transform_fx();
  if (fx == nullptr) return;
  const parameter_values& v = clip.values;
  const double a = clip.fade_level * v.alpha * alpha;
  std::array<double, 4> colour{brightness, brightness, brightness, a};
  const GLboolean blending = glIsEnabled(GL_BLEND);
  if (apply_blend) {
    glEnable(GL_BLEND);
    colour = set_layer_blend_state(v.blend_mode, a, brightness);
  }
  glColor4d(colour[0], colour[1], colour[2], colour[3]);

  prepare_transform(*fx, clip);
  const gl::texture_rectangle empty;
  fx->set_input(0, picture);
  fx->set_input(2, second_input != nullptr ? *second_input : static_cast<const gl::texture&>(empty));
  const bool shader_blend = media::fx::transform_fx::is_shader_blend_mode(v.blend_mode);
  const sub_picture_placement part = choose_sub_picture(clip, picture, player.get(), sub_picture);
  // One placement over a whole single-sampled 8-bit target reads the pixels
  // below in the program, as a copy of them would give.
  fx->blend_over_target = shader_blend && !wrap && !part.active &&
                          fx->can_blend_over_target(width, height, static_cast<float>(v.size_x),
                                                    static_cast<float>(v.size_y)) &&
                          target_matches_its_copy(width, height);
  if (shader_blend && !fx->blend_over_target) {
    // The program blends against a copy of what is drawn already.
    GLint rect[4] = {0, 0, width, height};
    if (width <= 1 && height <= 1) glGetIntegerv(GL_VIEWPORT, rect);
    destination_copy.copy_from_framebuffer(rect[0], rect[1], rect[2], rect[3], GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE);
    fx->set_input(1, destination_copy);
  } else {
    fx->set_input(1, empty);
  }
  const auto place = [&](double x) {
    if (clip.state.mm == clip_kind_cue) return;
    fx->apply(width, height, static_cast<float>(x), static_cast<float>(v.position_y), 0.0f,
              static_cast<float>(v.center_x), static_cast<float>(v.center_y), static_cast<float>(v.size_x),
              static_cast<float>(v.size_y));
  };
  if (!part.active) {
    place(v.position_x);
    if (wrap) place(v.position_x + 1.0);
  } else {
    // The picture's texels are moved to where its part lies in the whole
    // picture; around the part the picture is transparent.
    const border_clamp clamped(picture);
    part.load_matrix(-part.sx * part.region.region_x);
    place(v.position_x);
    if (wrap) {
      part.load_matrix((part.region.frame_width - part.region.region_x) * part.sx);
      place(v.position_x + 1.0);
    }
    sub_picture_placement::reset_matrix();
  }
  // The effect is shared by every layer and outlives their pictures: it keeps
  // no handle on them between draws.
  for (int input = 0; input < 3; ++input) fx->set_input(input, empty);
  fx->blend_over_target = false;
  glColor4d(1, 1, 1, 1);
  if (apply_blend) {
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!blending) glDisable(GL_BLEND);
  }
}

video::frame_region layer::get_output_region() const {
  const auto clip = get_current_container();
  if (clip && clip->state.mm == clip_kind_media && player && player->is_open()) return player->get_frame_region();
  return sub_picture;
}

void layer::draw_output(int width, int height, bool split, gl::texture* source, gl::texture* matte,
                        double factor) {
  const auto clip = get_current_container();
  if (!clip) return;
  gl::texture* picture = source != nullptr ? source : (output_valid ? &output_texture : nullptr);
  if (picture == nullptr || !picture->is_valid()) return;
  draw_clip(*clip, width, height, split, *picture, matte, factor, true);
}

}  // namespace oxel::show
