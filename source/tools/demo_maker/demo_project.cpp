#include "source/tools/demo_maker/demo_project.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_data.h"
#include "header/varelo_model.h"
#include "header/varelo_output.h"
#include "oxel/blending/blending_interface.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/gl_window.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/media.h"
#include "oxel/media/media_system.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"
#include "source/tools/demo_maker/demo_layout.h"

namespace demo {

namespace {

using clip_pointer = std::shared_ptr<oxel::show::layer_container>;

// A layer of the screen's timeline and its one clip.
struct layer_clip {
  oxel::show::layer* row = nullptr;
  clip_pointer clip;
};

// The clip parameters the demo sets (the Clip Editor's geometry and sound).
constexpr std::int64_t position_x = 0, position_y = 1, size_x = 2, size_y = 3, volume = 14;

void add_to_library(oxel::varelo_model& model, const std::string& file) {
  oxel::media::media item = oxel::media::media::make_named(file);
  item.create_property(oxel::media::media_property_directory);
  item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
  model.get_data().get_media_system().get_media_library().add_media(item);
}

// A clip of `kind` over the whole show on a new layer of the screen's timeline.
layer_clip add_clip(oxel::show::sub_sequence& screen, int kind, const std::string& name) {
  oxel::show::layer* row = screen.add_layer(false);
  row->name = name;
  clip_pointer clip = row->create_container(row->id, oxel::timing::time(0), kind);
  clip->duration = oxel::timing::time(0);
  clip->name = name;
  return {row, clip};
}

layer_clip add_media_clip(oxel::show::sub_sequence& screen, const std::string& file, const std::string& name) {
  layer_clip made = add_clip(screen, oxel::show::clip_kind_media, name);
  made.clip->state.mn2 = file;
  return made;
}

// Places a clip on the screen's picture: centre and size in shares of it.
void place(oxel::show::layer_container& clip, double x, double y, double width, double height) {
  clip.set_default_value(position_x, x);
  clip.set_default_value(position_y, y);
  clip.set_default_value(size_x, width);
  clip.set_default_value(size_y, height);
}

// The 3D editor's view: from the front, a little left and above, the
// screen and the three pyramids in front of it (the tracking camera's
// above projector 1's) right of the middle: the window's left column covers
// the view's left third.
void frame_the_editor_view(oxel::sg::scene_graph& scene) {
  const std::array<double, 3> eye{-0.5, 1.3, 9.5}, target{-1.7, 0.0, 1.5};
  std::array<double, 3> forward{target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const auto normalise = [](std::array<double, 3>& v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& c : v) c /= n;
  };
  const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  normalise(forward);
  std::array<double, 3> right = cross(forward, {0.0, 1.0, 0.0});
  normalise(right);
  const std::array<double, 3> up = cross(right, forward);
  // A view looks along its frame's -z with +y up: the frame's columns are
  // right, up, backwards and the eye.
  oxel::sg::view_control::matrix34 frame;
  for (int r = 0; r < 3; ++r) {
    const auto i = static_cast<std::size_t>(r);
    frame(r, 0) = right[i];
    frame(r, 1) = up[i];
    frame(r, 2) = -forward[i];
    frame(r, 3) = eye[i];
  }
  scene.sg_ui_.view_control.set_frame(frame);
  scene.sg_ui_.view_control.set_view_fovy(45.0);
}

// The tracking camera's view as its camera calibration left it: solved on
// points of the calibration box and of the screen where the camera (the
// pinhole of demo_layout.h) sees them, the box its reference object, the
// lens of the camera's picture.
void calibrate_the_camera(oxel::sg::virtual_camera& camera, const oxel::sg::object& box) {
  using vector3 = oxel::calibration::calibration_3d_interface::vector3;
  std::vector<vector3> points;
  // Points of the two upright edges of the box's right side and of the
  // screen's top and bottom edges, all in the camera's sight.
  for (const double z : {-1.0, 1.0})
    for (const double y : {1.0, 0.0, -0.5}) {
      const std::array<double, 3> p = box_point(1.0, y, z);
      points.push_back({p[0], p[1], p[2]});
    }
  for (const double x : {-screen_width / 2.0, 0.6})
    for (const double y : {-screen_height / 2.0, screen_height / 2.0}) points.push_back({x, y, 0.0});
  std::vector<vector3> pixels;
  for (const vector3& p : points) {
    // The camera looks along -z with +y up: its picture's x is the world's
    // x, its y (down) the world's -y.
    const double depth = projector_distance - p[2];
    const double u = camera_width / 2.0 + camera_focal_pixels * (p[0] - projector_x[0]) / depth;
    const double v = camera_height_pixels / 2.0 - camera_focal_pixels * (p[1] - camera_height) / depth;
    pixels.push_back({u / camera_width, v / camera_height_pixels, 1.0});
  }
  oxel::sg::view_control& view = camera.get_current_view_control();
  view.view_fovy = 2.0 * std::atan(camera_height_pixels / 2.0 / camera_focal_pixels) * 180.0 / std::numbers::pi;
  view.view_aspect_ratio = static_cast<double>(camera_width) / camera_height_pixels;
  view.get_calib_interface().set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true,
                                                 false);
  view.set_prim_ref_id(box.get_id());
}

// Runs of the demo's auto-calibration: the Gaussian grid of 32 x 32 spots,
// whose rays the camera casts onto the box ("Grid Points"), each code frame
// taken once, a second after its projector shows it (the camera's picture
// lags the output by a few of the program's frames, more on a busy
// machine). The coarser grid makes fewer frames and larger spots, whose
// centres the camera finds more finely.
void set_up_the_auto_calibration() {
  auto& slac = *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
  oxel::calibration::slac_preset state = slac.get_current_preset();
  state.pattern_mode = 0;
  state.code_resolution = 32;
  state.calib_points_mode = 3;
  state.cam_delay = 1000;
  state.frame_exposure = 1;
  slac.set_presets({state}, 0);
}

// The screen, the two overlapping projectors and, above projector 1, the
// scene camera that the tracking camera stands for (so that projector can be
// auto-calibrated through it). Blending is on; the masks are computed when
// the program loads the project. Output k shows projector k.
oxel::sg::object* build_stage(oxel::varelo_model& model, made_stage& stage, std::string& error) {
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  scene.get_scene_presets().add_scene_preset("Demo");
  auto* screen = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
  if (screen == nullptr) {
    error = "the scene has no Plane";
    return nullptr;
  }
  screen->set_label("Screen");
  screen->set_scale({screen_width, screen_height, 1.0}, true);
  auto* camera = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Camera", nullptr));
  if (camera == nullptr) {
    error = "the scene has no Camera";
    return nullptr;
  }
  camera->set_label("Tracking Camera");
  camera->set_linked_camera_data_id(0);
  // Just above projector 1, looking the same way (along -z, unturned): a
  // child's pose is kept relative to its parent's.
  const oxel::sg::vector3 camera_place{projector_x[0], camera_height, projector_distance};
  camera->set_translation(camera_place, true);
  auto* box = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Cube", nullptr));
  if (box == nullptr) {
    error = "the scene has no Cube";
    return nullptr;
  }
  box->set_label("Calibration Box");
  box->set_scale({box_size[0], box_size[1], box_size[2]}, true);
  box->set_rotation({0.0, box_turn_degrees, 0.0}, true);
  box->set_translation({box_centre[0], box_centre[1], box_centre[2]}, true);
  calibrate_the_camera(*camera, *box);

  varelo_data& station = model.get_local_station();
  station.auto_window_creation = false;
  station.ui.custom_projector_resolution = true;
  station.ui.controller_resolution_x = 2 * output_width;
  station.ui.controller_resolution_y = 2 * output_height;
  for (std::size_t k = 0; k < projector_x.size(); ++k) {
    const double x = projector_x[k];
    oxel::sg::primitive* parent = k == 0 ? static_cast<oxel::sg::primitive*>(camera) : nullptr;
    auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", parent));
    if (device == nullptr) {
      error = "the scene has no Projector";
      return nullptr;
    }
    device->set_label("Projector " + std::to_string(k + 1));
    if (k == 0) {
      // Off the pose the simulated camera sees it light the stage from.
      const std::array<double, 3>& moved = projector_1_start_offset;
      device->set_translation({x - camera_place[0] + moved[0], -camera_place[1] + moved[1],
                               projector_distance - camera_place[2] + moved[2]},
                              true);
      device->look_at({x - camera_place[0] + projector_1_start_aim_offset[0],
                       -camera_place[1] + projector_1_start_aim_offset[1], -camera_place[2]});
    } else {
      device->set_translation({x, 0.0, projector_distance}, true);
      device->look_at({x, 0.0, 0.0});
    }
    oxel::sg::view_control& view = device->get_current_view_control();
    view.view_fovy = lens_degrees;
    view.view_aspect_ratio = 16.0 / 9.0;
    view.add_visibility_id(screen->get_id());
    // The projector shows its output's pixels: the code frames of an
    // auto-calibration are laid out and decoded at this size.
    device->projector_resolution = {output_width, output_height};
    varelo_output* output = station.get_output(static_cast<int>(k));
    if (output == nullptr) {
      error = "the station has no output " + std::to_string(k);
      return nullptr;
    }
    output->c_width = output_width;
    output->c_height = output_height;
    output->o_x = static_cast<int>(k) * output_width;
    output->o_y = 0;
    output->linked_output = device->get_id();
    if (k == 0) stage.first_projector_id = device->get_id();
  }
  oxel::blending::blending_tools& options = scene.get_scene_presets().get_blending().options;
  options.enable_blending = true;
  options.blending_type = 6;  // "p-space v3.4 (GPU)"
  options.show_blending_debug = false;
  frame_the_editor_view(scene);
  scene.deselect_all();
  set_up_the_auto_calibration();
  return screen;
}

// The graph "Pulse": a "Sin~" of period 2 s drives the red of a "solid
// color" effect (its first parameter), shown through "Texture Output".
// Returns the graph, or null; `sine_id` is the generator's module id.
oxel::graph::graph* build_pulse_graph(int& sine_id, std::string& error) {
  using oxel::graph::graph_manager;
  auto& graphs = *oxel::singleton<graph_manager>::get_instance();
  graphs.clear();
  oxel::graph::graph* g = graphs.create_graph();
  g->set_name("Pulse");
  oxel::graph::graph_module* sine = graph_manager::create_graph_module(*g, 20, "");
  auto* colour = dynamic_cast<oxel::media::fx::graph_light_fx_module*>(
      graph_manager::create_graph_module(*g, oxel::media::fx::graph_light_fx_module::module_type, "solid color"));
  oxel::graph::graph_module* out =
      graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
  if (sine == nullptr || colour == nullptr || colour->get_fx() == nullptr || out == nullptr) {
    error = "the graph's modules could not be made";
    return nullptr;
  }
  sine->get_auto_parameter_float(0)->value = 2.0f;  // "Period (s)"
  // Green 0.3, blue 0.9, alpha 1; red comes from the generator.
  const float fixed[4] = {0.0f, 0.3f, 0.9f, 1.0f};
  for (int k = 1; k < 4; ++k) {
    colour->get_auto_parameter_float(400 + k)->value = fixed[k];
    colour->on_editable_parameter_change(400 + k);
  }
  oxel::graph::graph_slot* red = colour->find_slot(oxel::graph::graph_module::parameter_slot_base + 400);
  if (red == nullptr) {
    error = "the colour effect has no red input";
    return nullptr;
  }
  red->visibility = true;
  sine->set_position(100, 60);
  colour->set_position(160, 120);
  out->set_position(160, 190);
  if (g->connect(sine->get_module_id(), 0, colour->get_module_id(), red->slot_id) == nullptr ||
      g->connect(colour->get_module_id(), 1000001, out->get_module_id(), 0) == nullptr) {
    error = "the graph's modules could not be linked";
    return nullptr;
  }
  sine_id = sine->get_module_id();
  return g;
}

// The cue list's one cue, "Faster Pulse": it glides the pulse's period
// from 2 s to 0.5 s, as if the user had moved the "Period (s)" slider of
// the FX Graph window's node panel.
void add_faster_pulse_cue(const oxel::graph::graph& g, int sine_id) {
  auto* cues = oxel::singleton<oxel::cue_interface>::get_instance();
  cues->remove_all_cues();
  oxel::cue made;
  cues->new_cue(made);
  oxel::cue* faster = cues->find_cue(made.id);
  if (faster == nullptr) return;
  faster->name = "Faster Pulse";
  oxel::cue_event_info glide;
  glide.name = "Period (s)";
  glide.event.type = oxel::oglui::type_slider;
  // The show numbers its items from 20000000, its graph editor's 51000000 further on.
  glide.event.id = 20000000 + 51000000 + oxel::graph::graph_interface::parameter_editor_offset + 0;
  glide.event.d_value = 0.5;
  glide.event.string_id = std::to_string(g.get_id()) + " " + std::to_string(sine_id);
  glide.execution_time = oxel::timing::time(2.0);
  faster->event_list.push_back(glide);
}

// The live picture of the simulated capture input on a layer of its own, in
// the screen's upper right, 16:9 like the input; its slot and name as the
// Clip Editor's device list gives them when the user picks the input (the
// slots before it are all held, so its row is its slot's number plus one).
oxel::show::layer* add_live_bars(oxel::show::sub_sequence& screen) {
  const layer_clip live = add_clip(screen, oxel::show::clip_kind_input_device, "Live Bars");
  live.clip->state.ii = capture_input_slot;
  live.clip->state.mn2 = "Device " + std::to_string(capture_input_slot + 1) + " : " + capture_input_name;
  place(*live.clip, live_bars_x, live_bars_y, live_bars_size, live_bars_size);
  return live.row;
}

// The screen's timeline, bottom layer first: the moving test pattern over
// the whole screen; the still, as the pixelize effect of an FX Stack clip
// draws it (its own layer only feeds the stack), on the left; the clip with
// sound on the right; the pulsing colour of the graph in the lower middle;
// the capture input's live bars (positions from the bottom left).
bool build_show(oxel::varelo_model& model, oxel::show::sequence& s, const oxel::sg::object& screen_object,
                const oxel::graph::graph& pulse, std::string& error) {
  s.update_screens();
  oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(screen_object.get_id());
  if (screen == nullptr) {
    error = "the screen has no timeline";
    return false;
  }
  for (const char* file : {pattern_file, still_file, sound_clip_file}) add_to_library(model, file);
  add_media_clip(*screen, pattern_file, "Test Pattern");

  const layer_clip still = add_media_clip(*screen, still_file, "Still");
  still.row->alpha = 0.0;
  place(*still.clip, 0.25, 0.5, 0.4, 0.4);
  const clip_pointer effect = add_clip(*screen, oxel::show::clip_kind_fx_stack, "Pixelized Still").clip;
  effect->state.fs1 = still.row->id;
  auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(effect->state.fxs.get());
  oxel::media::fx::stack_fx::entry* entry = stack != nullptr ? stack->add_fx("pixelize") : nullptr;
  if (entry == nullptr || entry->fx == nullptr) {
    error = "the FX Stack has no pixelize effect";
    return false;
  }
  effect->add_stack_fx_keyframes();
  // Blocks 16 across and 9 up, their colours kept ("image_blend" 1).
  for (const auto& [parameter, value] : {std::pair<int, double>{5, 16.0}, {6, 9.0}, {7, 1.0}}) {
    const std::int64_t id = static_cast<std::int64_t>(entry->id) + parameter;
    if (effect->default_keyframes.count(id) == 1u) effect->default_keyframes[id].default_keyframe.d_value = value;
  }
  // The stack snaps to its source's place ("snap to source", on by default).

  const clip_pointer sound = add_media_clip(*screen, sound_clip_file, "Clip With Sound").clip;
  place(*sound, 0.75, 0.5, 0.4, 0.4);
  sound->set_default_value(volume, 94.0);  // about half (-6 dB)

  const clip_pointer graph_clip = add_clip(*screen, oxel::show::clip_kind_fx_graph, "Pulse Graph").clip;
  graph_clip->state.fxts.fxtid = pulse.get_id();
  place(*graph_clip, 0.5, 0.15, 0.2, 0.15);
  // The top layer is the current one, of the screen's timeline: the
  // Timeline marks it, and a layer the user inserts goes above it, where
  // the screen shows it (the root's layers are not shown on the screen).
  s.set_current_layer(add_live_bars(*screen)->id);
  return true;
}

// The media items carry their files' sizes, as an import leaves them: the
// cluster's look at who holds which media (every server, this one alone
// too) drops an item without a size as held by no server, and the program
// reads the rest of a file's facts (its picture size, length, thumbnail) at
// start. False when a file is missing from the content folder.
bool record_media_sizes(oxel::varelo_model& model, const std::string& project, std::string& error) {
  oxel::media::media_library& library = model.get_data().get_media_system().get_media_library();
  for (const char* file : {pattern_file, still_file, sound_clip_file}) {
    std::error_code failure;
    const std::uintmax_t bytes = std::filesystem::file_size(project + "/content/" + file, failure);
    oxel::media::media item = library.get_media(file);
    if (failure || item.empty()) {
      error = std::string("the demo's media file ") + file + " is not in " + project + "/content";
      return false;
    }
    item.create_property(oxel::media::media_property_size);
    item.set_property_value(oxel::media::media_property_size, static_cast<std::uint64_t>(bytes));
    library.put_media(item);
  }
  return true;
}

}  // namespace

bool write_demo_project(const std::string& project, made_stage& stage, std::string& error) {
  std::filesystem::create_directories(project + "/config");
  if (!platform::window::init_video()) {
    error = "no display to make the effects with";
    return false;
  }
  auto window = std::make_unique<oxel::gl::gl_window>("demo maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::graph::register_graph_module_types();
  bool saved = false;
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.add_output();
    station.ui.draw_canvas_view = false;
    int sine_id = -1;
    oxel::sg::object* screen = build_stage(model, stage, error);
    oxel::graph::graph* pulse = screen != nullptr ? build_pulse_graph(sine_id, error) : nullptr;
    if (pulse != nullptr) add_faster_pulse_cue(*pulse, sine_id);
    if (pulse != nullptr && build_show(model, *show.get_sequence_interface().get_current_sequence(), *screen,
                                       *pulse, error) &&
        record_media_sizes(model, project, error)) {
      // The show plays as soon as the project is loaded.
      double speed = 1.0;
      oxel::show::type::show_update_event play;
      play.kind = oxel::show::type::show_update_event::set_play_speed;
      play.data = &speed;
      show.on_update_event(play);
      saved = model.save(project + "/config/default_save");
      if (!saved) error = "the project could not be saved in " + project + "/config";
    }
    model.attach_show(nullptr);
    oxel::singleton<oxel::graph::graph_manager>::get_instance()->clear();
  }
  oxel::singleton<oxel::cue_interface>::get_instance()->remove_all_cues();
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
  return saved;
}

}  // namespace demo
