/*
 * Puts a live capture source behind the input device interface by passing the calls on to one
 * video_device_v2. The constructor only creates that object; start finds the source by its name in
 * a fresh listing, builds the graph for its position and runs it. Each upload then asks for a new
 * frame and notes when it came in. The methods that drive or query the graph share the device
 * mutex, and once close has dropped the object they do nothing or return empty values.
 */
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/input_device/ndi_input_device.h"

#include <algorithm>
#include <iostream>

#include "oxel/assert.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

dshow_input_device::dshow_input_device(const std::string& name)
    : input_device(name, dshow_device_kind), video_device_(std::make_unique<video::video_device_v2>()) {}

dshow_input_device::~dshow_input_device() { close(); }

// The position in this list is the number start passes to build_graph, so the names must not be
// sorted or filtered here. The listing lock is held for the whole query.
std::vector<std::string> dshow_input_device::get_device_names() {
  std::lock_guard lock(capture_source_listing_lock());
  const std::vector<std::string> names = video::video_device_v2::get_device_names();
  std::cout << "Num DShow devices : " << names.size() << std::endl;
  return video::video_device_v2::make_unique_names(names);
}

void dshow_input_device::close() {
  std::lock_guard lock(device_mutex_);
  video_device_.reset();
}

void dshow_input_device::open() {
  stop();
  start();
}

// The source is looked up at each start, as its position can shift when devices come and go. The
// third name in the list, for instance, builds the graph for source 2.
void dshow_input_device::start() {
  std::lock_guard lock(device_mutex_);
  if (!video_device_) return;
  // Takes the listing lock while the device mutex is held; code that needs both must keep this
  // order.
  const std::vector<std::string> names = get_device_names();
  const auto found = std::find(names.begin(), names.end(), get_model_name());
  // A source that is gone binds nothing.
  if (found == names.end()) return;
  if (!video_device_->build_graph(static_cast<int>(found - names.begin()))) return;
  if (!video_device_->is_running()) video_device_->run();
  std::cout << "Video Device Start" << std::endl;
}

// Stops the graph but keeps the object and its settings, so start can run it again. On a graph
// that is not running it does nothing, which lets open call it first.
void dshow_input_device::stop() {
  std::lock_guard lock(device_mutex_);
  if (!video_device_ || !video_device_->is_running()) return;
  video_device_->stop();
  std::cout << "Video Device Stop" << std::endl;
}

bool dshow_input_device::is_open() const {
  std::lock_guard lock(device_mutex_);
  // True until close, whether or not the graph was built or is running.
  return video_device_ != nullptr;
}

int dshow_input_device::get_width() const {
  std::lock_guard lock(device_mutex_);
  return video_device_ ? video_device_->get_frame_width() : 0;
}

int dshow_input_device::get_height() const {
  std::lock_guard lock(device_mutex_);
  return video_device_ ? video_device_->get_frame_height() : 0;
}

bool dshow_input_device::upload(gl::texture_rectangle& texture) {
  std::lock_guard lock(device_mutex_);
  // A step without a new frame from the source brings no picture: the
  // texture keeps the last one, taken when that frame came in.
  if (!video_device_ || !video_device_->fill_texture(texture)) return false;
  // Read under the same lock as the fill, so the time belongs to the frame now in the texture.
  uploaded_arrival_us_ = video_device_->get_filled_arrival_us();
  count_frame();
  return true;
}

bool dshow_input_device::get_picture(picture<3>& out) {
  std::lock_guard lock(device_mutex_);
  // Neither counts a frame nor changes the time noted by upload.
  return video_device_ && video_device_->get_picture(out);
}

void dshow_input_device::write_xml(std::ostream& out) {
  input_device::write_xml(out);
  std::lock_guard lock(device_mutex_);
  // A closed device still writes a whole section, with deinterlace 1, no frame lock and the UYVY
  // format.
  const int deinterlace = video_device_ ? video_device_->get_deinterlace() : 1;
  const bool frame_lock = video_device_ && video_device_->get_frame_lock();
  const int pixel_format = video_device_ ? video_device_->get_pixel_format() : video::video_device_v2::uyvy_code;
  out << " <direct_show>\n"
      << " <deinterlace> " << deinterlace << " </deinterlace>\n"
      << " <frame_lock> " << (frame_lock ? 1 : 0) << " </frame_lock>\n"
      << " <pixel_format> " << pixel_format << " </pixel_format>\n"
      << " </direct_show>\n";
}

void dshow_input_device::read_xml(std::istream& in) {
  // The base section and the device's own are one record.
  const xml_utils::record_scope record = device_record("direct_show");
  input_device::read_xml(in);
  if (!video_device_) return;
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<direct_show>") {
    // Reading past the end leaves the stream failed, and it must be cleared before it can go back
    // to where the foreign word began.
    in.clear();
    in.seekg(start);
    return;
  }
  // The elements may come in any order, and unknown words are skipped.
  while (in.good() && token != "</direct_show>") {
    if (!(in >> token)) break;
    int value = 0;
    if (token == "<deinterlace>") {
      if (in >> value) {
        // A negative number keeps the current setting, and so does text that is no number. The
        // stream is cleared in that case, so the closing tag can still be read.
        if (value >= 0) video_device_->set_deinterlace(value);
      } else {
        in.clear();
      }
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</deinterlace>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<pixel_format>") {
      if (in >> value) {
        if (value >= 0) video_device_->set_pixel_format(value);
      } else {
        in.clear();
      }
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</pixel_format>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<frame_lock>") {
      if (in >> value)
        video_device_->set_frame_lock(value != 0);
      else
        in.clear();
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</frame_lock>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == "</direct_show>" ? token : std::string(), "</direct_show>");
}

}  // namespace oxel::input_device
