// The camera pictures of a pattern sequence: the synchronous captures that
// copy the camera's texture through a framebuffer, average a number of
// camera frames and store each image as a numbered PPM file; the collection
// of a tracking camera's buffered frames; the decode of a finished sequence;
// and the preview of a stored frame or a decoded map.
#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"

namespace oxel::calibration {

namespace {

// Key under which get_frame_prefix asks the folder registry for the folder that holds the stored
// pictures.
constexpr std::int32_t slac_folder_id = 12;

// A view's name as a part of a file name: no folder separators.
std::string file_name_part(const std::string& name) {
  std::string part = name;
  std::replace(part.begin(), part.end(), '\\', '_');
  std::replace(part.begin(), part.end(), '/', '_');
  return part;
}

void warn_stored_pictures(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, WARNING, "SLAC");
}

// An output index outside the view's list counts as taking part: with two outputs, index -1 and
// index 2 both give true. A view is left out just when the index is in range and that output's ur
// is false.
bool takes_part(const slac_preset_data& view, std::int32_t output_index) {
  return output_index < 0 || static_cast<std::size_t>(output_index) >= view.output_id_list.size() ||
         view.output_id_list[static_cast<std::size_t>(output_index)].ur;
}

}  // namespace

// Made on first use by whichever capture or preview method runs first, then kept in capture_, so
// textures and the buffer for copied frames are reused between steps. The capture methods draw on
// a separate holder from the preview, so showing a frame does not disturb one being taken.
struct structured_light_auto_calibration::capture_objects {
  gl::framebuffer fbo;
  gl::texture_rectangle target;
  gl::texture_rectangle frame_holder;
  gl::texture_rectangle reconstruction_holder;
  gl::texture_rectangle frame_preview;
  gl::texture_rectangle map_preview;
  std::vector<device::optitrack_picture> buffered;
};

// ---- Frame addressing ----

std::string structured_light_auto_calibration::get_frame_prefix(const slac_preset_data* view,
                                                                const std::vector<slac_output>* outputs,
                                                                std::int32_t output_index) const {
  // The mutex is recursive because set_frame_sequence and refuse_cut_sets call this method while
  // they already hold it.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return {};
  if (view == nullptr) {
    // Without a view, the current view and current output are used, and the outputs and index that
    // were passed in are ignored. The const_cast is needed because get_current_view is not a const
    // method.
    view = const_cast<structured_light_auto_calibration*>(this)->get_current_view();
    if (view == nullptr) return {};
    outputs = &view->output_id_list;
    output_index = current_output_index_;
  }
  if (outputs == nullptr) outputs = &view->output_id_list;
  // An empty prefix means there is no place to store pictures. set_frame_sequence then makes no
  // folder, and store_run_frame skips the write.
  if (output_index < 0 || static_cast<std::size_t>(output_index) >= outputs->size()) return {};
  // With folder "/data/", preset id 3, view "cam/left" and projector 7 the result is
  // "/data/slac_3_cam_left_7_". The trailing underscore separates the projector id from what
  // follows in the file name.
  const std::string& folder = singleton<system::folder_registry>::get_instance()->get_folder(slac_folder_id);
  return string_utils::remove_trailing_slashes(folder) + "/slac_" + std::to_string(preset->id) + "_" + file_name_part(view->name) +
         "_" + std::to_string((*outputs)[static_cast<std::size_t>(output_index)].projector_id) + "_";
}

void structured_light_auto_calibration::set_frame_sequence(const slac_preset_data* view,
                                                           const std::vector<slac_output>* outputs,
                                                           std::int32_t output_index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  frame_store_.prefix_ = get_frame_prefix(view, outputs, output_index);
  frame_count_ = code_.get_total_frame_count() + 2;
  // The count is clamped before the cast because a negative value would turn into a huge unsigned
  // number, and update_preview would then accept frame numbers that do not exist.
  frame_store_.frame_count_ = static_cast<std::uint64_t>(std::max(frame_count_, 0));
  map_path_.clear();
  if (frame_store_.prefix_.empty()) return;
  // The folder is made (not its parents) the first time a frame goes there.
  const std::filesystem::path folder = std::filesystem::path(frame_store_.prefix_).parent_path();
  // The error_code overloads report a file system failure through the variable, so none is thrown
  // out of a capture step that holds the lock.
  std::error_code error;
  if (!folder.empty() && !std::filesystem::exists(folder, error)) std::filesystem::create_directory(folder, error);
}

// ---- The run's stored sets ----

void structured_light_auto_calibration::set_store_disk(slac_store_disk disk) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  store_disk_ = std::move(disk);
}

// The result tells the caller whether the run may go on: false means that refuse_run was called
// and the step must stop. run_sets_ holds the prefixes already written in this run. Inserting a
// prefix succeeds just for its first picture, so each set is marked once, before any new picture
// replaces an old one.
bool structured_light_auto_calibration::store_run_frame(const picture<3>& frame, std::uint64_t index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // An empty picture or an empty prefix is nothing to store, not a failure, so the run continues.
  if (frame.width() <= 0 || frame.height() <= 0 || frame_store_.prefix_.empty()) return true;
  const std::string not_stored = "its camera's pictures could not be stored";
  std::string why;
  // The set is cut from its first new picture until the run finishes: a
  // run that stops before leaves a set that is partly the earlier run's. A
  // set that cannot say so must not be written into.
  if (run_sets_.insert(frame_store_.prefix_).second && !frame_store_.mark_cut(store_disk_, &why)) {
    refuse_run(not_stored,
               "the stored pictures " + frame_store_.prefix_ + "* cannot be marked as those of an unfinished run: " + why);
    return false;
  }
  // A picture missing from the set leaves an earlier run's in its place:
  // the run ends, and the set keeps its mark.
  if (!frame_store_.save_frame(frame, index, store_disk_, &why)) {
    refuse_run(not_stored, "code frame " + std::to_string(index) + " cannot be stored: " + why);
    return false;
  }
  return true;
}

// Removes the marks that store_run_frame placed, but only after a run that finished. The sets of a
// stopped run keep theirs, which is what refuse_cut_sets looks for later.
void structured_light_auto_calibration::settle_run_pictures() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Every picture of a finished run is on the disk: its write returned.
  if (run_finished_) {
    for (const std::string& prefix : run_sets_) {
      // The mark belongs to the prefix, so a temporary store with just that field set is enough to
      // clear it, and frame_store_ keeps its current sequence.
      slac_frame_store set;
      set.prefix_ = prefix;
      std::string why;
      if (!set.clear_cut(store_disk_, &why))
        warn_stored_pictures("the stored pictures " + prefix + "* stay marked as those of an unfinished run: " + why);
    }
  }
  // The list is emptied after a stopped run too. Otherwise the next run would find its prefixes
  // already present and skip marking those sets.
  run_sets_.clear();
  run_finished_ = false;
}

// Returns true when at least one set is marked, after a warning that starts with the given outcome
// text. It changes no set. Without a preset there is nothing to refuse, so the result is false.
bool structured_light_auto_calibration::refuse_cut_sets(const std::string& outcome) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return false;
  // Every set the decode would read, as it addresses them.
  std::vector<std::string> cut;
  for (const slac_preset_data& view : preset->slac_data_iter) {
    for (std::size_t u = 0; u < view.output_id_list.size(); ++u) {
      slac_frame_store set;
      set.prefix_ = get_frame_prefix(&view, &view.output_id_list, static_cast<std::int32_t>(u));
      if (!set.is_cut()) continue;
      // The projector id is the fallback text for when there is no scene link or the device has an
      // empty name.
      std::string projector = std::to_string(view.output_id_list[u].projector_id);
      if (scene_link_ != nullptr) {
        const slac_scene_device device = scene_link_->get_device(view.output_id_list[u].projector_id);
        if (!device.name.empty()) projector = device.name;
      }
      cut.push_back("camera \"" + view.name + "\" of projector \"" + projector + "\"");
    }
  }
  if (cut.empty()) return false;
  // The message names the first set and counts the rest: three marked sets give the first one
  // followed by " and 2 more".
  std::string sets = cut.front();
  if (cut.size() > 1) sets += " and " + std::to_string(cut.size() - 1) + " more";
  warn_stored_pictures(outcome + ": the stored pictures of " + sets +
                       " are of a calibration run that did not finish. Run the calibration again.");
  return true;
}

// One marked set anywhere in the preset stops the whole reload, so a mixture of two runs' pictures
// is not decoded along with complete sets.
bool structured_light_auto_calibration::reload_maps() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (refuse_cut_sets("Reload Maps decoded nothing")) return false;
  return decode(-1, -1, true);
}

// ---- Capture ----

bool structured_light_auto_calibration::is_new_picture(const slac_preset_data& view, std::int64_t taken_us,
                                                       double shown_us) {
  // A picture the camera took before the frame came out is of another
  // frame; one it gave before is no new one to average.
  if (taken_us >= 0 && static_cast<double>(taken_us) > shown_us && taken_us > view.last_frame_taken_us) return true;
  // Both comparisons are strict. With a frame shown at 5000 and a last picture at 4000, a picture
  // taken at 5000 is refused and one at 5001 is accepted; the same picture offered again is
  // refused once 5001 is recorded. A negative time counts as unknown and is refused as well.
  wait_reason_ = "camera \"" + view.name + "\" gave no picture taken after code frame " +
                 std::to_string(frame_index_) + " came out";
  return false;
}

// This only looks: last_frame_taken_us stays as it was, so capture_view_picture can still accept
// the same picture afterwards.
bool structured_light_auto_calibration::has_new_picture(const slac_preset_data& view, double shown_us) {
  std::int64_t taken_us = -1;
  const gl::texture_rectangle texture =
      input_device::input_device_manager::instance().get_input_texture(view.input_li, &taken_us);
  return texture.is_valid() && is_new_picture(view, taken_us, shown_us);
}

// Adds at most one camera picture per call and returns true only when the average is complete. The
// caller owns count, keeps it between calls and must set it back to 0 after a true result. False
// covers both waiting for a new picture and an average still in progress.
bool structured_light_auto_calibration::capture_view_picture(slac_preset_data& view, std::int32_t& count,
                                                             std::int32_t exposure, gl::texture_rectangle& holder,
                                                             double shown_us) {
  std::int64_t taken_us = -1;
  holder = input_device::input_device_manager::instance().get_input_texture(view.input_li, &taken_us);
  if (!holder.is_valid()) {
    wait_reason_ = "camera \"" + view.name + "\" gave no picture";
    return false;
  }
  if (!is_new_picture(view, taken_us, shown_us)) return false;
  // Recorded before the sum is updated, so a later step does not add the same camera picture to
  // the average twice.
  view.last_frame_taken_us = taken_us;
  const int width = holder.get_width();
  const int height = holder.get_height();
  capture_objects& c = *capture_;
  // The target gets the size of the camera texture, so the draw and the read below map one texel
  // to one pixel.
  c.target.allocate(width, height, GL_RGB);
  c.fbo.bind();
  c.fbo.attach_texture(c.target, 0);
  c.fbo.push_viewport(0, 0, width, height);
  // White keeps a colour left over from earlier drawing from tinting the picture.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // Starting at 1 with a height of -1 draws the texture mirrored vertically. OpenGL reads pixels
  // from the bottom row up, so this draw decides the row order of the stored picture.
  holder.draw(0.0f, 1.0f, 1.0f, -1.0f, true, false, false);
  gl::read_pixels_to_picture(0, 0, width, height, view.last_frame, GL_RGB);
  c.fbo.pop_viewport();
  c.fbo.unbind();
  const picture<3>& frame = view.last_frame;
  if (frame.width() <= 0 || frame.height() <= 0) return false;
  const std::size_t bytes = frame.byte_count();
  // The sum restarts for a new average and also when the picture size changes partway. If a camera
  // goes from 640x480 to 1280x1024 after two of four pictures, those two are dropped and the new
  // one counts as the first of four.
  if (count == 0 || view.float_frame_size[0] != frame.width() || view.float_frame_size[1] != frame.height() ||
      view.float_frame.size() != bytes) {
    view.float_frame.assign(bytes, 0.0f);
    view.float_frame_size = {frame.width(), frame.height()};
    count = 0;
  }
  // Fewer than one frame per image makes no average: one frame it is.
  const std::int32_t n = std::max(exposure, 1);
  if (count < n) {
    const std::uint8_t* p = frame.data();
    for (std::size_t i = 0; i < bytes; ++i) view.float_frame[i] += p[i];
    ++count;
  }
  if (count < n) return false;
  std::uint8_t* p = view.last_frame.data();
  // The mean replaces the last picture's bytes and the cast cuts off the fraction: values 10, 11
  // and 13 sum to 34, and a third of that, 11.33, is stored as 11.
  const float scale = 1.0f / static_cast<float>(n);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(view.float_frame[i] * scale);
  return true;
}

// Called repeatedly until a picture of the current code frame is stored. Each early return leaves
// frames_ready_ unset, so the sequence is not told that the frame is done.
void structured_light_auto_calibration::acquire_frame() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  slac_preset_data* view = get_current_view();
  if (preset == nullptr || view == nullptr) return;
  const std::int32_t delay = extra_delay_ms_ + preset->cam_delay;
  watch_frame_wait();
  // The wait must be longer than the delay, not equal to it: with 20 ms extra and 80 ms from the
  // preset, 100 ms still waits and 101 ms goes on.
  if (now_ms() - step_time_ms_ <= delay) return;
  // The camera sees the frame once it came out, and the delay counts from
  // then as well: only a picture it took afterwards is of this frame.
  const std::optional<double> seen_after = current_frame_seen_after(delay);
  if (!seen_after) {
    refuse_when_waited_too_long(delay);
    return;
  }
  if (!capture_) capture_ = std::make_shared<capture_objects>();
  if (!capture_view_picture(*view, exposure_count_, preset->frame_exposure, capture_->frame_holder, *seen_after)) {
    refuse_when_waited_too_long(delay);
    return;
  }
  // Reset before the picture is judged, so one that accept_frame_picture turns down is followed by
  // a fresh average.
  exposure_count_ = 0;
  if (!accept_frame_picture(*view)) return;
  // A null view selects the current view and output, so the -1 is not used. This must come before
  // store_run_frame, which writes under the prefix set here.
  set_frame_sequence(nullptr, nullptr, -1);
  if (!store_run_frame(view->last_frame, static_cast<std::uint64_t>(frame_index_))) return;
  preview_dirty_ = true;
  step_time_ms_ = now_ms();
  frames_ready_ = true;
}

// Works in two passes over the cameras: the first checks that each one taking part has a new
// picture, the second captures. If one camera is late, the step ends before any other has used up
// its picture.
void structured_light_auto_calibration::acquire_reconstruction_frames() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  if (preset->slac_data_iter.empty()) {
    next_output_pending_ = true;
    return;
  }
  const std::int32_t delay = extra_delay_ms_ + preset->cam_delay;
  watch_frame_wait();
  if (now_ms() - step_time_ms_ <= delay) return;
  if (!capture_) capture_ = std::make_shared<capture_objects>();
  bool any = false;
  // File names take the projector id from the first camera's outputs, whichever camera is being
  // stored.
  const std::vector<slac_output> first_outputs = preset->slac_data_iter.front().output_id_list;
  // Every camera that takes part takes the frame in the same step, each
  // from a picture it took after the frame came out.
  std::optional<double> seen_after;
  for (const slac_preset_data& view : preset->slac_data_iter) {
    if (!takes_part(view, current_output_index_)) continue;
    // Looked up once per step, so the cameras are all measured against the same moment.
    if (!seen_after) seen_after = current_frame_seen_after(delay);
    if (!seen_after || !has_new_picture(view, *seen_after)) {
      refuse_when_waited_too_long(delay);
      return;
    }
  }
  // Reading seen_after here relies on the first pass having set it for at least one camera that
  // takes part. Both loops must therefore keep the same takes_part test.
  for (slac_preset_data& view : preset->slac_data_iter) {
    if (!takes_part(view, current_output_index_)) continue;
    any = true;
    if (!capture_view_picture(view, view.acquisition_step, preset->frame_exposure, capture_->reconstruction_holder,
                              *seen_after))
      continue;
    // Each view counts its own pictures in acquisition_step, and the count goes back to 0 for the
    // next code frame.
    view.acquisition_step = 0;
    set_frame_sequence(&view, &first_outputs, current_output_index_);
    if (!store_run_frame(view.last_frame, static_cast<std::uint64_t>(frame_index_))) return;
    preview_dirty_ = true;
    step_time_ms_ = now_ms();
    frames_ready_ = true;
  }
  // No camera sees this output, so waiting would bring nothing and the sequence is asked to move
  // on.
  if (!any) next_output_pending_ = true;
}

// Collects whatever the tracking cameras have buffered instead of waiting for a picture of one
// code frame. Nothing is written to disk here: pictures pile up in async_frames_ under the view's
// input_li, in the order they were copied.
void structured_light_auto_calibration::acquire_async() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::int32_t start = now_ms();
  slac_preset* preset = current_state();
  if (preset == nullptr) return;
  // Here the preset's camera delay limits how long the loop may repeat, in milliseconds. The body
  // runs at least once, even with a limit of 0.
  const std::int32_t budget = preset->cam_delay;
  if (!capture_) capture_ = std::make_shared<capture_objects>();
  do {
    std::int32_t counted = 0;
    for (slac_preset_data& view : preset->slac_data_iter) {
      if (!takes_part(view, current_output_index_)) continue;
      const monitoring::profiler_scope section_1("SLAC Async acquisition");
      std::shared_ptr<input_device::optitrack_input_device> device =
          input_device::get_optitrack_input_device(view.input_li);
      if (device && (scene_ != nullptr || scene_link_ != nullptr)) {
        const monitoring::profiler_scope section_2("SLAC frame copy");
        unsigned copied = 0;
        {
          // The inner braces end this profiler scope right after the copy, so the conversion is
          // timed separately.
          const monitoring::profiler_scope section_3("SLAC frame copy - 1");
          copied = device->copy_buffered_frames(&capture_->buffered);
        }
        const monitoring::profiler_scope section_4("SLAC frame copy - 2");
        // The smaller of the reported count and the buffer's size bounds the loop, so the index
        // stays inside the buffer.
        const std::size_t n = std::min<std::size_t>(copied, capture_->buffered.size());
        std::vector<picture<3>>& frames = async_frames_[view.input_li];
        for (std::size_t i = 0; i < n; ++i) {
          const device::optitrack_picture& source = capture_->buffered[i];
          // Buffered pictures are grey or BGRA: the decode wants RGB bytes.
          picture<3> rgb(source.width, source.height);
          const std::size_t pixels = static_cast<std::size_t>(std::max(source.width, 0)) *
                                     static_cast<std::size_t>(std::max(source.height, 0));
          // Bytes per pixel come from the data: 640x480 is 307200 pixels, so 1228800 bytes give 4
          // and 307200 bytes give 1. A picture without pixels gives 0, which skips the loop and
          // avoids a division by zero.
          const std::size_t depth = pixels > 0 ? source.bytes.size() / pixels : 0;
          std::uint8_t* out = rgb.data();
          for (std::size_t p = 0; p < pixels && depth > 0 && out != nullptr; ++p) {
            const std::uint8_t* in = &source.bytes[p * depth];
            // Blue comes first in the source, so the BGRA bytes 10, 20, 30, 255 become RGB 30, 20,
            // 10. A grey value of 50 is repeated as 50, 50, 50.
            out[p * 3] = depth >= 3 ? in[2] : in[0];
            out[p * 3 + 1] = depth >= 3 ? in[1] : in[0];
            out[p * 3 + 2] = in[0];
          }
          frames.push_back(std::move(rgb));
        }
      }
      // Set to the start of the call, so time spent copying counts towards the next acquisition
      // interval.
      step_time_ms_ = start;
      frames_ready_ = true;
      ++counted;
    }
    // Counts views that take part, even those without a tracking device, so the next output is
    // requested only when the current one concerns no view.
    if (counted == 0) next_output_pending_ = true;
  } while (is_acquisition_time_elapsed() && now_ms() - start < budget);
}

// ---- Preview ----

bool structured_light_auto_calibration::update_preview() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!preview_dirty_) return false;
  if (!capture_) capture_ = std::make_shared<capture_objects>();
  slac_preset* preset = current_state();
  // Negative values of preview_frame_ select decoded maps and the others select stored frames.
  if (preview_frame_ < 0) {
    const std::int32_t index = busy_ ? current_camera_index_ : focus_grid_index;
    if (preset != nullptr && index >= 0 && static_cast<std::size_t>(index) < preset->slac_data_iter.size()) {
      slac_preset_data& view = preset->slac_data_iter[static_cast<std::size_t>(index)];
      // Maps -1 to output 0, -2 to output 1 and so on.
      const std::int32_t output = -1 - preview_frame_;
      if (view.has_decoded_image(output)) {
        const decoded_image& map = view.get_decoded_image(output);
        capture_->map_preview.create(map.width, map.height, map.data.data(), GL_RGB, GL_RGB, GL_FLOAT, false);
        if (capture_->map_preview.is_valid()) preview_dirty_ = false;
      }
    }
    // Without a decoded map the flag stays set, so the next update tries again, and the map
    // appears once it has been decoded.
    return !preview_dirty_;
  }
  if (static_cast<std::uint64_t>(preview_frame_) < frame_store_.frame_count_) {
    const picture<3> frame = frame_store_.load_frame(static_cast<std::uint64_t>(preview_frame_));
    if (frame.width() > 0 && frame.height() > 0)
      capture_->frame_preview.create(frame.width(), frame.height(), frame.data(), GL_BGR, GL_RGB, GL_UNSIGNED_BYTE,
                                     false);
    // The stored frame is read again at the next update.
    return false;
  }
  // The frame number lies past the end of the sequence, so there is nothing to load and the
  // request counts as settled.
  preview_dirty_ = false;
  return true;
}

void structured_light_auto_calibration::draw_preview() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The result is not needed: when nothing new was loaded, the texture from an earlier update is
  // still there to draw.
  update_preview();
  if (!capture_) return;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // The choice follows preview_frame_ again, so a texture left over from the other mode is not
  // shown, nor is a frame whose number is now past the end.
  gl::texture_rectangle* shown = nullptr;
  if (preview_frame_ < 0 && capture_->map_preview.is_valid())
    shown = &capture_->map_preview;
  else if (preview_frame_ >= 0 && static_cast<std::uint64_t>(preview_frame_) < frame_store_.frame_count_ &&
           capture_->frame_preview.is_valid())
    shown = &capture_->frame_preview;
  if (shown == nullptr) return;
  shown->set_flip(true);
  shown->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
}

}  // namespace oxel::calibration
