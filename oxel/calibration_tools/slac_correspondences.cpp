// Camera-projector correspondences from the decoded maps: every projector
// pixel a camera saw names one point (its projector's range of ids), the
// maps are sampled on a grid of projector lines, thinned to a bounded number
// of points, and the multi-view calibration problem is built from them.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

#include "oxel/assert.h"
#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"

namespace oxel::calibration {

namespace {

// compute_correspondences builds one set per enabled output: extract_correspondences fills it view
// by view, limit_correspondences thins it, and the finished sets go to export_reconstruction or
// build_calibration_problem. Equal point ids in two devices' maps mean that both saw the same
// projector pixel. The views' decoded maps or grid samples must be filled beforehand. Extraction
// also records each camera's picture size, which pixel_index_sizes needs to turn indices back into
// rows and columns, so it has to run first. The mutex is recursive because compute_correspondences
// holds it while calling methods that lock it again.
constexpr std::int32_t gaussian_grid_pattern = 0;
constexpr std::int32_t gray_inverted_pattern = 2;
constexpr std::int32_t unused_role = 3;
// Upper bounds on the points kept per output, not on the whole run.
constexpr std::size_t calibration_points = 500;
constexpr std::size_t reconstruction_points = 10000;

// Shuffled by the run's draws, so a run repeats itself.
void shuffle(std::vector<std::uint64_t>& ids, random_draws& draws) {
  // Walks from the back and swaps each slot with a drawn one at or before it; a list of zero or
  // one id uses no draw.
  for (std::size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[draws.below(i)]);
}

// Every 75th projector line in the middle, every 35th beyond 60 % of the way
// out and every 25th beyond 80 %.
std::uint32_t grid_step(std::int64_t x, std::int64_t y, std::int32_t width, std::int32_t height) {
  const double dx = std::abs(static_cast<double>(x) - width / 2) * 2.0 / width;
  const double dy = std::abs(static_cast<double>(y) - height / 2) * 2.0 / height;
  // The axis further out decides. On a 1920-wide picture x = 1600 gives 0.67 and a step of 35, x =
  // 1800 gives 0.875 and a step of 25, whatever a smaller dy says.
  const double d = std::max(dx, dy);
  return d > 0.8 ? 25 : d > 0.6 ? 35 : 75;
}

bool is_device(const slac_scene_device& d) {
  return d.type == slac_scene_device::camera_type || d.type == slac_scene_device::projector_type;
}

}  // namespace

void structured_light_auto_calibration::extract_correspondences(std::int32_t projector_id, std::int32_t output_index,
                                                                const slac_preset_data& view,
                                                                slac_correspondence_set& set) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return;
  const auto map_at = view.decoded_images.find(output_index);
  const bool has_map = map_at != view.decoded_images.end() && !map_at->second.empty();
  const bool grid = preset->pattern_mode == gaussian_grid_pattern;
  if (!has_map && !grid) return;
  // Gives m something to refer to when the grid pattern runs on its samples without a decoded map.
  static const decoded_image no_map;
  const decoded_image& m = has_map ? map_at->second : no_map;
  const std::int64_t mw = m.width;
  const std::int64_t mh = m.height;

  std::int32_t w = 1;
  std::int32_t h = 1;
  const slac_scene_device projector =
      scene_link_ != nullptr ? scene_link_->get_device(projector_id) : slac_scene_device{};
  if (report_assertion(projector.type >= 0, "pj != 0", __FILE__, __LINE__, nullptr) &&
      report_assertion(projector.type == slac_scene_device::projector_type,
                       "pj->is_type_of( ::oxel::sg::projector_type )", __FILE__, __LINE__, nullptr)) {
    // At least one pixel each way, since grid_step divides by both sizes.
    w = std::max(projector.resolution[0], 1);
    h = std::max(projector.resolution[1], 1);
  }
  // The decoded positions are shares of the code: the inverted Gray code
  // codes projector pixels (its code at least the projector's size), the
  // other codes' cells span the projector's picture.
  const bool pixel_code = preset->pattern_mode == gray_inverted_pattern;
  const double across = pixel_code ? code_.resolution_ : w;
  const double up = pixel_code ? code_.resolution_ : h;
  // The offset of one keeps projector 0 clear of the ids below 2^26. Projector 7 starts at 8 x
  // 67108864 = 536870912.
  const std::uint64_t first_id = static_cast<std::uint64_t>(projector_id + 1) * slac_point_id_range;
  // Both lookups create an entry even if no pixel follows; compute_correspondences drops the empty
  // ones. Inserting the second leaves the first reference valid, as std::map doesn't move its
  // elements.
  std::map<std::uint64_t, std::uint64_t>& camera = set[view.input_id];
  std::map<std::uint64_t, std::uint64_t>& lit = set[projector_id];
  // The camera's pixel indices count in its picture, whatever resolution
  // the scene gives the camera.
  if (has_map) camera_picture_sizes_[view.input_id] = {m.width, m.height};

  if (grid) {
    const auto samples = view.grid_samples.find(output_index);
    if (samples == view.grid_samples.end()) return;
    for (const grid_correspondence& s : samples->second) {
      const std::int64_t c = static_cast<std::int64_t>(mw * s.camera_x) + mw * static_cast<std::int64_t>(mh * s.camera_y);
      // The projector's y runs from the bottom while pixel rows count from the top. At 1920 x
      // 1080, the shares (0.5, 0.25) give column 960, row 810 and index 960 + 1920 x 810 =
      // 1556160.
      const std::int64_t p =
          static_cast<std::int64_t>(s.projector_x * w) + w * static_cast<std::int64_t>((1.0 - s.projector_y) * h);
      if (c < 0 || p < 0) continue;
      camera[static_cast<std::uint64_t>(c)] = first_id + static_cast<std::uint64_t>(p);
      lit[static_cast<std::uint64_t>(p)] = first_id + static_cast<std::uint64_t>(p);
    }
    return;
  }
  for (std::int64_t row = 0; row < mh; ++row) {
    for (std::int64_t k = 0; k < mw; ++k) {
      // Three floats per pixel: the two code shares, then the invalid flag.
      const std::size_t at = static_cast<std::size_t>((k + row * mw) * 3);
      if (m.data[at + 2] != 0.0f) continue;
      const auto x = static_cast<std::int64_t>(m.data[at] * across);
      // Flipped to count rows from the top. With a code of 2048 on 1080 rows, a share of 0.25 is
      // 512 up, so row 568. A share of 0 gives row 1080, which the range test below drops.
      const auto y = static_cast<std::int64_t>(h - m.data[at + 1] * up);
      // A position off the projector's pixels would name a point of another
      // projector's range.
      if (x < 0 || x >= w || y < 0 || y >= h) continue;
      const std::uint32_t step = grid_step(x, y, w, h);
      // Lying on either a grid column or a grid row is enough: in the middle of the picture x =
      // 975 passes for any y, being 13 x 75.
      if (static_cast<std::uint32_t>(x) % step != 0 && static_cast<std::uint32_t>(y) % step != 0) continue;
      const std::uint64_t pixel = static_cast<std::uint64_t>(x + y * w);
      // Several camera pixels may carry the same id when they see one projector pixel, but each
      // projector pixel has a single entry.
      camera[static_cast<std::uint64_t>(k + row * mw)] = first_id + pixel;
      lit[pixel] = first_id + pixel;
    }
  }
}

void structured_light_auto_calibration::limit_correspondences(slac_correspondence_set& set, std::size_t max_points) {
  std::map<std::uint64_t, std::size_t> seen_by;
  for (const auto& [device, pixels] : set) {
    // Several pixels of a device can share an id, so they are merged first: seen_by must count
    // devices, not pixels.
    std::set<std::uint64_t> ids;
    for (const auto& [pixel, id] : pixels) ids.insert(id);
    for (const std::uint64_t id : ids) ++seen_by[id];
  }
  // Points grouped by how many devices saw them, so that each group gets its part of the bound and
  // the largest can't crowd out the others.
  std::map<std::size_t, std::vector<std::uint64_t>> groups;
  for (const auto& [id, count] : seen_by) groups[count].push_back(id);
  search_draws draws;
  for (auto& [count, ids] : groups) shuffle(ids, draws.get());

  std::vector<std::uint64_t> chosen;
  while (chosen.size() < max_points && !groups.empty()) {
    // With a bound of 500 and groups of 900 and 30, the first round takes 250 and 30, and the
    // second, with one group left, takes 500 more. The share is at least 1 and empty groups are
    // erased, so each round makes progress.
    const std::size_t share = std::max<std::size_t>(max_points / groups.size(), 1);
    for (auto g = groups.begin(); g != groups.end();) {
      std::vector<std::uint64_t>& ids = g->second;
      const std::size_t n = std::min(share, ids.size());
      chosen.insert(chosen.end(), ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
      ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
      g = ids.empty() ? groups.erase(g) : std::next(g);
    }
  }
  std::sort(chosen.begin(), chosen.end());
  shuffle(chosen, draws.get());
  // The rounds may overshoot, as the 780 ids of that example do. Shuffling before the cut spreads
  // the loss over the groups instead of taking it from the highest ids.
  if (chosen.size() > max_points) chosen.resize(max_points);
  const std::set<std::uint64_t> kept(chosen.begin(), chosen.end());
  // Removal goes by id in every device, so a kept point keeps all its observations and a dropped
  // one leaves none behind.
  for (auto& [device, pixels] : set)
    std::erase_if(pixels, [&](const auto& entry) { return kept.count(entry.second) == 0; });
}

bundle_adjustment_problem structured_light_auto_calibration::build_calibration_problem(
    const slac_correspondence_sets& sets, const slac_device_interfaces& interfaces, bool with_observations) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  bundle_adjustment_problem problem;
  if (current_state() == nullptr || scene_link_ == nullptr) return problem;
  for (const auto& [projector, set] : sets) {
    const std::map<std::int32_t, std::array<std::int32_t, 2>> sizes = pixel_index_sizes(set);
    // Without observations the problem stays empty, but the priors' frames are still set at the
    // end.
    if (!with_observations) continue;
    for (const auto& [device, pixels] : set) {
      const auto size = sizes.find(device);
      if (size == sizes.end()) continue;
      const std::uint64_t w = static_cast<std::uint64_t>(size->second[0]);
      const std::uint64_t h = static_cast<std::uint64_t>(size->second[1]);
      // The square of 10 over the mean side, so that residuals in picture shares weigh alike
      // across resolutions: 1920 x 1080 gives (10 / 1500)^2, about 0.000044.
      const double weight = std::pow(2.0 / static_cast<double>(w + h) * 10.0, 2.0);
      // Going through 32 unsigned bits keeps a negative id from being sign-extended to 64 bits.
      const auto key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(device));
      // A camera that sees several projectors collects the points of all their sets here; the
      // separate id ranges keep them apart.
      std::map<std::uint64_t, observation>& seen = problem.observations[key];
      for (const auto& [q, id] : pixels) {
        // Shares of the picture at the pixel's centre: index 1921 in 1920 x 1080 is column 1, row
        // 1, so (1.5 / 1920, 1.5 / 1080). When several pixels carry one id, the highest index
        // wins.
        seen[id] = {(static_cast<double>(q % w) + 0.5) / static_cast<double>(w),
                    (static_cast<double>(q / w) + 0.5) / static_cast<double>(h), weight};
      }
      // The device starts over: known aspect, no skew, focal 2 to start from.
      intrinsic_prior record;
      record.aspect_ratio = static_cast<double>(w) / static_cast<double>(h);
      record.aspect_ratio_variance = 0.0;
      record.focal = 2.0;
      record.skew = 0.0;
      record.skew_variance = 0.0;
      record.principal_point = {0.5, 0.5};
      const auto found = interfaces.find(device);
      const calibration_3d_interface* c = found != interfaces.end() ? found->second : nullptr;
      if (c != nullptr && c->lens_distortion) {
        record.k1 = c->priors_lens_distortion[0];
        record.k2 = c->priors_lens_distortion[1];
        record.k1_variance = c->priors_lens_distortion_deviation[0];
        record.k2_variance = c->priors_lens_distortion_deviation[1];
      } else {
        record.k1_variance = 0.0;
        record.k2_variance = 0.0;
      }
      problem.intrinsic_priors[key] = record;
    }
  }
  // Every camera and projector of the scene state takes its priors' frame
  // from its reference.
  for (const slac_scene_device& primitive : scene_link_->get_preset_primitives(current_state()->spws.sp_id)) {
    if (!is_device(primitive)) continue;
    if (calibration_3d_interface* c = scene_link_->get_view_calibration(primitive.id))
      set_priors_from_reference(primitive.id, *c);
  }
  return problem;
}

bool structured_light_auto_calibration::compute_correspondences(bool reconstruct) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (scene_link_ == nullptr || preset == nullptr || preset->slac_data_iter.empty()) return false;
  // Cleared only after the checks above, so a call that returns early leaves the previous results
  // in place.
  device_interfaces_.clear();
  correspondence_sets_.clear();
  camera_picture_sizes_.clear();
  const std::vector<slac_output> entries = get_output_entries();
  for (std::size_t j = 0; j < entries.size(); ++j) {
    if (!entries[j].ur) continue;
    slac_correspondence_set set;
    for (const slac_preset_data& view : preset->slac_data_iter) {
      for (std::size_t i = 0; i < view.output_id_list.size(); ++i) {
        const std::int32_t projector = view.output_id_list[i].projector_id;
        if (projector != entries[j].projector_id) continue;
        if (scene_link_->get_device(view.input_id).type != slac_scene_device::camera_type ||
            scene_link_->get_device(projector).type != slac_scene_device::projector_type)
          continue;
        calibration_3d_interface* camera = scene_link_->get_view_calibration(view.input_id);
        calibration_3d_interface* lit = scene_link_->get_view_calibration(projector);
        if (camera == nullptr || lit == nullptr) continue;
        // Recorded before the role test, so a device whose role keeps it out of the
        // correspondences is still in the interfaces handed on.
        device_interfaces_[view.input_id] = camera;
        device_interfaces_[projector] = lit;
        if (camera->priors_role == unused_role || lit->priors_role > 1) continue;
        // The index i, not the projector's id, is the key of the view's decoded images and grid
        // samples.
        extract_correspondences(projector, static_cast<std::int32_t>(i), view, set);
      }
    }
    std::erase_if(set, [](const auto& device) { return device.second.empty(); });
    if (!set.empty()) {
      // Thinned only once all views are in, because the grouping depends on how many devices saw
      // each point.
      limit_correspondences(set, reconstruct ? reconstruction_points : calibration_points);
      correspondence_sets_[entries[j].projector_id] = std::move(set);
    }
    std::cout << "Correspondences - Output: " << j << std::endl;
  }
  if (reconstruct) {
    export_reconstruction(correspondence_sets_, device_interfaces_);
  } else {
    // Only this branch replaces the stored problem; a reconstruction leaves the earlier one as it
    // was.
    calibration_problem_ = build_calibration_problem(correspondence_sets_, device_interfaces_, preset->spws.mvm == 1);
  }
  return !correspondence_sets_.empty();
}

std::map<std::int32_t, std::array<std::int32_t, 2>> structured_light_auto_calibration::pixel_index_sizes(
    const slac_correspondence_set& set) const {
  std::map<std::int32_t, std::array<std::int32_t, 2>> sizes;
  if (scene_link_ == nullptr) return sizes;
  for (const auto& [device, pixels] : set) {
    const slac_scene_device d = scene_link_->get_device(device);
    if (!is_device(d)) continue;
    std::array<std::int32_t, 2> size = d.resolution;
    // The indices were formed with the decoded picture's width. Index 1000 is row 1, column 360 in
    // a 640-wide picture, but would read as row 0, column 1000 with a scene width of 1920.
    if (d.type == slac_scene_device::camera_type)
      if (const auto picture = camera_picture_sizes_.find(device); picture != camera_picture_sizes_.end())
        size = picture->second;
    // Callers divide by both sizes, so a device without a positive size gets no entry and is
    // skipped.
    if (size[0] > 0 && size[1] > 0) sizes[device] = size;
  }
  return sizes;
}

// Returns a copy made under the lock, so a later run doesn't change what the caller holds. The
// device interfaces are not part of it.
slac_correspondence_sets structured_light_auto_calibration::get_correspondence_sets() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return correspondence_sets_;
}

bundle_adjustment_problem structured_light_auto_calibration::get_calibration_problem() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return calibration_problem_;
}

}  // namespace oxel::calibration
