/*
 * Runs a block as a light effect: the incoming picture goes into a shared texture, the block
 * renders from it, and its output is drawn into the host's target. On each frame render checks the
 * surfaces, loads the chosen playlist file when reload is set, switches the layer, rebuilds the
 * parameters when they are dirty and then pushes their values to the block. Two maps tie positions
 * in the current property list to parameter ids, so they are valid only for the layer they were
 * built for. refresh_panel carries values the other way, from readable properties to the
 * parameters.
 */
#include "oxel/media/fx/notch_plugin_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/graph/graph_module.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/notch/notch_manager.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/config_singleton.h"
#include "oxel/math/quaternion.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

std::vector<media> plugin_items() {
  media_system* system = graph::graph_module::get_media_system();
  if (system == nullptr) return {};
  return system->get_media_library().get_playlist_media_items("Plugin");
}

// These kinds have one slider and one parameter id per component. Pose and camera records are
// float properties too, but take a single id for the choice of a scene object.
bool takes_value_slots(const notch_property& p) {
  return p.kind() == notch_kind_float || p.kind() == notch_kind_colour;
}

void shared_texture_free(std::unique_ptr<notch_shared_texture>& texture) {
  if (texture) texture->release();
  texture.reset();
}

}  // namespace

notch_plugin_fx::notch_plugin_fx() : light_fx(get_display_name(), "notch_plugin_fx", 1) {
  declare_fixed_parameters(0, 0, 0);
  // Placeholder sliders fill the ids first_slot_id to first_slot_id + slot_count - 1 until
  // rebuild_parameters puts the block's own parameters there.
  for (int slot = 0; slot < slot_count; ++slot)
    add_parameter(fx_parameter("param " + std::to_string(slot), first_slot_id + slot, fx_parameter_type::slider, 0, 0,
                               100, 0, ""));
}

notch_plugin_fx::~notch_plugin_fx() = default;

void notch_plugin_fx::declare_fixed_parameters(int filename_value, int layer_value, double persistent_value) {
  const std::vector<media> items = plugin_items();
  fx_parameter filename("filename", filename_id, fx_parameter_type::combo, 0, 0, 100, 0, "");
  for (std::size_t i = 0; i < items.size(); ++i) {
    filename.add_item(items[i].get_name(), static_cast<int>(i));
    // The block's file is looked up by name, so the selection follows it when the playlist changes
    // order: with c chosen from a, b, c the value becomes 2 whatever was passed in. Of two equal
    // names the last wins.
    if (items[i].get_name() == block_file_name && !block_file_name.empty()) filename_value = static_cast<int>(i);
  }
  filename.max_value = std::max(100.0, static_cast<double>(items.size()) - 1.0);
  filename.value = filename_value;
  add_parameter(filename);
  fx_parameter layer("layer", layer_id, fx_parameter_type::combo, layer_value, 0, 100, 0, "");
  if (instance != nullptr && instance->layer_list)
    for (std::size_t i = 0; i < instance->layer_list->entries.size(); ++i)
      layer.add_item(instance->layer_list->entries[i], static_cast<int>(i));
  add_parameter(layer);
  add_parameter(fx_parameter("Persistent Memory", persistent_memory_id, fx_parameter_type::toggle, persistent_value, 0,
                             1, 0, ""));
}

std::string notch_plugin_fx::get_block_file_name(int idx) {
  const std::vector<media> media_list = plugin_items();
  if (idx < 0 || idx >= static_cast<int>(media_list.size())) return "";
  return media_list[static_cast<std::size_t>(idx)].get_name();
}

bool notch_plugin_fx::unload_block() {
  if (instance == nullptr) return false;
  // With Persistent Memory on, the library stays loaded without instances, so a later load of the
  // same file only has to create an instance.
  NOTCH_MANAGER->release_block(instance, get_parameter(persistent_memory_id).value <= 0.5);
  instance = nullptr;
  panel_dirty = true;
  // The maps still describe the old block; this flag makes render rebuild them before the next
  // push.
  parameters_dirty = true;
  return true;
}

void notch_plugin_fx::load_block(const std::string& path) {
  notch_manager& manager = *NOTCH_MANAGER;
  if (!manager.is_ready()) return;
  // The old block goes first, so a failed load leaves the effect without one. A failure answers
  // -1, which get_instance turns into null.
  unload_block();
  log_info.begin_message("fx.notch") << "Loading Notch plugin : " << path << log_end;
  instance = manager.get_instance(manager.load_block(path, {"+logfile 0", "+debug 0"}));
  if (instance == nullptr)
    log_error.begin_message("fx.notch") << " Notch FX - failed to load plugin: " << path << log_end;
  else
    log_info.begin_message("fx.notch") << " Notch FX - loaded successfully" << log_end;
}

void notch_plugin_fx::prepare_surfaces(int output_width, int output_height, int input_width_now,
                                       int input_height_now) {
  notch_manager& manager = *NOTCH_MANAGER;
  // is_ready turns true once both device objects exist, even when no device came out of it, so the
  // setup is not repeated on each frame.
  if (!manager.is_ready()) {
    std::cout << "NOTCH_MANAGER->init_d3d_gl()" << std::endl;
    manager.init_d3d_gl();
    reload = true;
  }
  if (!manager.has_device() || output_width <= 0 || output_height <= 0) return;
  if (output_width == render_width && output_height == render_height && input_width_now == input_width &&
      input_height_now == input_height)
    return;
  render_width = output_width;
  render_height = output_height;
  input_width = input_width_now;
  input_height = input_height_now;
  log_info.begin_message("fx.notch") << "Notch FX - resetting render resolution : " << output_width << "x"
                                     << output_height << log_end;
  notch_gl_device& gl_side = *manager.get_gl_device();
  notch_d3d_device& d3d = *manager.get_d3d_device();
  shared_texture_free(output_texture);
  shared_texture_free(input_texture);
  output_texture.reset(gl_side.create_shared_texture(output_width, output_height, platform::notch::format_rgba8, d3d));
  input_texture.reset(gl_side.create_shared_texture(input_width, input_height, platform::notch::format_rgba8, d3d));
  std::cout << "NOTCH texture reset - complete" << std::endl;
  panel_dirty = true;
}

void notch_plugin_fx::free_gl() {
  shared_texture_free(output_texture);
  shared_texture_free(input_texture);
  parameter_to_property.clear();
  property_to_parameter.clear();
  unload_block();
  // Zero sizes make prepare_surfaces build new textures, and reload with the kept block_file_name
  // brings the same block back on the next render.
  render_width = render_height = input_width = input_height = 0;
  previous_time = 0.0;
  panel_dirty = true;
  parameters_dirty = true;
  reload = true;
}

std::string notch_parameter_name(const std::string& property_name) {
  // "Exposable Speed (Main)" becomes "Speed". The cut is at the first blank followed by a bracket;
  // without one, find answers npos and substr keeps the whole name.
  std::string name = property_name.substr(0, property_name.find(" ("));
  const std::string marker = "Exposable ";
  for (std::size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at)) name.erase(at, marker.size());
  return name;
}

notch_parameter_layout lay_out_notch_parameters(const std::vector<notch_property*>& properties,
                                                const std::vector<fx_parameter>& kept, int first_id, int last_id,
                                                sg::scene_graph* scene) {
  constexpr std::size_t max_entries = 256;
  static const char* const axis_suffix[] = {" X", " Y", " Z", " W"};
  static const char* const colour_suffix[] = {" R", " G", " B", " A"};
  notch_parameter_layout layout;
  // Ids are handed out in order: a float of 3 components at 10 takes 10, 11 and 12, and the next
  // property starts at 13. property_to_parameter holds the first id, 10, while
  // parameter_to_property maps all three back to the position.
  int n = first_id;
  for (std::size_t position = 0; position < properties.size(); ++position) {
    const notch_property& p = *properties[position];
    const int index = static_cast<int>(position);
    const bool sliders = takes_value_slots(p);
    const int ids = sliders ? static_cast<const notch_float_property&>(p).count : 1;
    // last_id is included: with 100 as the last, 3 components fit at 98 but not at 99. The layout
    // ends at the first property that does not fit, so none is placed in part and later ones are
    // left out.
    if (n + ids - 1 > last_id) break;
    const std::string name = notch_parameter_name(p.name);
    // The last parameter of that name before the rebuild (for a text, else the last text).
    const fx_parameter* before = nullptr;
    // Only texts and scene choices take up the kept parameter; sliders and lists start from the
    // value in the property record.
    for (const fx_parameter& k : kept)
      if (k.name == name) before = &k;
    if (before == nullptr && p.kind() == notch_kind_string)
      for (const fx_parameter& k : kept)
        if (k.type == fx_parameter_type::text) before = &k;
    if (ids > 0) layout.property_to_parameter[index] = n;
    for (int c = 0; c < ids; ++c) layout.parameter_to_property[n + c] = index;
    if (sliders) {
      const auto& f = static_cast<const notch_float_property&>(p);
      for (int c = 0; c < f.count; ++c) {
        const char* const* suffix = p.kind() == notch_kind_colour ? colour_suffix : axis_suffix;
        // A colour named Tint with 3 components gives Tint R, Tint G and Tint B. A single
        // component has the bare name, and so do components from the fifth on, for which there is
        // no suffix.
        const std::string component = f.count >= 2 && c < 4 ? name + suffix[c] : name;
        const double v = f.values[static_cast<std::size_t>(c)];
        layout.parameters.emplace_back(component, n + c, fx_parameter_type::slider, v, f.minimum, f.maximum, v, "");
      }
      n += f.count;
      continue;
    }
    switch (p.kind()) {
      case notch_kind_int: {
        const int v = static_cast<const notch_int_property&>(p).value;
        layout.parameters.emplace_back(name, n, fx_parameter_type::slider, v, 0, 100, v, "");
        break;
      }
      case notch_kind_string: {
        fx_parameter text(name, n, fx_parameter_type::text, 0, 0, 1, 0, "");
        // Nothing kept: the block's own text, so that the first push does not wipe it.
        text.s_value = before != nullptr ? before->s_value : static_cast<const notch_string_property&>(p).value;
        layout.parameters.push_back(text);
        break;
      }
      case notch_kind_resource:
      case notch_kind_enum: {
        const auto& choice = static_cast<const notch_int_property&>(p);
        const std::size_t count = std::min(choice.entries.size(), max_entries);
        fx_parameter combo(name, n, fx_parameter_type::combo, choice.value, 0, static_cast<double>(count),
                           choice.value, "");
        // The item's number is the entry's position, which push_properties sends to the block as
        // it is.
        for (std::size_t e = 0; e < count; ++e) combo.add_item(choice.entries[e], static_cast<int>(e));
        layout.parameters.push_back(combo);
        break;
      }
      case notch_kind_posquat:
      case notch_kind_cameraparams: {
        // The value is the id of a scene object. -1 means none is chosen, and set_scene_property
        // then fills in nothing, so no pose is sent. A kept choice survives the rebuild through
        // its name.
        fx_parameter combo(name, n, fx_parameter_type::combo, before != nullptr ? before->value : -1.0, 0, 1, 0, "");
        if (scene != nullptr) {
          for (sg::primitive* primitive : scene->get_primitive_list()) {
            if (primitive == nullptr) continue;
            // set_scene_property can read a camera's view only from a virtual camera, so other
            // objects are not offered.
            if (p.kind() == notch_kind_cameraparams && !primitive->is_type_of(sg::virtual_camera_type)) continue;
            combo.add_item(primitive->get_label(), primitive->get_id());
          }
        }
        layout.parameters.push_back(combo);
        break;
      }
      default:  // images are fed by the renderer; other kinds have no parameter
        break;
    }
    // An image uses up an id as well, although it adds no parameter, because the maps above
    // already hold that id for it.
    n += 1;
  }
  return layout;
}

void notch_plugin_fx::rebuild_parameters() {
  const int filename_value = detail::to_int(get_parameter(filename_id).value);
  const int layer_value = detail::to_int(get_parameter(layer_id).value);
  // This is a copy, since the next line empties the list; the two values above have to be read
  // before that for the same reason.
  const std::vector<fx_parameter> kept = *get_parameters();
  get_parameters()->clear();
  // "Persistent Memory" starts off again after every rebuild.
  declare_fixed_parameters(filename_value, layer_value, 0.0);
  notch_parameter_layout layout =
      lay_out_notch_parameters(NOTCH_MANAGER->get_current_properties(instance), kept, first_slot_id,
                               first_slot_id + slot_count - 1, detail::factory_scene());
  for (fx_parameter& p : layout.parameters) add_parameter(std::move(p));
  // Parameters and maps are replaced together, for the property list of the current layer. A
  // position can mean another property in another layer, so a layer change has to set
  // parameters_dirty.
  parameter_to_property = std::move(layout.parameter_to_property);
  property_to_parameter = std::move(layout.property_to_parameter);
  parameters_dirty = false;
}

void notch_plugin_fx::push_properties() {
  const std::vector<notch_property*> list = NOTCH_MANAGER->get_current_properties(instance);
  for (const auto& [position, first_id] : property_to_parameter) {
    if (position >= static_cast<int>(list.size())) continue;
    notch_property* p = list[static_cast<std::size_t>(position)];
    if (takes_value_slots(*p)) {
      const int count = static_cast<notch_float_property*>(p)->count;
      std::vector<float> values;
      // The components sit at consecutive ids from first_id, as the layout placed them. count is
      // at least 1 here, because a property without components gets no map entry.
      for (int k = 0; k < count; ++k) values.push_back(static_cast<float>(get_parameter(first_id + k).value));
      instance->set_float_value(p, values.data(), count);
    } else if (p->kind() == notch_kind_string) {
      instance->set_string_value(p, get_parameter(first_id).s_value);
    } else if (p->kind() == notch_kind_int || p->kind() == notch_kind_resource || p->kind() == notch_kind_enum) {
      instance->set_int_value(p, detail::to_int(get_parameter(first_id).value));
    } else if (p->kind() == notch_kind_posquat || p->kind() == notch_kind_cameraparams) {
      auto* pose = static_cast<notch_float_property*>(p);
      // The pose is worked out anew on each push, so the block follows an object that moves; with
      // no usable object nothing is sent.
      if (set_scene_property(*pose, position)) instance->set_float_value(pose, pose->values.data(), pose->count);
    }
  }
}

bool notch_plugin_fx::set_scene_property(notch_property& property, int index) {
  notch_manager& manager = *NOTCH_MANAGER;
  if (!manager.has_device() || instance == nullptr || index < 0) return false;
  if (property.kind() != notch_kind_posquat && property.kind() != notch_kind_cameraparams) return false;
  const auto mapped = property_to_parameter.find(index);
  if (mapped == property_to_parameter.end()) return false;
  const int chosen = detail::to_int(get_parameter(mapped->second).value);
  sg::scene_graph* scene = detail::factory_scene();
  if (chosen < 0 || scene == nullptr) return false;
  sg::primitive* primitive = scene->get_primitive(chosen);
  if (primitive == nullptr) return false;
  auto& pose = static_cast<notch_float_property&>(property);
  // This choice sets the count below, by which set_float_value picks its text form; 7 and 13 both
  // fit in the 16 slots.
  const bool camera = property.kind() == notch_kind_cameraparams;
  // The values the block takes: 7 for a pose, 13 for a camera.
  pose.count = camera ? 13 : 7;
  const auto put = [&pose](int at, double value) {
    pose.values[static_cast<std::size_t>(at)] = static_cast<float>(value);
  };
  // Slots 0 to 2 are the position and 3 to 6 the quaternion with w last, for pose and camera
  // alike.
  const auto put_rotation = [&put](const math::matrix<3, 3, double>& rotation) {
    const math::quaternion q = math::quaternion::from_rotation_matrix(rotation);
    put(3, q.x);
    put(4, q.y);
    put(5, q.z);
    put(6, q.w);
  };
  if (!camera) {
    // The world frame's rotation is the world matrix's without its scale.
    math::matrix<3, 3, double> rotation;
    sg::vector3 position;
    primitive->get_world_frame(true, rotation, position);
    for (int i = 0; i < 3; ++i) put(i, position[i]);
    put_rotation(rotation);
    return true;
  }
  auto* view_owner = dynamic_cast<sg::virtual_camera*>(primitive);
  if (!OXEL_ASSERT(view_owner != nullptr && primitive->is_type_of(sg::virtual_camera_type),
                   "p->is_type_of( ::oxel::sg::virtual_camera_type )"))
    return false;
  const sg::view_control& view = view_owner->get_current_view_control();
  const sg::vector3 position = view.get_position();
  for (int i = 0; i < 3; ++i) put(i, position[i]);
  // The block looks down the other way: the first and third axes turned round.
  const math::matrix<3, 4, double> frame = view.get_view_matrix();
  math::matrix<3, 3, double> rotation;
  // Columns 0 and 2 change sign and column 1 stays. Two sign changes leave the determinant as it
  // was, so a rotation stays a rotation, which the quaternion needs. The fourth column of the
  // frame is not read.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation(r, c) = frame(r, c) * (c == 1 ? 1.0 : -1.0);
  put_rotation(rotation);
  const std::array<double, 16>& projection = view.get_gl_projection();
  const config_singleton* config = singleton<config_singleton>::get_instance();
  // In GL's column order, elements 0 and 5 are the horizontal and vertical scale, 8 and 9 the
  // shift of an off-centre view. Near and far come from the configuration and not from the matrix.
  put(7, -projection[0]);
  put(8, projection[5]);
  put(9, config->get_gl_near_plane());
  put(10, config->get_gl_far_plane());
  put(11, projection[8]);
  put(12, projection[9]);
  return true;
}

void notch_plugin_fx::render(int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr) return;
  notch_manager& manager = *NOTCH_MANAGER;
  // Comes before the reload check below because a first device setup sets reload.
  prepare_surfaces(width, height, input->get_width(), input->get_height());
  if (!manager.has_device()) return;
  notch_gl_device& gl_side = *manager.get_gl_device();
  const int position = detail::to_int(get_parameter(filename_id).value);
  const std::string name = get_block_file_name(position);
  // A saved position past the playlist (a file taken out of it) keeps the
  // block: said once per position, not every frame.
  if (name.empty() && graph::graph_module::get_media_system() != nullptr) {
    if (position != reported_position) {
      log_warning.begin_message("fx.notch") << "Notch FX - the \"Plugin\" playlist has no file at position "
                                            << position << log_end;
      reported_position = position;
    }
  } else {
    reported_position = no_reported_position;
  }
  // An empty name changes nothing here. A new name is stored at once, so it also serves a later
  // reload after free_gl.
  if (!name.empty() && name != block_file_name) {
    block_file_name = name;
    reload = true;
  }
  if (reload && !block_file_name.empty()) {
    load_block(block_file_name);
    panel_dirty = true;
    parameters_dirty = true;
    // Cleared even when the load failed, so a file that cannot be loaded is not tried again on
    // each frame; a new name, free_gl or a new device setup sets it again.
    reload = false;
  }
  if (instance == nullptr || !input_texture || !output_texture) return;

  const int wanted_layer = detail::to_int(get_parameter(layer_id).value);
  const int current_layer = manager.get_layer(instance);
  if (wanted_layer != current_layer) {
    // set_layer refuses a layer out of range, and get_layer tells what took effect. With 3 layers
    // a wanted 7 fails and the parameter goes back to the current layer, so the mismatch is not
    // met again on the next frame.
    if (manager.set_layer(instance, wanted_layer) && manager.get_layer(instance) == wanted_layer) {
      parameters_dirty = true;  // the layer shows other properties
      panel_dirty = true;
    } else {
      log_info.begin_message("fx.notch") << "Notch : Unable to set layer : " << wanted_layer
                                         << " Current layer : " << current_layer << log_end;
      set_parameter_value(layer_id, current_layer, false);
    }
  }
  // The rebuild must come before the push, which looks parameters up through the new maps.
  if (parameters_dirty) rebuild_parameters();
  push_properties();

  // The input into the input shared texture, drawn under the lock; the
  // host's own target and viewport are put back afterwards.
  GLint host_framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &host_framebuffer);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (platform::notch::lock(input_texture->interop_object)) {
    gl_side.attach_texture(input_texture->gl_texture);
    glViewport(0, 0, input_width, input_height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, -1, 1);  // the picture's first row at the top, as the block reads it
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    gl::texture_rectangle shown = *input;
    detail::draw_full(shown);
    glDisable(GL_TEXTURE_RECTANGLE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // The host's target is bound again before the unlock, so GL no longer draws to the texture
    // once the device may use it.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(host_framebuffer));
    platform::notch::unlock(input_texture->interop_object);
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // The first argument is the destination. The block is given the render target's texture, not the
  // shared one, so the picture is copied across after the unlock.
  platform::notch::copy_texture(input_texture->render_target->texture, input_texture->shared_texture);

  const double now = static_cast<double>(time.get_milliseconds()) / 1000.0;
  double step = now - previous_time;
  // From 12.00 to 12.04 the step is 0.04; a jump to 30 or back to 5 gives 0, so the block is not
  // sent a leap or a negative step.
  if (step > 1.0 || step < 0.0) step = 0.0;
  previous_time = now;
  manager.render_block(instance, input_texture->render_target.get(), output_texture->render_target.get(), now, step);
  // Here the shared texture is the destination, so that GL can draw the picture the block made.
  platform::notch::copy_texture(output_texture->shared_texture, output_texture->render_target->texture);
  glFlush();
  gl_side.draw_shared_texture(*output_texture);
}

float notch_plugin_fx::parse_float(const std::string& text) {
  std::istringstream in(text);
  float value = 0.0f;
  // "0.5000, 1.0000" gives 0.5, as reading stops at the comma. A text with no leading number, or
  // with one out of range, gives 0.
  if (!(in >> value)) return 0.0f;
  return value;
}

void notch_plugin_fx::refresh_panel(oglui::container& panel) {
  if (panel_dirty) {
    // Building the panel anew replaces the refresh for this call; readable properties are read
    // again on the next one.
    panel_dirty = false;
    build_panel(panel, false);
    return;
  }
  if (NOTCH_MANAGER->has_device() && instance != nullptr) {
    const std::vector<notch_property*> list = NOTCH_MANAGER->get_current_properties(instance);
    // Properties the block writes (its outputs) show its value; only the first component follows it.
    for (const auto& [position, first_id] : property_to_parameter) {
      if (position < 0 || position >= static_cast<int>(list.size())) continue;
      notch_property* p = list[static_cast<std::size_t>(position)];
      if (p->readable == 0) continue;
      // read_value renews only value_text, so the number is parsed from that text below.
      instance->read_value(p);
      if (!takes_value_slots(*p) || static_cast<const notch_float_property&>(*p).count < 1) continue;
      set_parameter_value(first_id, parse_float(p->value_text), true);
    }
  }
  light_fx::refresh_panel(panel);
}

}  // namespace oxel::media::fx
