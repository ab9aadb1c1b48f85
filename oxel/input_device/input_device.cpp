#include "oxel/input_device/input_device.h"

#include <GL/glew.h>

#include <cmath>
#include <string>
#include <string_view>

#include "oxel/assert.h"
#include "oxel/xml_utils.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/timing/clock.h"
#include "oxel/vision/light_tracker_video_decoder.h"

namespace oxel::input_device {

namespace {

// Reads a "0"/"1" value and checks the closing tag.
void read_flag(std::istream& in, bool& value) {
  int read = 0;
  if (in >> read)
    value = read != 0;
  else
    in.clear();
}

// A line's text without the blanks and line-end bytes around it.
std::string_view trimmed(std::string_view line) {
  constexpr std::string_view blanks = " \t\r";
  const std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// Reads the label after its opening tag; answers the line that ended it,
// trimmed: "</label>", "</input_device>" or empty when the text ended.
// The label is written escaped on one line. Files written before held it as
// it stood, and a label over several lines comes back joined without the
// breaks, as those files always read. Only a line that is the closing tag
// ends it, so that a label holding "</label>" reads back as it was typed; a
// label whose closing tag is damaged ends at the line that closes the
// device's section (which that line still closes) and never takes in the
// next slot.
std::string read_label(std::istream& in, std::string& label) {
  label.clear();
  std::string line;
  // The rest of the opening tag's line first.
  while (std::getline(in, line)) {
    const std::string_view text = trimmed(line);
    if (text == "</label>" || text == "</input_device>") return std::string(text);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    label += xml_utils::unescape_text(line);
  }
  return {};
}

}  // namespace

input_device::input_device(const std::string& model_name, int kind)
    : io::io_device(io::io_device_info{kind, "", model_name, ""}),
      decoder_(std::make_unique<vision::light_tracker_video_decoder>()) {}

input_device::~input_device() {
  std::lock_guard lock(device_mutex_);
  decoder_.reset();
}

std::string input_device::get_name() const {
  std::lock_guard lock(device_mutex_);
  return label_.empty() ? get_model_name() : label_;
}

xml_utils::record_scope input_device::device_record(const std::string& tag) const {
  return xml_utils::record_scope(
      xml_utils::record_scope::part,
      [this, tag] { return "input device <" + tag + "> \"" + (label_.empty() ? get_model_name() : label_) + "\""; },
      this, "input_device");
}

std::string input_device::get_label() const {
  std::lock_guard lock(device_mutex_);
  return label_;
}

void input_device::set_label(const std::string& label) {
  std::lock_guard lock(device_mutex_);
  label_ = label;
}

int input_device::get_kind() const { return get_device_info().type; }

int input_device::get_frame_number() const {
  std::lock_guard lock(device_mutex_);
  return frame_counter_;
}

void input_device::count_frame() {
  std::lock_guard lock(device_mutex_);
  ++frame_counter_;
}

void input_device::update() {
  std::lock_guard lock(device_mutex_);
  texture_current_ = false;
  on_frame();
  if (!analyze_lt_) return;
  {
    const monitoring::profiler_scope section("analyze LT - capture");
    get_texture();
  }
  const int frame = get_frame_number();
  if (frame >= 0 && frame == last_analysed_frame_) return;
  last_analysed_frame_ = frame;
  decoder_->analyze(texture_);
}

gl::texture_rectangle input_device::get_texture() {
  std::lock_guard lock(device_mutex_);
  if (!texture_current_) {
    const GLenum capabilities[] = {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST};
    bool was_on[3] = {};
    for (int i = 0; i < 3; ++i) {
      was_on[i] = glIsEnabled(capabilities[i]) == GL_TRUE;
      if (was_on[i]) glDisable(capabilities[i]);
    }
    texture_current_ = upload(texture_);
    if (texture_current_) {
      ++uploads_;
      const std::int64_t taken = uploaded_picture_time_us();
      texture_time_us_ = taken >= 0 ? taken : static_cast<std::int64_t>(timing::get_precise_time_us());
    }
    for (int i = 0; i < 3; ++i)
      if (was_on[i]) glEnable(capabilities[i]);
  }
  gl::texture_rectangle copy = texture_;
  if (flip_) copy.set_flip(!texture_.get_flip());
  return copy;
}

gl::texture_rectangle input_device::get_device_texture() const {
  std::lock_guard lock(device_mutex_);
  return texture_;
}

int input_device::get_upload_count() const {
  std::lock_guard lock(device_mutex_);
  return uploads_;
}

std::int64_t input_device::get_texture_time_us() const {
  std::lock_guard lock(device_mutex_);
  return texture_time_us_;
}

bool input_device::get_flip() const {
  std::lock_guard lock(device_mutex_);
  return flip_;
}

void input_device::set_flip(bool on) {
  std::lock_guard lock(device_mutex_);
  flip_ = on;
}

bool input_device::get_checkerboard() const {
  std::lock_guard lock(device_mutex_);
  return checkerboard_;
}

void input_device::set_checkerboard(bool on) {
  std::lock_guard lock(device_mutex_);
  checkerboard_ = on;
}

bool input_device::is_light_tracking() const {
  std::lock_guard lock(device_mutex_);
  return analyze_lt_;
}

void input_device::set_light_tracking(bool on) {
  std::lock_guard lock(device_mutex_);
  analyze_lt_ = on;
}

void input_device::set_light_threshold(double threshold) {
  std::lock_guard lock(device_mutex_);
  // A threshold that is not a number keeps the current one.
  if (std::isnan(threshold)) return;
  decoder_->threshold = threshold < 0.0 ? 0.0 : (threshold > 1.0 ? 1.0 : threshold);
}

double input_device::get_light_threshold() const {
  std::lock_guard lock(device_mutex_);
  return decoder_->threshold;
}

std::vector<vision::light_tracker> input_device::get_lights() const {
  std::lock_guard lock(device_mutex_);
  return decoder_->get_lights();
}

bool input_device::is_capturing() const {
  std::lock_guard lock(device_mutex_);
  return get_kind() == tracking_camera_kind && capturing_;
}

void input_device::set_capturing(bool on) {
  std::lock_guard lock(device_mutex_);
  capturing_ = on;
}

bool input_device::is_image_flipped() const {
  std::lock_guard lock(device_mutex_);
  return image_flipped_;
}

void input_device::set_image_flipped(bool flipped) {
  std::lock_guard lock(device_mutex_);
  image_flipped_ = flipped;
}

std::vector<detected_blob> input_device::get_blobs() const {
  std::lock_guard lock(device_mutex_);
  return blobs_;
}

void input_device::get_blobs(std::vector<vision::light_tracker>& out, bool with_markers) const {
  std::lock_guard lock(device_mutex_);
  out.clear();
  if (analyze_lt_) {
    out = decoder_->get_lights();
    return;
  }
  if (!with_markers) return;
  for (const detected_blob& marker : blobs_) {
    vision::light_tracker blob;
    blob.id = marker.id;
    blob.pos = {marker.x, marker.y, 0.0};
    blob.val = static_cast<float>(marker.level);
    out.push_back(blob);
  }
}

void input_device::set_blobs(std::vector<detected_blob> blobs) {
  std::lock_guard lock(device_mutex_);
  blobs_ = std::move(blobs);
}

void input_device::write_xml(std::ostream& out) {
  std::lock_guard lock(device_mutex_);
  out << "<input_device>\n"
      << "<flip>\n" << (flip_ ? 1 : 0) << "\n</flip>\n"
      << "<checkerboard>\n" << (checkerboard_ ? 1 : 0) << "\n</checkerboard>\n"
      << "<analyze_lt>\n" << (analyze_lt_ ? 1 : 0) << "\n</analyze_lt>\n"
      << "<label>\n" << xml_utils::escape_text(label_) << "\n</label>\n"
      << "</input_device>\n";
}

void input_device::read_xml(std::istream& in) {
  std::lock_guard lock(device_mutex_);
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<input_device>") {
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = device_record("input_device");
  while (in.good() && token != "</input_device>") {
    if (!(in >> token)) break;
    if (token == "<flip>") {
      read_flag(in, flip_);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</flip>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<checkerboard>") {
      read_flag(in, checkerboard_);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</checkerboard>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<analyze_lt>") {
      read_flag(in, analyze_lt_);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</analyze_lt>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<label>") {
      token = read_label(in, label_);
      // A label whose closing tag is damaged ends at the section's own
      // closing tag (which still closes the section) or at the text's end.
      xml_utils::record_closes(token, "</label>");
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == "</input_device>" ? token : std::string(), "</input_device>");
}

}  // namespace oxel::input_device
