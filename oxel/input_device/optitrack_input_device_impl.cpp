/*
 * Guards one tracking camera object with the device mutex and answers for it, with a fallback such
 * as an empty list, 0 or the device's own settings record when there is no camera. The camera
 * comes from attach_camera or open and goes with close; settings given before it arrives wait in
 * settings_ and are handed over on attach. After that, on_frame copies the newest frame's points
 * into the marker list, and upload passes new pictures to the texture. The mutex is a std::mutex
 * and cannot be locked twice by one thread, so a method here that calls another locking one must
 * let go of it first. Saving and loading go through the XML pair at the end, which carries a
 * camera's section along even where no camera is open.
 */
#include "oxel/input_device/optitrack_input_device.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <optional>
#include <sstream>
#include <utility>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

// The camera goes under the mutex, so a method that holds the mutex finishes with the camera
// before it is destroyed.
optitrack_input_device::~optitrack_input_device() {
  const std::lock_guard<std::mutex> lock(mutex_);
  camera_.reset();
}

void optitrack_input_device::attach_camera(const std::string& camera_name) {
  if (!is_camera_library_enabled()) {
    singleton<log_manager>::get_instance()->add_message("Cannot init OptiTrack camera, device is not enabled.", ERROR,
                                                        "");
    return;
  }
  // The camera is built before the mutex is taken, so the device's other methods are not held up
  // while it is constructed.
  auto camera = std::make_unique<device::optitrack_camera>(camera_name);
  const std::lock_guard<std::mutex> lock(mutex_);
  // What was set before the camera came goes on; the camera's revision and
  // lens coefficients are its own.
  device::optitrack_settings carried = settings_;
  // Read before anything is applied, since these are the values that must survive. Without the
  // four copies below, the record's own revision and K1 to K3 would be written over those the new
  // camera came up with.
  const device::optitrack_settings started = camera->get_settings();
  carried.revision = started.revision;
  carried.lens_K1 = started.lens_K1;
  carried.lens_K2 = started.lens_K2;
  carried.lens_K3 = started.lens_K3;
  camera->apply_settings(carried, false);
  camera_ = std::move(camera);
}

void optitrack_input_device::close() {
  const std::lock_guard<std::mutex> lock(mutex_);
  camera_.reset();
}

void optitrack_input_device::open() {
  // A unique_lock, because the two branches differ: a restart runs under the mutex, while
  // attach_camera takes the mutex itself and would deadlock if it were still held here.
  std::unique_lock<std::mutex> lock(mutex_);
  if (camera_) {
    camera_->restart();
    return;
  }
  lock.unlock();
  attach_camera(get_model_name());
}

void optitrack_input_device::start() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_) camera_->start();
}

void optitrack_input_device::stop() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_) camera_->stop();
}

// True only when a camera object exists and reports that it has started; an attached camera that
// is not started counts as closed.
bool optitrack_input_device::is_open() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ && camera_->is_started();
}

std::vector<device::optitrack_point> optitrack_input_device::get_marker_points() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!camera_) return {};
  std::list<std::vector<device::optitrack_point>> kept;
  // The history goes into a local list, whose front is the oldest entry. A camera that has kept
  // nothing yet gives an empty list, the same answer as no camera.
  camera_->take_point_history(&kept, false);
  return kept.empty() ? std::vector<device::optitrack_point>{} : kept.front();
}

// The mutex covers only the reading of the pointer. The device still owns the camera, so the
// pointer dangles after close, after another attach_camera or with the device.
device::optitrack_camera* optitrack_input_device::get_camera() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_.get();
}

device::optitrack_settings optitrack_input_device::get_camera_settings() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_settings() : settings_;
}

std::vector<device::optitrack_video_mode> optitrack_input_device::get_video_modes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return video_modes_held();
}

// Takes no lock, so that build_ui, which already holds the mutex, can call it; get_video_modes is
// the locking form for other callers.
std::vector<device::optitrack_video_mode> optitrack_input_device::video_modes_held() const {
  return camera_ ? camera_->get_video_mode_names() : std::vector<device::optitrack_video_mode>{};
}

std::vector<math::vector<2, double>> optitrack_input_device::get_marker_positions() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return markers_;
}

// An index past the radii is no error but gives the unmeasured radius. That is the normal case
// after on_frame, which clears the radii: each marker then reads 0.001, or 0.64 pixels in a
// picture 640 wide.
double optitrack_input_device::get_marker_radius(std::size_t index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return index < marker_radii_.size() ? marker_radii_[index] : unmeasured_marker_radius;
}

// Both lists change under one lock, so no locked reader sees new markers beside old radii. Their
// lengths are not compared; a marker without a radius of its own gets the unmeasured one.
void optitrack_input_device::set_markers(std::vector<math::vector<2, double>> markers, std::vector<double> radii) {
  const std::lock_guard<std::mutex> lock(mutex_);
  markers_ = std::move(markers);
  marker_radii_ = std::move(radii);
}

double optitrack_input_device::get_light_level(int light_id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_search_radius(light_id) : vision::lt_analyzer::min_search_radius;
}

void optitrack_input_device::set_camera_settings(const device::optitrack_settings& settings) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_)
    camera_->apply_settings(settings, false);
  else
    settings_ = settings;
}

unsigned optitrack_input_device::copy_buffered_frames(std::vector<device::optitrack_picture>* out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->take_buffered_pictures(out) : 0u;
}

bool optitrack_input_device::get_camera_flag() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ && camera_->is_picture_mode();
}

bool optitrack_input_device::get_picture(picture<3>& out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!camera_) return false;
  device::optitrack_picture newest;
  camera_->get_picture(&newest);
  // Four bytes per pixel: 640 x 480 must come with 1228800 bytes. Negative sizes count as 0, and
  // the sides are widened before multiplying so that the product is not computed in int.
  const std::size_t expected = static_cast<std::size_t>(std::max(newest.width, 0)) *
                               static_cast<std::size_t>(std::max(newest.height, 0)) * 4u;
  // No picture yet, or a byte count that does not fit the size, gives an empty picture and still
  // true. A caller must therefore look at the picture's size as well as at the result.
  if (expected == 0 || newest.bytes.size() != expected) {
    out = picture<3>();
    return true;
  }
  const picture<4> rgba(newest.width, newest.height, std::move(newest.bytes));
  rgba.convert_rgba_to_rgb(out);
  return true;
}

int optitrack_input_device::get_width() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_width() : 0;
}

int optitrack_input_device::get_height() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_height() : 0;
}

void optitrack_input_device::set_frame_buffering(unsigned count) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_) camera_->set_frame_buffering(count);
}

void optitrack_input_device::on_frame() {
  if (!camera_) return;
  const int id = camera_->get_last_frame_id();
  // A frame number already counted leaves the markers as they are, including any that set_markers
  // stored since. With frame 42 counted, further calls do nothing until the camera reports another
  // number.
  if (id == counted_frame_id_) return;
  counted_frame_id_ = id;
  markers_.clear();
  // Only x and y are kept; the point's third value is dropped.
  for (const device::optitrack_point& p : camera_->get_newest_points()) markers_.push_back({p[0], p[1]});
  marker_radii_.clear();
}

bool optitrack_input_device::upload(gl::texture_rectangle& texture) {
  if (!camera_ || !camera_->is_picture_mode() || camera_->get_last_frame_id() == uploaded_frame_id_) return false;
  // The picture's own frame number tells whether it is new: the camera may
  // have moved on between the look at its number and the upload, and a
  // frame without a picture (or a buffered one already taken) uploads none.
  std::int64_t taken = uploaded_taken_us_;
  // Stays -1 unless update_texture reports a picture's number, which the test after the call
  // relies on.
  int frame = -1;
  camera_->update_texture(texture, &taken, &frame);
  // With frame 41 uploaded and 42 announced, the camera may still hand over 41. That returns false
  // and leaves the stored number and time alone, so the next call tries again.
  if (frame < 0 || frame == uploaded_frame_id_) return false;
  uploaded_frame_id_ = frame;
  uploaded_taken_us_ = taken;
  return true;
}

int optitrack_input_device::get_camera_frame_id() const { return camera_ ? camera_->get_last_frame_id() : -1; }

// The kind is compared first, so other devices are turned away without a cast; the dynamic_cast
// still gives null for an object that has this kind but another class.
optitrack_input_device* as_optitrack_input_device(input_device* device) {
  if (device == nullptr || device->get_kind() != tracking_camera_kind) return nullptr;
  return dynamic_cast<optitrack_input_device*>(device);
}

}  // namespace oxel::input_device

namespace oxel::input_device {

namespace {

// Atomic, because the switch is read and written without any device's mutex.
std::atomic<bool> camera_library_enabled{true};

void log_error(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, ERROR, "");
}

}  // namespace

void optitrack_input_device::set_camera_library_enabled(bool enabled) { camera_library_enabled = enabled; }

bool optitrack_input_device::is_camera_library_enabled() { return camera_library_enabled; }

std::vector<std::string> optitrack_input_device::list_cameras() {
  if (!is_camera_library_enabled()) {
    log_error("optitrack_input_device NOT ENABLE");
    return {};
  }
  // A library that was not set up gives an empty list without an error line, unlike one that is
  // switched off.
  if (!singleton<device::optitrack>::exists()) return {};
  return singleton<device::optitrack>::get_instance()->get_camera_names();
}

void optitrack_input_device::write_xml(std::ostream& out) {
  // The base section comes first because read_xml reads the two in this order.
  input_device::write_xml(out);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!camera_) {
    out << kept_camera_section_;
    return;
  }
  out << "<optitrack_v2>\n<camera_settings>\n";
  device::write_optitrack_settings(out, camera_->get_settings());
  out << "\n</camera_settings>\n<presets>\n";
  for (const device::optitrack_preset& preset : camera_->get_presets()) {
    out << "<preset>\n";
    device::write_optitrack_preset(out, preset);
    out << "\n</preset>\n";
  }
  out << "</presets>\n</optitrack_v2>\n";
}

void optitrack_input_device::read_xml(std::istream& in) {
  // The base section and the device's own are one record.
  const xml_utils::record_scope record = device_record("optitrack_v2");
  input_device::read_xml(in);
  // Remembered after the base section, so that a stream without a camera section can be put back
  // to exactly here for whoever reads next.
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<optitrack_v2>" && token != "<optitrack>")) {
    // The flags are cleared before seeking, since seekg does nothing on a failed stream, and
    // reading a token at the end of the input leaves it failed.
    in.clear();
    in.seekg(start);
    return;
  }
  device::optitrack_settings settings;
  // Empty optional means that no "<presets>" element was met, which leaves a camera's presets
  // alone; an optional holding an empty list clears them.
  std::optional<std::vector<device::optitrack_preset>> presets;
  if (token == "<optitrack>") {
    device::read_older_optitrack_section(in, settings);
  } else {
    // Words that are neither of the two known elements are skipped one at a time. The loop also
    // ends when the stream does, and the closing-tag check after it is then given the failed
    // stream.
    while (in >> token && token != "</optitrack_v2>") {
      if (token == "<camera_settings>") {
        settings = device::optitrack_settings();
        read_optitrack_settings(in, settings);
        in >> token;
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</camera_settings>",
                                     OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
      } else if (token == "<presets>") {
        presets.emplace();
        // The word that ends this loop is already read, and is the one checked against
        // "</presets>" below.
        while (in >> token && token == "<preset>") {
          device::optitrack_preset preset(-1, "");
          read_optitrack_preset(in, preset);
          presets->push_back(preset);
          in >> token;
          xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</preset>", OXEL_ASSERT_STRINGISE(__FILE__),
                                       __LINE__);
        }
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</presets>", OXEL_ASSERT_STRINGISE(__FILE__),
                                     __LINE__);
      }
    }
    xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</optitrack_v2>", OXEL_ASSERT_STRINGISE(__FILE__),
                                 __LINE__);
  }
  // Called before the lock is taken because it locks the mutex itself. It reaches the camera, or
  // settings_ when there is none, so a later attach_camera picks up what was read.
  set_camera_settings(settings);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_) {
    // A "<presets>" element replaces the camera's presets, an empty one clears them.
    if (presets) camera_->set_presets(*presets);
    kept_camera_section_.clear();
    return;
  }
  // Written back in the current form: the section of a camera this machine does not open.
  std::ostringstream raw;
  // Built from the parsed values and not copied from the input, so an older "<optitrack>" section
  // is also saved as "<optitrack_v2>". The layout must match write_xml, as read_xml reads both.
  raw << "<optitrack_v2>\n<camera_settings>\n";
  device::write_optitrack_settings(raw, settings);
  raw << "\n</camera_settings>\n<presets>\n";
  for (const device::optitrack_preset& preset : presets.value_or(std::vector<device::optitrack_preset>{})) {
    raw << "<preset>\n";
    device::write_optitrack_preset(raw, preset);
    raw << "\n</preset>\n";
  }
  raw << "</presets>\n</optitrack_v2>\n";
  kept_camera_section_ = raw.str();
}

// Markers are taken straight from the camera here, not from markers_, so what set_markers stored
// does not show up in this list.
std::vector<vision::light_tracker> optitrack_input_device::get_tracked_objects(bool with_markers) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!camera_) return {};
  std::vector<vision::light_tracker> objects = camera_->get_lights();
  if (!with_markers) return objects;
  const std::vector<device::optitrack_point> markers = camera_->get_newest_points();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    vision::light_tracker marker;
    // The id is the marker's place in this frame: the third one gets 10002. It does not follow a
    // marker from frame to frame.
    marker.id = first_marker_id + static_cast<int>(i);
    marker.pos = markers[i];
    marker.reserved_score = -1.0f;
    objects.push_back(marker);
  }
  return objects;
}

void optitrack_input_device::get_lights(std::vector<vision::light_tracker>* out, bool with_markers) {
  if (out == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!camera_) {
      out->clear();
      return;
    }
    // With decoding on, the camera's lights are the whole answer and with_markers has no effect.
    // The inner block ends before get_tracked_objects is called, because that method locks the
    // mutex again.
    if (camera_->get_settings().analyze) {
      *out = camera_->get_lights();
      return;
    }
  }
  *out = get_tracked_objects(with_markers);
}

}  // namespace oxel::input_device
