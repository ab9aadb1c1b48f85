// The projector solve from one camera's decode: the camera's known points
// (or the decoded grid's rays on the reference object) paired with the
// projector positions the camera saw there.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/best_subset_calibration.h"
#include "oxel/calibration_tools/slac_agreeing_pairs.h"
#include "oxel/calibration_tools/slac_code_windows.h"
#include "oxel/calibration_tools/slac_grid_spot_faces.h"
#include "oxel/calibration_tools/slac_pose_fit.h"
#include "oxel/calibration_tools/slac_projected_footprint.h"
#include "oxel/calibration_tools/slac_solve_advice.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;

constexpr std::int32_t compute_calibration_mode = 1;
constexpr std::int32_t compute_pose_mode = 2;
constexpr std::int32_t projector_entry_mode = 6;
constexpr std::int32_t retro_vis_mode = 4;
// Rigid points projecting closer than this (normalised) cannot be told apart.
constexpr double point_separation = 0.02;
constexpr std::int32_t camera_points = 0;
constexpr std::int32_t rigid_points = 1;
constexpr std::int32_t beacon_points = 2;
constexpr std::int32_t grid_points = 3;
constexpr std::int32_t gaussian_grid_pattern = 0;
constexpr std::int32_t gray_inverted_pattern = 2;
// Two pixels of a 1024-wide picture: a pair of a dense decode or of the
// grid's spots that the best subset's solve places farther off is a misread
// cell, a spot matched to the wrong cell or a surface's edge.
constexpr double agreeing_pair_tolerance = 2.0 / 1024.0;
// A coded pattern's decode gives a sound solve from this many pairs; from
// fewer its windows are taken smaller.
constexpr int enough_window_pairs = 50;
// The subset search of a coded pattern's pairs and of the grid's spots
// solves from this many.
constexpr int subset_pairs = 20;
constexpr int append_points_option = 39;
constexpr int full_clean_option = 51;
// Errors are shown and bounded in units of a 1024-wide image.
constexpr double error_scale = 1024.0;

bool inside_unit_square(const vector3& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && p[0] >= 0.0 && p[0] < 1.0 && p[1] >= 0.0 && p[1] < 1.0;
}



std::string text_of(const vector3& v) {
  std::ostringstream out;
  out << v[0] << ' ' << v[1] << ' ' << v[2];
  return out.str();
}


// The working lists of one solve.
struct correspondence_lists {
  std::vector<vector3> points;
  std::vector<vector3> pixels;
  std::vector<bool> active;
  int count = 0;

  void clear() {
    points.clear();
    pixels.clear();
    active.clear();
    count = 0;
  }
  void add(const vector3& point, const vector3& pixel, bool on) {
    points.push_back(point);
    pixels.push_back(pixel);
    active.push_back(on);
  }
  void take_rigid_points(const slac_reference_object& object, bool always_active, bool active_when_beacon) {
    clear();
    for (const slac_reference_object::rigid_point& rp : object.get_world_rigid_points()) {
      const bool on = always_active || (active_when_beacon ? rp.id > 0 : rp.id < 1);
      add(rp.position, vector3{0.5, 0.5, 0.0}, on);
    }
  }
};

// The retro-reflectors of the object lit by the projector: each passive
// point apart from the others, where the white frame is brighter than the
// black one around its projection, measured at the bright spot's weighted
// centroid; the other points enter inactive.
correspondence_lists find_reflectors(const calibration_3d_interface& camera, const slac_reference_object& object,
                                     const picture<3>& white, const picture<3>& black, int window) {
  correspondence_lists lists;
  const std::vector<slac_reference_object::rigid_point> rigid = object.get_world_rigid_points();
  std::vector<vector3> seen;
  for (const auto& p : rigid) seen.push_back(camera.project_point(p.position, false, false));
  const int w = white.width();
  const int h = white.height();
  for (std::size_t i = 0; i < rigid.size(); ++i) {
    lists.add(rigid[i].position, vector3{0.5, 0.5, 0.0}, false);
    const vector3& p = seen[i];
    if (rigid[i].id >= 1 || !inside_unit_square(p)) continue;
    bool apart = true;
    for (std::size_t j = 0; j < rigid.size() && apart; ++j)
      apart = j == i || std::hypot(seen[j][0] - p[0], seen[j][1] - p[1]) >= point_separation;
    if (!apart) continue;
    const int cx = static_cast<int>(p[0] * w);
    const int cy = static_cast<int>(p[1] * h);
    const auto difference = [&](int x, int y) {
      return static_cast<double>(white.get_value(x, y)) - static_cast<double>(black.get_value(x, y));
    };
    double peak = 0.0;
    for (int dy = -window; dy <= window; ++dy)
      for (int dx = -window; dx <= window; ++dx) {
        const int x = cx + dx;
        const int y = cy + dy;
        if (x >= 0 && x < w && y >= 0 && y < h) peak = std::max(peak, difference(x, y));
      }
    peak = std::min(peak, 255.0);
    if (peak < 127.5) continue;
    double sum = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    for (int dy = -window; dy <= window; ++dy)
      for (int dx = -window; dx <= window; ++dx) {
        const int x = cx + dx;
        const int y = cy + dy;
        if (x < 0 || x >= w || y < 0 || y >= h) continue;
        const double d = difference(x, y);
        if (d <= 0.0 || d < peak * 0.5 || d < 127.5) continue;
        sum += d;
        sx += d * x;
        sy += d * y;
      }
    lists.pixels.back() = vector3{sx / sum / w, sy / sum / h, 0.0};
    lists.active.back() = true;
    ++lists.count;
  }
  return lists;
}

// The decoded position at the point (normalised camera position `at`),
// times `scale` (the decoded positions' share of the projector's picture):
// where the window around its pixel lies on one surface (`tolerance` > 0,
// see fit_code_window), the window's plane read at the point itself, which
// the pixel's own position misses by up to half a pixel; else the upper
// median of the window's decoded positions, skipping the image's border and
// undecoded pixels. False when none decoded.
bool look_up_code(const decoded_image& image, const vector3& at, int window, const vector2& scale, double tolerance,
                  vector2& code) {
  std::vector<float> xs;
  std::vector<float> ys;
  const int cx = static_cast<int>(at[0] * image.width);
  const int cy = static_cast<int>(at[1] * image.height);
  code_window_fit fit;
  if (tolerance > 0.0 && fit_code_window(image, cx, cy, window, scale, tolerance, own_window_share, true, fit)) {
    const double dx = at[0] * image.width - (cx + 0.5);
    const double dy = at[1] * image.height - (cy + 0.5);
    for (std::size_t axis = 0; axis < 2; ++axis)
      code[axis] = fit.code[axis] + fit.d_code_d_camera[axis][0] * dx + fit.d_code_d_camera[axis][1] * dy;
    return true;
  }
  for (int dy = -window; dy <= window; ++dy) {
    for (int dx = -window; dx <= window; ++dx) {
      const int x = cx + dx;
      const int y = cy + dy;
      if (x < 1 || x >= image.width - 1 || y < 1 || y >= image.height - 1) continue;
      if (image.get_invalid(x, y) != 0.0f) continue;
      xs.push_back(image.get_x(x, y));
      ys.push_back(image.get_y(x, y));
    }
  }
  if (xs.empty() || ys.empty()) return false;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  code = vector2{xs[xs.size() / 2] * scale[0], ys[ys.size() / 2] * scale[1]};
  return true;
}

// Pairs from a coded pattern's decode: each sample's camera ray cast onto
// the object, paired with the position the camera saw along it. How many
// samples there were and how many of their rays missed the object.
struct code_ray_count {
  int samples = 0;
  int missed = 0;
};

code_ray_count cast_code_samples(const calibration_3d_interface& camera, const slac_reference_object& object,
                                 const std::vector<code_sample>& samples, double min_d, correspondence_lists& lists) {
  lists.clear();
  code_ray_count counted;
  counted.samples = static_cast<int>(samples.size());
  const vector3 centre = camera.get_position(false);
  for (const code_sample& sample : samples) {
    vector3 point;
    if (!object.intersect_ray(centre, camera.unproject_pixel(sample.camera, 1.0, false, false) - centre, point,
                              min_d)) {
      ++counted.missed;
      continue;
    }
    const double x = sample.code[0];
    const double y = 1.0 - sample.code[1];
    if (x < 0.0 || x > 1.0 || y < 0.0 || y > 1.0) continue;
    lists.add(point, vector3{x, y, 1.0}, true);
    ++lists.count;
  }
  return counted;
}

// What the gather of a coded pattern's pairs did: the half size of the
// windows the pairs came from (0: the decoded pixels themselves), the pairs
// the state's own windows gave, and, of the windows that lay on one
// surface, how many there were and how many of their rays missed.
struct code_ray_gather {
  int window = 0;
  int own_window_pairs = 0;
  int surface_samples = 0;
  int missed_rays = 0;
};

// Pairs from the windows of the state's size whose decoded pixels lie on one
// surface; where those are too few for a sound solve, from windows half as
// large, down to 3 x 3 pixels, then, when even those leave too few for the
// subset search, from the decoded pixels themselves (whose misreads that
// search and the agreeing pairs' solve leave out).
code_ray_gather gather_code_rays(const calibration_3d_interface& camera, const slac_reference_object& object,
                                 const decoded_image& image, int window, const vector2& scale, double min_d,
                                 correspondence_lists& lists) {
  lists.clear();
  code_ray_gather done;
  done.window = window;
  for (int w = window; w >= 1 && lists.count < enough_window_pairs; w /= 2) {
    correspondence_lists level;
    const double share = w == window ? own_window_share : smaller_window_share;
    const code_ray_count cast =
        cast_code_samples(camera, object, sample_code_windows(image, w, scale, share), min_d, level);
    if (w == window) done.own_window_pairs = level.count;
    if (cast.samples > done.surface_samples) {
      done.surface_samples = cast.samples;
      done.missed_rays = cast.missed;
    }
    if (level.count > lists.count) {
      lists = level;
      done.window = w;
    }
  }
  if (lists.count <= subset_pairs || window < 1) {
    correspondence_lists pixels;
    cast_code_samples(camera, object, sample_decoded_pixels(image, scale), min_d, pixels);
    if (pixels.count > subset_pairs || (window < 1 && pixels.count > lists.count)) {
      lists = pixels;
      done.window = 0;
    }
  }
  return done;
}

std::string window_text(int window) {
  if (window < 1) return "single decoded pixels";
  const std::string side = std::to_string(2 * window + 1);
  return "windows of " + side + " x " + side + " pixels";
}

// True (with one INFO line) when an occluder lies between the camera and the point.
bool is_occluded(const vector3& centre, const vector3& point,
                 const std::vector<const slac_reference_object*>& occluders) {
  const vector3 direction = point - centre;
  const double distance = math::length(direction);
  for (const slac_reference_object* occluder : occluders) {
    if (occluder == nullptr) continue;
    vector3 hit;
    if (!occluder->intersect_ray(centre, direction, hit, 0.0)) continue;
    const double hit_distance = math::length(hit - centre);
    if (hit_distance - 0.01 >= distance) continue;
    std::ostringstream line;
    line << "\ncam pos : " << text_of(centre) << "\npt pos : " << text_of(point) << "\nintersect pos : "
         << text_of(hit) << "\npt dist : " << distance << "\nintersect dist : " << hit_distance;
    log_info.begin_message("SLAC") << line.str() << log_end;
    return true;
  }
  return false;
}

// Pairs from the decoded grid: each spot's camera ray cast onto the object,
// of the spots seen on one face of it.
void gather_grid_rays(const calibration_3d_interface& camera, const slac_reference_object& object,
                      const std::vector<grid_correspondence>& grid, double min_d, correspondence_lists& lists) {
  lists.clear();
  const vector3 centre = camera.get_position(false);
  const std::vector<bool> flat = spots_on_one_face(camera, object, grid, min_d);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const grid_correspondence& g = grid[i];
    if (!flat[i]) continue;
    const vector2 at{g.camera_x, g.camera_y};
    vector3 point;
    bool hit = false;
    if (camera.has_computed_calibration()) {
      const vector3 direction = camera.unproject_pixel(at, 1.0, false, false) - centre;
      hit = object.intersect_ray(centre, direction, point, min_d);
    } else {
      // Without a solved projection only the pixel's line is known: it is
      // cast from depth 1 towards depth 0 and the depth-0 point kept.
      const vector3 far = camera.unproject_pixel(at, 1.0, false, false);
      const vector3 near = camera.unproject_pixel(at, 0.0, false, false);
      vector3 ignored;
      hit = object.intersect_ray(far, near - far, ignored, 0.0);
      point = near;
    }
    const double flipped_y = 1.0 - g.projector_y;
    if (!hit || g.projector_x < 0.0 || g.projector_x > 1.0 || flipped_y < 0.0 || flipped_y > 1.0 ||
        g.camera_x < 0.0 || g.camera_x > 1.0 || g.camera_y < 0.0 || g.camera_y > 1.0) {
      continue;
    }
    lists.add(point, vector3{g.projector_x, flipped_y, 1.0}, true);
    ++lists.count;
  }
}

}  // namespace

double structured_light_auto_calibration::calibrate_projector(
    calibration_3d_interface& camera, calibration_3d_interface& target, const slac_reference_object* object,
    slac_preset_data* entry, std::int32_t output_index, const std::vector<const slac_reference_object*>& occluders) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The solve works on a copy: a projector whose solve fails keeps the
  // calibration it had, and its error with it. (A device solved from its
  // own view is its camera too, and is solved in place.)
  calibration_3d_interface copy = &camera == &target ? calibration_3d_interface() : target;
  calibration_3d_interface& projector = &camera == &target ? target : copy;
  const auto succeed = [&](double result) {
    if (result >= 0.0 && &projector != &target) target = projector;
    return result;
  };
  // The solve's draws come from a generator of its own, seeded for it.
  random_draws draws(random_draws::default_seed);
  const run_draws run(draws);
  projector_failure_.clear();
  projector_failure_advice_.clear();
  projector_correspondences_ = 0;
  projector_used_ = 0;
  projector_judgement_ = solve_judgement();
  const auto fail = [this](std::string why) {
    projector_failure_ = std::move(why);
    return -1.0;
  };
  if (!OXEL_ASSERT(entry != nullptr, "spd != 0")) return fail("no camera entry");
  if (!OXEL_ASSERT(object != nullptr, "obj != 0")) return fail("no reference object");
  const slac_preset* current = current_state();
  slac_preset state = current != nullptr ? *current : slac_preset();
  if (!state.async_mode && !entry->has_decoded_image(output_index))
    return fail("camera \"" + entry->name + "\" has no decoded picture of output " + std::to_string(output_index));
  const auto error_text = [](double normalised) {
    std::ostringstream text;
    text << normalised * error_scale;
    return text.str();
  };

  const decoded_image& image = entry->get_decoded_image(output_index);
  if (output_index >= 0 && static_cast<std::size_t>(output_index) < entry->stored_correspondences.size()) {
    entry->correspondences = entry->stored_correspondences[static_cast<std::size_t>(output_index)];
  }
  if (state.sl_window < 0) state.sl_window = 1;
  const int window = state.sl_window;
  const double max_error = state.max_error;

  if (state.input_calib_mode == projector_entry_mode) {
    const std::int32_t sensor_mode = state.lsd.light_sensor_mode;
    if (sensor_mode == 0) return 0.0;
    if (sensor_mode == 1 || sensor_mode == 2)
      return fail("light sensor mode " + std::to_string(sensor_mode) + " solves no projector");
  }

  // Retro-VIS: the camera itself is refined first from the reflectors the
  // white and black frames after the code show.
  if (state.input_calib_mode == retro_vis_mode && camera.has_enough_active_points()) {
    const auto after_code = static_cast<std::uint64_t>(std::max(code_.get_total_frame_count(), 0));
    const picture<3> white = frame_store_.load_frame(after_code);
    const picture<3> black = frame_store_.load_frame(after_code + 1);
    if (!white.empty() && white.width() == black.width() && white.height() == black.height()) {
      const correspondence_lists reflectors = find_reflectors(camera, *object, white, black, window);
      calibration_3d_interface refined = camera;
      double e = -1.0;
      if (state.apply_calib_mode == compute_calibration_mode) {
        refined.set_correspondences(reflectors.points, reflectors.pixels, reflectors.active, true, true, false);
        e = refined.compute_error() * error_scale;
      } else {
        e = find_best_calibration(refined, reflectors.points, reflectors.pixels, reflectors.active, 100,
                                  max_error / error_scale, 0.2, state.apply_calib_mode == compute_pose_mode) *
            error_scale;
      }
      // Fewer than four reflectors or a failed solve never replace the camera.
      std::ostringstream line;
      line << "Retro-VIS - Camera " << entry->name;
      if (reflectors.count > 3 && e >= 0.0 && (max_error <= 0.0 || e < max_error)) {
        camera = refined;
        line << " successfully auto-calibrated. Projection Error : " << e;
        singleton<log_manager>::get_instance()->add_message(line.str(), INFO, "SLAC");
      } else {
        line << " was unable to auto-calibrate. Projection Error : " << e;
        log_warning.begin_message("SLAC") << line.str() << log_end;
      }
    }
  }

  // Gather the pairs.
  correspondence_lists lists;
  lists.points = camera.get_points_3d(true);
  lists.pixels = camera.pixels;
  lists.active = camera.is_active;
  lists.active.resize(lists.points.size(), false);
  lists.pixels.resize(lists.points.size(), vector3{0.0, 0.0, 1.0});
  // The projector's picture in pixels: its device's, else its output's (an
  // entry without the output counts in pixels of a 1024-wide picture, as
  // the errors do).
  std::array<std::int32_t, 2> projector_size{1024, 1024};
  std::int32_t projector_id = -1;
  if (output_index >= 0 && static_cast<std::size_t>(output_index) < entry->output_id_list.size()) {
    const slac_output& output = entry->output_id_list[static_cast<std::size_t>(output_index)];
    projector_id = output.projector_id;
    if (output.output_resolution[0] > 0 && output.output_resolution[1] > 0) projector_size = output.output_resolution;
    if (scene_link_ != nullptr) {
      const slac_scene_device device = scene_link_->get_device(output.projector_id);
      if (device.type == slac_scene_device::projector_type && device.resolution[0] > 0 && device.resolution[1] > 0)
        projector_size = device.resolution;
    }
  }
  // The decoded positions' share of the projector's picture: the inverted
  // Gray code codes projector pixels, over a code of a power of two at
  // least the projector's size; the other codes span the whole picture.
  vector2 scale{1.0, 1.0};
  if (state.pattern_mode == gray_inverted_pattern && output_index >= 0 &&
      static_cast<std::size_t>(output_index) < entry->output_id_list.size() && code_.resolution_ > 0)
    scale = vector2{static_cast<double>(code_.resolution_) / projector_size[0],
                    static_cast<double>(code_.resolution_) / projector_size[1]};
  const bool code_rays = state.calib_points_mode == grid_points && state.pattern_mode != gaussian_grid_pattern &&
                         camera.has_computed_calibration() && !image.empty();
  code_ray_gather gathered;
  // Whether a point the camera sees found no decoded pixel around it.
  bool decode_missed_points = false;
  if (camera.has_enough_active_points() && state.pattern_mode == gaussian_grid_pattern &&
      !entry->correspondences.empty()) {
    gather_grid_rays(camera, *object, entry->correspondences, state.min_d, lists);
  } else if (code_rays) {
    gathered = gather_code_rays(camera, *object, image, window, scale, state.min_d, lists);
    if (gathered.window != window && lists.count > 0)
      log_info.begin_message("SLAC") << "Camera \"" << entry->name << "\": " << gathered.own_window_pairs
                                     << " pairs from " << window_text(window) << " of its decode; the solve takes "
                                     << lists.count << " from " << window_text(gathered.window) << "." << log_end;
  } else {
    if (state.calib_points_mode == rigid_points) lists.take_rigid_points(*object, false, false);
    const bool only_active = state.calib_points_mode == camera_points || state.calib_points_mode == rigid_points;
    const bool check_occlusion = !occluders.empty() && camera.has_computed_calibration();
    const vector3 centre = camera.get_position(false);
    const double surface_tolerance = image.empty() || window < 1 ? 0.0 : one_surface_tolerance(image, window, scale);
    for (std::size_t i = 0; i < lists.points.size(); ++i) {
      const vector3 seen = camera.project_point(lists.points[i], false, false);
      if (!inside_unit_square(seen) || (only_active && !lists.active[i])) {
        lists.active[i] = false;
        continue;
      }
      if (check_occlusion && is_occluded(centre, lists.points[i], occluders)) {
        lists.active[i] = false;
        continue;
      }
      vector2 code;
      if (!look_up_code(image, seen, window, scale, surface_tolerance, code)) {
        lists.active[i] = false;
        decode_missed_points = true;
        continue;
      }
      lists.pixels[i] = vector3{code[0], 1.0 - code[1], 0.0};
      lists.active[i] = true;
      ++lists.count;
    }
  }

  projector_correspondences_ = lists.count;
  // Too few pairs: with a decode, what it kept and how finely the camera
  // sees the code say what to change.
  const auto fail_few = [&] {
    // (Where the points were too few to begin with, the decode is not why.)
    const bool grid_spots = state.pattern_mode == gaussian_grid_pattern && !entry->correspondences.empty();
    if (!image.empty() && (code_rays || decode_missed_points || grid_spots)) {
      few_pairs_figures figures;
      figures.kept_pixels =
          grid_spots ? static_cast<int>(entry->correspondences.size()) : count_decoded_pixels(image);
      figures.camera_pixels = image.width * image.height;
      figures.footprint = measure_code_footprint(image, scale);
      if (!figures.footprint.measured) {
        // Where the decode cannot tell, the devices' calibrations, or the
        // pose and lens the scene gives the projector, tell how finely the
        // camera sees it.
        std::optional<calibration_3d_interface> projector_in_scene;
        calibration_3d_interface::matrix34 projection;
        if (scene_link_ != nullptr && projector_id >= 0 && scene_link_->get_scene_projection(projector_id, projection))
          projector_in_scene = calibration_of_projection(projection);
        const footprint_without_decode seen =
            footprint_through_devices(camera, projector, projector_in_scene ? &*projector_in_scene : nullptr, *object,
                                      image.width, image.height, state.min_d);
        figures.calibrated_footprint = seen.footprint;
        figures.footprint_from_scene = seen.from_scene;
      }
      figures.projector_size = projector_size;
      figures.pattern_mode = state.pattern_mode;
      figures.code_resolution = state.code_resolution;
      figures.total_resolution = state.resolution;
      const auto unchanged = unchanged_pictures_.find({entry->input_id, output_index});
      figures.unchanged_pictures = unchanged != unchanged_pictures_.end() ? unchanged->second : 0;
      figures.camera_delay_ms = state.cam_delay;
      figures.surface_samples = gathered.surface_samples;
      figures.missed_rays = gathered.missed_rays;
      projector_failure_advice_ = explain_few_pairs(figures);
    }
    return fail("too few correspondences: " + std::to_string(lists.count) + " seen by camera \"" + entry->name +
                "\", 4 needed");
  };
  // A solve replaces the projector only on evidence it did not choose: its
  // pairs spread beyond one plane (or the lens held), most of those
  // gathered agree with it, and its pose is certain within bounds.
  const auto accepted = [&](const calibration_3d_interface& solved, const calibration_3d_interface::matrix4& projection,
                            bool lens_known) {
    std::vector<vector3> points;
    std::vector<vector3> pixels;
    for (std::size_t i = 0; i < lists.points.size() && i < lists.pixels.size() && i < lists.active.size(); ++i) {
      if (!lists.active[i]) continue;
      points.push_back(lens_known ? lists.points[i] : solved.transformation_freeze.transform_point(lists.points[i]));
      pixels.push_back(lists.pixels[i]);
    }
    // Pairs of overlapping windows share decoded pixels, and their errors.
    const double overlap = code_rays && gathered.window >= 1 ? code_window_overlap(image, gathered.window) : 1.0;
    projector_judgement_ =
        judge_projector_solve(solved, projection, points, pixels, agreeing_pair_tolerance, lens_known, overlap);
    if (projector_judgement_.accepted) return true;
    projector_failure_advice_ = projector_judgement_.advice;
    fail(projector_judgement_.reason);
    return false;
  };
  // Solve the projector.
  if (state.apply_calib_mode == compute_calibration_mode) {
    const bool append =
        entry->append_calib_points && config_singleton::get_static_menu_state(append_points_option);
    calibration_3d_interface solved = projector;
    solved.set_correspondences(lists.points, lists.pixels, lists.active, true, true, append);
    if (config_singleton::get_static_menu_state(full_clean_option)) {
      log_info.begin_message("SLAC") << "score before cleanup : " << solved.compute_error() * error_scale << log_end;
      log_info.begin_message("SLAC") << "after close point cleaning : " << solved.clean_closest_points() * error_scale
                                     << log_end;
      log_info.begin_message("SLAC") << "after bad point pair cleaning : "
                                     << solved.clean_bad_point_pair() * error_scale << log_end;
    } else if (!append) {
      if (code_rays && lists.count > subset_pairs) {
        refine_calibration_by_subsets(solved, subset_pairs, 100);
        solve_again_from_agreeing_pairs(solved, agreeing_pair_tolerance);
      } else if (state.pattern_mode != gaussian_grid_pattern && lists.count > 10) {
        refine_calibration_by_subsets(solved, 9, 100);
        solve_again_from_agreeing_pairs(solved, agreeing_pair_tolerance);
      } else if (lists.count > subset_pairs) {
        // The grid's spots: the best subset tells which agree, and all that agree solve.
        refine_calibration_by_subsets(solved, subset_pairs, 100);
        solve_again_from_agreeing_pairs(solved, agreeing_pair_tolerance);
      } else if (lists.count > 3) {
        if (solved.is_point_mode()) solved.compute_calibration();
      } else {
        return fail_few();
      }
    }
    // The linear solve only approaches the projection that places its pairs best.
    if (!append && !config_singleton::get_static_menu_state(full_clean_option)) refine_projection(solved);
    if (!(max_error <= 0.0 || solved.compute_error() * error_scale < max_error || append))
      return fail("the error reached " + error_text(solved.compute_error()) + " px, above the limit of " +
                  error_text(max_error / error_scale) + " px (" + std::to_string(lists.count) + " correspondences)");
    // (Appended points and the full cleanup are the user's own choice of pairs.)
    if (!append && !config_singleton::get_static_menu_state(full_clean_option) &&
        !accepted(solved, solved.affine_matrix, false))
      return -1.0;
    projector = solved;
    projector_used_ = solved.get_active_point_count();
  } else {
    const bool pose_only = state.apply_calib_mode == compute_pose_mode;
    calibration_3d_interface solved = projector;
    // No solve: the projector keeps its calibration, and the run says so
    // (its earlier calibration's error is no solve of this run's).
    if (find_best_calibration(solved, lists.points, lists.pixels, lists.active, 100, max_error / error_scale, 0.2,
                              pose_only) < 0.0) {
      if (lists.count < 4) return fail_few();
      return fail("no solve of its " + std::to_string(lists.count) + " correspondences " +
                  (max_error > 0.0 ? "met the error limit of " + error_text(max_error / error_scale) + " px"
                                   : "could be made"));
    }
    if (!accepted(solved, pose_only ? solved.affine_matrix * solved.pose_transform : solved.affine_matrix, pose_only))
      return -1.0;
    projector = solved;
    projector_used_ = solved.get_active_point_count();
    if (pose_only) return succeed(projector.p_err);
  }

  // With the grid pattern the projector also keeps the camera's own points,
  // placed where the new solve projects them.
  if (state.calib_points_mode != grid_points && state.pattern_mode == gaussian_grid_pattern &&
      state.apply_calib_mode != compute_pose_mode) {
    correspondence_lists own;
    own.points = camera.get_points_3d(true);
    own.pixels = camera.pixels;
    own.active = camera.is_active;
    own.active.resize(own.points.size(), false);
    own.pixels.resize(own.points.size(), vector3{0.0, 0.0, 1.0});
    if (state.calib_points_mode == rigid_points || state.calib_points_mode == beacon_points) {
      own.take_rigid_points(*object, state.calib_points_mode == rigid_points, true);
    }
    for (std::size_t i = 0; i < own.points.size(); ++i) {
      const vector3 p = projector.project_point(own.points[i], false, false);
      own.pixels[i] = p;
      if (state.use_pj_clip && (!(p[0] >= 0.0 && p[0] <= 1.0 && p[1] >= 0.0 && p[1] <= 1.0) || p[2] > 0.0)) {
        own.active[i] = false;
      }
    }
    calibration_3d_interface with_points = projector;
    with_points.set_correspondences(own.points, own.pixels, own.active, true, true, false);
    if (max_error <= 0.0 || with_points.compute_error() * error_scale < max_error) projector = with_points;
  }

  const double result = projector.compute_error();
  if (lists.count < 4 && result < 0.0) return fail_few();
  if (max_error > 0.0 && result >= max_error / error_scale)
    return fail("the error reached " + error_text(result) + " px, above the limit of " +
                error_text(max_error / error_scale) + " px");
  return succeed(result);
}

std::string structured_light_auto_calibration::get_projector_failure() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return projector_failure_;
}

std::vector<std::string> structured_light_auto_calibration::get_projector_failure_advice() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return projector_failure_advice_;
}

solve_judgement structured_light_auto_calibration::get_projector_judgement() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return projector_judgement_;
}

int structured_light_auto_calibration::get_projector_correspondence_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return projector_correspondences_;
}

int structured_light_auto_calibration::get_projector_used_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return projector_used_;
}

}  // namespace oxel::calibration
