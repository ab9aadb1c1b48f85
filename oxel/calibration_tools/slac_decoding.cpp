// The decode of stored acquisitions: the pictures of one (view, output)
// decoded by the state's pattern mode into the view's decoded map and grid
// samples, every view and output of a state decoded again, and the SLAC map
// the views table shows of the results.
#include <GL/glew.h>

#include <array>
#include <iostream>
#include <optional>

#include "oxel/assert.h"
#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/duration_log.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

// Turns the stored pictures of the current camera and output into a decoded map and, for the grid
// pattern, a list of spots, then builds the table of textures that shows the maps. The decoding
// methods take little by argument: they work from the current camera and output indexes, the frame
// store and the code, which decode sets up for each pair in turn and whose indexes it puts back at
// the end. The methods that touch this state lock one recursive mutex, so they can call each other
// while holding it. The constants here are the mode and role numbers the code branches on.
constexpr std::int32_t gaussian_grid_pattern = 0;
constexpr std::int32_t sliding_pattern = 1;
constexpr std::int32_t gray_inverted_pattern = 2;
constexpr std::int32_t stripe_edges_pattern = 4;
constexpr std::int32_t reconstruction_calib_mode = 4;
constexpr std::int32_t light_sensor_input_mode = 6;
constexpr std::int32_t unused_role = 3;
constexpr std::int32_t map_display = 1;
constexpr std::int32_t active_camera_display = 2;

// The decode of a grid acquisition as an image: invalid everywhere but at the
// spots' camera pixels, which hold the spot's projector position.
slac_decode_result grid_image(const picture<3>& first, std::vector<grid_correspondence> points) {
  slac_decode_result result;
  result.width = first.width();
  result.height = first.height();
  // Negative sizes are raised to 0 before the cast, since a negative number turned into an
  // unsigned one would ask for an enormous image.
  const std::size_t pixels = static_cast<std::size_t>(std::max(result.width, 0)) *
                             static_cast<std::size_t>(std::max(result.height, 0));
  result.image.assign(pixels * 3, 0.0f);
  // The third value marks validity: 1 is invalid, 0 is a decoded pixel. Every pixel starts invalid
  // and the loop below clears the mark where a spot lies.
  for (std::size_t i = 0; i < pixels; ++i) result.image[i * 3 + 2] = 1.0f;
  const long long size = static_cast<long long>(pixels) * 3;
  for (const grid_correspondence& c : points) {
    // Camera positions are fractions of the picture. At 640 x 480, a spot at (0.5, 0.5) falls on
    // pixel (320, 240), and its values start at (320 + 240 * 640) * 3 = 461760.
    const int x = static_cast<int>(result.width * c.camera_x);
    const int y = static_cast<int>(result.height * c.camera_y);
    const long long pos = (static_cast<long long>(x) + static_cast<long long>(y) * result.width) * 3;
    // A spot outside the picture (its row or column out of range) is not written.
    const bool inside = x >= 0 && x < result.width && pos >= 0 && pos < size;
    if (!report_assertion(inside, "pos >= 0 && pos < width_ * height_ * depth_", __FILE__, __LINE__, nullptr)) continue;
    result.image[static_cast<std::size_t>(pos)] = static_cast<float>(c.projector_x);
    result.image[static_cast<std::size_t>(pos) + 1] = static_cast<float>(c.projector_y);
    result.image[static_cast<std::size_t>(pos) + 2] = 0.0f;
  }
  // Moved only after the loop has read the list. It keeps every spot, including those left out of
  // the image and those overwritten by a later spot on the same pixel.
  result.points = std::move(points);
  return result;
}

// Leaves the spot list empty, so decode_frames stores an empty sample list for patterns that are
// not grids.
slac_decode_result from_image(const decoded_image& image) {
  slac_decode_result result;
  result.width = image.width;
  result.height = image.height;
  result.image = image.data;
  return result;
}

}  // namespace

std::array<std::int32_t, 2> structured_light_auto_calibration::current_output_size() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset_data* view = get_current_view();
  // The sign is tested before the cast, which would turn -1 into a huge index. Having no view or
  // no valid output gives the size {0, 0}.
  if (view == nullptr || current_output_index_ < 0 ||
      static_cast<std::size_t>(current_output_index_) >= view->output_id_list.size())
    return {0, 0};
  const auto& size = view->output_id_list[static_cast<std::size_t>(current_output_index_)].output_resolution;
  return {size[0], size[1]};
}

slac_decode_result structured_light_auto_calibration::compute_total(const slac_frame_store& pictures) {
  const duration_log duration("SLAC - compute total");
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr || get_current_view() == nullptr) return {};
  std::vector<picture<3>> loaded;
  loaded.reserve(static_cast<std::size_t>(pictures.frame_count_));
  // All frames are held in memory together, because the decoders take the whole sequence at once.
  for (std::uint64_t i = 0; i < pictures.frame_count_; ++i) loaded.push_back(pictures.load_frame(i));
  const std::int32_t window = preset->input_calib_mode == light_sensor_input_mode ? 0 : -1;
  switch (preset->pattern_mode) {
    case gaussian_grid_pattern: {
      grid_point_parameters parameters;
      parameters.window = window;
      parameters.neighbour_count = 0;
      parameters.min_agreement = 0.5;
      parameters.light_separation = preset->light_sep;
      std::vector<grid_correspondence> points = extract_grid_points(parameters, loaded, code_);
      // The image takes its size from the first picture, and front() on an empty vector is
      // undefined.
      if (loaded.empty()) return {};
      return grid_image(loaded.front(), std::move(points));
    }
    case sliding_pattern: {
      sliding_decode_parameters parameters;
      parameters.window = window;
      parameters.light_separation = preset->light_sep;
      // Depends on current_output_index_, so a caller must have selected the output before the
      // decode.
      const std::array<std::int32_t, 2> size = current_output_size();
      parameters.output_width = size[0];
      parameters.output_height = size[1];
      return from_image(decode_sliding_pattern(parameters, loaded, code_));
    }
    case gray_inverted_pattern:
    case stripe_edges_pattern: {
      decode_parameters parameters;
      parameters.light_separation = preset->light_sep;
      const std::array<std::int32_t, 2> size = current_output_size();
      parameters.output_width = size[0];
      parameters.output_height = size[1];
      return from_image(decode_structured_light(parameters, loaded, code_));
    }
    // Any other mode number, 3 among them, gives a result of size 0 x 0 with no image and no
    // spots.
    default:
      return {};
  }
}

void structured_light_auto_calibration::compute_and_store_total() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  store_decode_result(compute_total(frame_store_));
}

void structured_light_auto_calibration::decode_frames() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset_data* view = get_current_view();
  if (view == nullptr) return;
  const slac_decode_result result = compute_total(frame_store_);
  store_decode_result(result);
  // Replaces the samples of this output only. The key is the output's position in the view's list,
  // not its projector id.
  view->grid_samples[current_output_index_] = result.points;
  ++decodes_;
  last_decode_ = {current_camera_index_, current_output_index_};
}

bool structured_light_auto_calibration::decode(std::int32_t view_index, std::int32_t output_index, bool clear) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return false;
  std::vector<std::size_t> views;
  // An index outside the list, such as -1, selects every view. For outputs only -1 means all; any
  // other index without a match decodes nothing.
  if (view_index >= 0 && static_cast<std::size_t>(view_index) < preset->slac_data_iter.size())
    views.push_back(static_cast<std::size_t>(view_index));
  else
    for (std::size_t i = 0; i < preset->slac_data_iter.size(); ++i) views.push_back(i);
  // The loops move the current camera and output because decode_frames reads them; the selection
  // is put back once the loops are done.
  const std::int32_t kept_view = current_camera_index_;
  const std::int32_t kept_output = current_output_index_;
  // The decodes of many views share the decode's GL targets, let go at the
  // end unless a run still holds them.
  std::optional<structured_light_decode_hold> hold(std::in_place);
  bool decoded = false;
  for (const std::size_t i : views) {
    current_camera_index_ = static_cast<std::int32_t>(i);
    slac_preset_data& view = preset->slac_data_iter[i];
    // Skipped ahead of the clearing, so an unused camera keeps the results it had.
    if (role_of(view.input_id) == unused_role) continue;
    // Clears the view as a whole, so results of its other outputs go too even when output_index
    // picks a single one.
    if (clear) {
      view.clear_decoded_images();
      view.grid_samples.clear();
      // The spots the projector solve reads go with the maps they came with.
      view.stored_correspondences.clear();
      view.correspondences.clear();
    }
    const std::vector<slac_output> outputs = view.output_id_list;
    for (std::size_t u = 0; u < outputs.size(); ++u) {
      const slac_output& o = outputs[u];
      if (output_index != -1 && static_cast<std::size_t>(output_index) != u) continue;
      // Projectors in role Core or Unused are not calibrated from this run.
      if (!o.ur || role_of(o.projector_id) > 1) continue;
      current_output_index_ = static_cast<std::int32_t>(u);
      // Outputs can differ in resolution, so the fit is repeated per output, and it precedes the
      // decode that uses the code.
      if (preset->apply_calib_mode == reconstruction_calib_mode && preset->pattern_mode == gray_inverted_pattern)
        fit_code_to_projector(o.output_resolution[0], o.output_resolution[1]);
      set_frame_sequence(&view, &outputs, static_cast<std::int32_t>(u));
      decode_frames();
      decoded = true;
      // A run decodes many outputs in one go: the frames' textures are let go between them.
      singleton<gl::tex_manager>::get_instance()->gc();
      std::cout << "Decoding - Camera: " << i << " - Output: " << u << std::endl;
    }
  }
  // The hold is released before the last collection, so that what it kept alive can be let go
  // there.
  hold.reset();
  if (decoded) singleton<gl::tex_manager>::get_instance()->gc();
  current_camera_index_ = kept_view;
  current_output_index_ = kept_output;
  // Runs even when nothing was decoded, since clearing may have removed maps the table still
  // shows. The return value is that of update_preview and does not tell whether a decode took
  // place.
  refresh_preview_textures();
  preview_dirty_ = true;
  return update_preview();
}

// Returns -1 without a scene link, for a device that is neither camera nor projector, and for one
// without a calibration.
std::int32_t structured_light_auto_calibration::role_of(std::int32_t device_id) const {
  if (scene_link_ == nullptr) return -1;
  const slac_scene_device d = scene_link_->get_device(device_id);
  if (d.type != slac_scene_device::camera_type && d.type != slac_scene_device::projector_type) return -1;
  const calibration_3d_interface* c = scene_link_->get_view_calibration(device_id);
  return c != nullptr ? c->priors_role : -1;
}

// Outside reconstruction the rows form a block diagonal: each camera's cells
// under its own outputs.
void structured_light_auto_calibration::refresh_preview_textures() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++preview_refreshes_;
  preview_textures_.clear();
  const slac_preset* p = current_state();
  if (p == nullptr) return;
  const bool reconstruction = p->apply_calib_mode == reconstruction_calib_mode;
  const std::size_t total = get_output_entries().size();
  std::size_t before = 0;
  for (const slac_preset_data& view : p->slac_data_iter) {
    std::vector<gl::texture_rectangle> row;
    // Two cameras with 2 and 3 outputs show the layout: the first fills columns 0 and 1, the
    // second starts with 2 empty cells and fills columns 2 to 4. In reconstruction each row starts
    // at column 0.
    if (!reconstruction) row.resize(before);
    if (p->display_mode == map_display) {
      for (std::size_t u = 0; u < view.output_id_list.size(); ++u) {
        // The cell is added before the lookup, so an output without a map leaves an empty texture
        // and later outputs keep their columns.
        row.emplace_back();
        const auto found = view.decoded_images.find(static_cast<std::int32_t>(u));
        if (found == view.decoded_images.end() || found->second.empty()) continue;
        const decoded_image& map = found->second;
        row.back().create(map.width, map.height, map.data.data(), GL_RGB, GL_RGB, GL_FLOAT, false);
      }
    } else if (p->display_mode == active_camera_display) {
      // The camera's live picture under each of its outputs; the copies share
      // the device texture, so the cells follow the camera.
      gl::texture_rectangle live;
      if (scene_link_ != nullptr)
        live = input_device::input_device_manager::instance().get_input_texture(
            scene_link_->get_device(view.input_id).input_device);
      // Set before the copies are made, so that each cell gets the flipped picture.
      live.set_flip(true);
      row.insert(row.end(), view.output_id_list.size(), live);
    }
    // Pads the row to the full table width; the maximum keeps a longer row from being cut.
    if (!reconstruction) row.resize(std::max(row.size(), total));
    before += view.output_id_list.size();
    preview_textures_.push_back(std::move(row));
  }
}

}  // namespace oxel::calibration
