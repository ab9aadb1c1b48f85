#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/singleton.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"

namespace oxel::show {

namespace {

// The static menu entry "Canvas splitting (WIP)".
constexpr int canvas_splitting_entry = 42;
// The static menu entry "Force Root Rendering".
constexpr int force_root_rendering_entry = 23;

void push_ortho(double left, double right, double bottom, double top) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(left, right, bottom, top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void pop_ortho() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// A layer whose only clip is the master clip stands for the link source.
bool holds_only_master_clip(const layer* row) {
  return row != nullptr && row->containers.size() == 1 && row->containers.front()->state.mm == clip_kind_master;
}

// An effect clip that snaps to its source takes the source clip's place on
// the canvas and the source's colour values.
void snap_to_source(layer& row, layer_container& clip, const layer& source) {
  if (const auto from = source.get_current_container()) {
    const parameter_values& s = from->values;
    parameter_values& v = clip.values;
    v.position_x = s.position_x;
    v.position_y = s.position_y;
    v.size_x = s.size_x;
    v.size_y = s.size_y;
    v.rotation_x = s.rotation_x;
    v.rotation_y = s.rotation_y;
    v.angle = s.angle;
    v.translate_z = s.translate_z;
    v.center_x = s.center_x;
    v.center_y = s.center_y;
  }
  if (source.player == nullptr ||
      !source.player->get_color(row.aux_real_1, row.aux_real_2, row.aux_real_3)) {
    row.aux_real_1 = source.aux_real_1;
    row.aux_real_2 = source.aux_real_2;
    row.aux_real_3 = source.aux_real_3;
  }
}

// Before a graph clip's or a particle system clip's layer updates its graph,
// the graph's texture sources take the pictures of the layers the clip chose
// for them (none: an empty picture) and its time sources the clip's time.
void feed_graph(int graph_id, const std::map<int, int>& picture_sources, const sub_sequence& screen,
                const sub_sequence* root, double clip_time_ms) {
  graph::graph* g = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(graph_id);
  if (g == nullptr) return;
  for (const auto& [module_id, layer_id] : picture_sources) {
    graph::graph_module* module = g->find_module_by_id(module_id);
    auto* source = dynamic_cast<graph::graph_texture_source_module*>(module);
    if (source == nullptr || !module->is_type(graph::graph_module::texture_source_type)) continue;
    const layer* picture = layer_id >= 0 ? screen.find_layer(layer_id, root) : nullptr;
    source->set_texture(picture != nullptr && picture->output_valid ? picture->output_texture
                                                                     : gl::texture_rectangle());
  }
  for (graph::graph_module* module : g->get_modules_of_type(graph::graph_time_source_module::time_source_type))
    if (auto* time = dynamic_cast<graph::graph_time_source_module*>(module))
      time->set_time(timing::time(clip_time_ms * 1000.0));
}

// The values of a clip's colour correction that its layer's draw reads.
void add_correction(picture_signature& out, const color_correction& cc) {
  for (const double value : {cc.brightness, cc.contrast, cc.hue, cc.saturation, cc.lightness, cc.gamma_r, cc.gamma_g,
                             cc.gamma_b, cc.gain_r, cc.gain_g, cc.gain_b, cc.input_black_level, cc.input_white_level,
                             cc.output_black_level, cc.output_white_level, cc.shadows_hue, cc.shadows_gain,
                             cc.midtones_hue, cc.midtones_gain, cc.highlights_hue, cc.highlights_gain})
    out.add(value);
  for (const bool invert : {cc.invert_r, cc.invert_g, cc.invert_b}) out.add(invert);
  out.add(cc.curves.is_identity);
  if (cc.curves.is_identity) return;
  const oxel::picture<4>& lookup = cc.curves.lookup_picture;
  out.add(lookup.width());
  out.add(lookup.height());
  out.add_bytes(lookup.data(), 4 * static_cast<std::size_t>(lookup.width()) * static_cast<std::size_t>(lookup.height()));
}

// What the compose pass draws from, after the layers rendered: the target,
// the canvas part and, per layer, its picture's revision and every value
// the layer's draw reads. Empty when that cannot be told: a linked input or
// a master layer pass (pictures without a revision), a lighting output.
picture_signature compose_inputs(const sub_sequence& s, const sub_sequence* root, const gl::texture& target,
                                 GLint internal_format, const std::array<double, 4>& canvas, int full_width,
                                 int full_height, bool linked, bool master_pass) {
  picture_signature out;
  if (linked || master_pass || s.render_output_id >= 0 || !target.is_valid()) return out;
  out.add(target.get_id());
  out.add(target.get_width());
  out.add(target.get_height());
  out.add(internal_format);
  out.add(canvas);
  out.add(full_width);
  out.add(full_height);
  // The master layer's alpha scales every other layer, shown or not.
  out.add(s.layers.empty() ? 1.0 : s.layers.front()->alpha);
  for (const layer* row : s.layers) {
    out.add(row);
    out.add(row->layer_flag);
    out.add(row->visible);
    // The compose pass leaves out a hidden layer (its outputs are let go).
    if (!row->layer_flag || !row->visible) continue;
    out.add(row->alpha);
    out.add(row->output_valid);
    out.add(row->output_revision);
    out.add(row->get_output_region());
    const auto clip = row->get_current_container();
    out.add(clip.get());
    if (!clip) continue;
    if (const color_correction* cc = clip->state.ccs.get()) add_correction(out, *cc);
    out.add(clip->state.mm);
    out.add(clip->fade_level);
    out.add(clip->values);
    out.add(clip->state.cats);
    if (const int matte_id = clip->state.cats.lsi; matte_id >= 0) {
      const layer* source = s.find_layer(matte_id, root);
      out.add(source);
      if (source != nullptr) {
        out.add(source->output_valid);
        out.add(source->output_revision);
      }
    }
  }
  return out;
}

}  // namespace

layer* sub_sequence::find_layer(int layer_id, const sub_sequence* root) const {
  if (layer* found = find_layer(layer_id)) return found;
  return root != nullptr ? root->find_layer(layer_id) : nullptr;
}

void sub_sequence::render(const timing::time& at, int width, int height, double speed, gl::texture* link_source,
                          sub_sequence* root, bool forced_empty, GLint internal_format) {
  const timing::time t = ite ? time_engine_.get_current_time() : at;
  // A lighting surface renders once more for each of the scene's outputs,
  // into that output's own texture.
  gl::texture* target = &output_texture;
  if (render_output_id >= 0) {
    target = &render_outputs[render_output_id];
    singleton<graph::graph_manager>::get_instance()->reset_all();
  }
  singleton<media::fx::light_fx_factory>::get_instance()->view_primitive_id = render_output_id;

  const layer* master = layers.empty() ? nullptr : layers.front();
  const bool empty = layers.empty() || !visible || (layers.size() == 1 && link_source == nullptr) ||
                     !master->visible || !(master->alpha > 0.0) || forced_empty;
  if (empty) {
    if (target->is_valid() && target->get_width() == 1 && target->get_height() == 1 &&
        cleared_colour == empty_clear_colour)
      return;
    width = height = 1;
  }

  const math::quad& canvas =
      config_singleton::get_static_menu_state(canvas_splitting_entry) || data == nullptr ? screen_split : data->canvas_quad;
  const auto v0 = canvas.get_vertex(0);
  const auto v2 = canvas.get_vertex(2);
  const double x0 = v0[0], y0 = v0[1], x2 = v2[0], y2 = v2[1];
  const int full_width = width;
  const int full_height = height;
  if (!empty) {
    if (x0 < x2 && x2 - x0 < 1.0) width = static_cast<int>((x2 - x0) * width);
    if (y0 < y2 && y2 - y0 < 1.0) height = static_cast<int>((y2 - y0) * height);
    width = std::max(width, 1);
    height = std::max(height, 1);
  }

  target->allocate(width, height, internal_format);
  const bool master_pass = !empty && has_master_layer_pass();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  framebuffer.bind();
  if (master_pass) {
    previous_output_texture.allocate(width, height, internal_format);
    framebuffer.attach_texture(previous_output_texture, 0);
  } else {
    framebuffer.attach_texture(*target, 0);
  }
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);

  if (empty) {
    glClearColor(empty_clear_colour[0], empty_clear_colour[1], empty_clear_colour[2], empty_clear_colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    cleared_colour = empty_clear_colour;
    mark_picture_changed();
  } else {
    // Layer pass: every active layer renders its clip into its own output.
    // Effects draw their unit quads in the projection in force, which maps
    // the unit square onto the target they are given.
    push_ortho(0, 1, 0, 1);
    for (layer* row : layers) {
      if (!row->layer_flag || !row->visible) {
        row->release_outputs();
        continue;
      }
      row->aux_real_1 = row->aux_real_2 = row->aux_real_3 = 0.0;
      const auto clip = row->get_current_container();
      if (!clip || clip->state.mm == clip_kind_empty) continue;
      layer* a = clip->state.fs1 >= 0 ? find_layer(clip->state.fs1, root) : nullptr;
      layer* b = clip->state.fs2 >= 0 ? find_layer(clip->state.fs2, root) : nullptr;
      gl::texture* input1 = nullptr;
      gl::texture* input2 = nullptr;
      if (a != nullptr) input1 = holds_only_master_clip(a) ? link_source : &a->output_texture;
      if (a != nullptr && holds_only_master_clip(a)) input2 = link_source;
      else if (b != nullptr) input2 = &b->output_texture;
      // A Proxy clip's copy of its source's picture holds the part of the
      // whole picture that the source's does; other clips' pictures are whole.
      const bool copies_source = clip->state.mm == clip_kind_proxy && a != nullptr && !holds_only_master_clip(a);
      row->sub_picture = copies_source ? a->get_output_region() : video::frame_region{};
      const bool effect = clip->state.mm == clip_kind_fx_stack || clip->state.mm == clip_kind_volumetric_fx;
      if (effect && a != nullptr && clip->values.snap_to_source) snap_to_source(*row, *clip, *a);
      // The clip's own time: since its start, or its stopwatch when it runs freely.
      const bool free = clip->values.free_run || (data != nullptr && data->global_free_run);
      const double clip_time_ms =
          free ? static_cast<double>(row->get_composition_position()) : (t - clip->start).get_usec() * 1e-3;
      if (clip->state.mm == clip_kind_fx_graph)
        feed_graph(clip->state.fxts.fxtid, clip->state.fxts.fxtsrcs, *this, root, clip_time_ms);
      if (clip->state.mm == clip_kind_particle_system)
        feed_graph(clip->state.pss.psid, clip->state.pss.tsid, *this, root, clip_time_ms);
      if (clip->state.mm == clip_kind_fx_stack && clip->state.fxs) clip->state.fxs->time.from_milliseconds(clip_time_ms);
      if (clip->state.mm == clip_kind_composer) {
        // The composer may draw any layer of this screen, then of the root.
        clip->composer_.candidate_layers = layers;
        if (root != nullptr && root != this)
          clip->composer_.candidate_layers.insert(clip->composer_.candidate_layers.end(), root->layers.begin(),
                                                  root->layers.end());
      }
      row->render(full_width, full_height, speed, input1, input2, screen_id, screen_split);
    }
    pop_ortho();
    // The layers' own renders set viewports of their own.
    glViewport(0, 0, width, height);
    picture_signature inputs =
        compose_inputs(*this, root, *target, internal_format, {x0, y0, x2, y2}, full_width, full_height,
                       link_source != nullptr && link_source->is_valid(), master_pass);
    // The same inputs as last time: the target holds the picture they give,
    // and the compose pass is left out.
    const bool unchanged = !inputs.empty() && inputs == compose_signature;
    if (!unchanged) {
      mark_picture_changed();
      compose_signature = std::move(inputs);
    }

    // Compose pass, bottom layer first, in pixels of the whole canvas.
    target->set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    target->set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    if (!unchanged) {
      push_ortho(full_width * x0, full_width * x2, full_height * y0, full_height * y2);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (link_source != nullptr && link_source->is_valid()) {
        glColor4d(1, 1, 1, 1);
        link_source->draw(static_cast<float>(full_width * x0), static_cast<float>(full_height * y0),
                          static_cast<float>(full_width * (x2 - x0)), static_cast<float>(full_height * (y2 - y0)),
                          false, false, false);
      }
      const double master_alpha = master != nullptr ? master->alpha : 1.0;
      for (layer* row : layers) {
        const auto clip = row->get_current_container();
        if (!clip || clip->state.mm == clip_kind_empty || !row->layer_flag || !row->visible) continue;
        // The master layer carries no picture of its own: it scales the others
        // and draws the whole composition in the master-layer pass.
        if (row == master) continue;
        // The clip's matte layer gives the alpha it is cut by.
        gl::texture* matte = nullptr;
        if (const int matte_id = clip->state.cats.lsi; matte_id >= 0)
          if (layer* source = find_layer(matte_id, root); source != nullptr && source != row)
            matte = source->matte_texture();
        row->draw_output(full_width, full_height, x2 > 1.001, nullptr, matte, master_alpha);
      }
      pop_ortho();
    }

    if (master_pass) {
      framebuffer.attach_texture(*target, 0);
      push_ortho(0, width, 0, height);
      glClear(GL_COLOR_BUFFER_BIT);
      layer* first = layers.front();
      const auto clip = first->get_current_container();
      if (first->layer_flag && first->visible && clip && clip->state.mm != clip_kind_empty)
        first->draw_output(width, height, false, &previous_output_texture, nullptr, 1.0);
      pop_ortho();
    }
    if (!blending) glDisable(GL_BLEND);
  }

  framebuffer.detach_texture(0);
  framebuffer.unbind();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void sub_sequence::cross_tex(gl::texture& other, double x) {
  if (x < 0.0) return;
  if (!OXEL_ASSERT(other.is_valid(), "cross_tex.is_valid()")) return;
  mark_picture_changed();
  if (x == 0.0) {
    output_texture.copy_from_texture(other);
    return;
  }
  const int w = other.get_width();
  const int h = other.get_height();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  previous_output_texture.allocate(w, h, other.get_format());
  framebuffer.bind();
  framebuffer.attach_texture(previous_output_texture, 0);
  glViewport(0, 0, w, h);
  push_ortho(0, 1, 0, 1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4d(1, 1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
  glBlendColor(1, 1, 1, static_cast<float>(1.0 - x));
  other.draw(0, 0, 1, 1, false, false, false);
  glBlendColor(1, 1, 1, static_cast<float>(x));
  if (output_texture.is_valid()) output_texture.draw(0, 0, 1, 1, false, false, false);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBlendColor(1, 1, 1, 1);
  pop_ortho();
  framebuffer.detach_texture(0);
  framebuffer.unbind();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  output_texture.copy_from_texture(previous_output_texture);
}

void sequence::update_layers(const timing::time& t, bool force_all, bool focus_current_layer) {
  // The focused layer: rendered even while it draws nothing, so that its
  // editor shows its picture.
  int focus = -1;
  if (force_all && focus_current_layer)
    for (const sub_sequence* part : sub_sequences)
      if (part->current_layer_id != -1) {
        focus = part->current_layer_id;
        break;
      }
  const bool force = config_singleton::get_static_menu_state(force_root_rendering_entry) || force_all || is_compo;
  update_container_mappings(t);
  update_layer_activity(t, focus, force);
}

}  // namespace oxel::show

namespace oxel::show {

namespace {

// The static menu entry "RGBA 16-bit FP timeline".
constexpr int float_timeline_entry = 36;

// Reports an assertion of one site at most once per 1000 ms.
void report_throttled(std::int64_t& last_ms, bool condition, const char* text) {
  if (condition) return;
  const std::int64_t now = timing::get_system_time_ms_64();
  if (last_ms != 0 && now - last_ms < 1000) return;
  last_ms = now;
  OXEL_ASSERT(false, text);
}

struct resolution_report_stamps {
  std::int64_t root_missing = 0;
  std::int64_t root_small = 0;
  std::int64_t screen_missing = 0;
  std::int64_t screen_small = 0;
};

resolution_report_stamps& report_stamps() {
  static resolution_report_stamps stamps;
  return stamps;
}

}  // namespace

void sequence::render(const timing::time& t, double speed) {
  const bool float_outputs = config_singleton::get_static_menu_state(float_timeline_entry);
  const auto linked_output = [this](const sub_sequence* s) -> gl::texture* {
    if (s->linked_id < 0) return nullptr;
    sub_sequence* linked = find_sub_sequence(s->linked_id);
    return linked != nullptr ? &linked->output_texture : nullptr;
  };
  auto& stamps = report_stamps();

  sub_sequence* root = nullptr;
  for (sub_sequence* s : sub_sequences)
    if (s->screen_id == -1) {
      root = s;
      break;
    }
  if (root != nullptr) {
    int width = 1920;
    int height = 1080;
    const auto found = resolutions.find(-1);
    report_throttled(stamps.root_missing, found != resolutions.end(),
                     "sequence::render() : sub sequence resolution not found");
    if (found != resolutions.end()) {
      width = found->second.first;
      height = found->second.second;
      if (width < 16 || height < 16) {
        report_throttled(stamps.root_small, false,
                         "sequence::render() : invalid sub sequence resolution : will use 16x16");
        width = height = 16;
      }
    }
    root->render(t, width, height, speed, linked_output(root), nullptr, false,
                 float_outputs ? GL_RGBA16F : GL_RGB);
  }

  for (sub_sequence* s : sub_sequences) {
    // An inactive sub-sequence is one of a screen this station does not
    // show (its object is not in the scene): it has nothing to render into.
    if (s == root || s->ite || !s->active) continue;
    bool forced_empty = false;
    GLint format = GL_RGB;
    sg::object* object = sg_ != nullptr ? sg_->get_object_primitive(s->screen_id) : nullptr;
    if (object != nullptr) {
      const bool shadow = object->get_blend_mode() == sg::blending_shadow_projection;
      // The scene's numbering of display modes, the one its files store: a
      // projection surface (0) carries its screen's picture, a decorative
      // object (1) none.
      forced_empty = object->is_decorative() || shadow || !(object->get_visibility() > 0.0);
      if (shadow) s->empty_clear_colour = {0.6f, 0.0f, 0.0f, 1.0f};
      s->screen_split = object->get_splitting() ? object->get_splitting_quad() : math::quad::make_unit();
      if (object->get_use_alpha()) format = GL_RGBA;
    }
    const auto found = resolutions.find(s->screen_id);
    report_throttled(stamps.screen_missing, found != resolutions.end(),
                     "sequence::render() : sub sequence resolution not found");
    int width = found != resolutions.end() ? found->second.first : 0;
    int height = found != resolutions.end() ? found->second.second : 0;
    if (width < 16 || height < 16) {
      report_throttled(stamps.screen_small, false,
                       "sequence::render() : invalid sub sequence resolution : will use 16x16");
      width = height = 16;
    }
    if (float_outputs) format = GL_RGBA16F;
    forced_empty = forced_empty || !s->render_flag;
    s->render_flag = true;
    s->render(t, width, height, speed, linked_output(s), root, forced_empty, format);
    const bool lighting = object != nullptr && object->get_display_mode() == sg::display_lighting_surface;
    if (lighting) {
      for (const int output_id : sg_->get_output_ids()) {
        s->render_output_id = output_id;
        s->render(t, width, height, speed, linked_output(s), root, forced_empty, format);
      }
      s->render_output_id = -1;
    }
    if (object != nullptr) {
      s->empty_clear_colour = {0.0f, 0.0f, 0.0f, 0.0f};
      if (publish_to_screens) {
        object->set_texture(s->output_texture, data != nullptr ? data->canvas_quad : math::quad::make_unit());
        object->set_content_map(lighting ? s->render_outputs : sg::primitive::content_map());
      }
    }
  }

  // While colour correction works on the current screen's output, it
  // previews the last sub-sequence of that screen.
  if (publish_to_screens && singleton<color_correction_interface>::exists()) {
    auto* service = singleton<color_correction_interface>::get_instance();
    if (service->get_target_mode() == 1) {
      sub_sequence* shown = nullptr;
      for (sub_sequence* s : sub_sequences)
        if (s->screen_id == current_screen_id) shown = s;
      if (shown != nullptr) service->set_preview_source(&shown->output_texture);
    }
  }
}

}  // namespace oxel::show
