// The pan-tilt-zoom camera: its settings, its control queue, the request
// channels over HTTP and the timer tick that drives them.
#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>

#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/fixture_xml_internal.h"
#include "oxel/io/dmx/http_request.h"
#include "oxel/log_stream.h"
#include "oxel/math/kalman_filter.h"
#include "oxel/threading/timer.h"
#include "oxel/timing/clock.h"

namespace oxel::io::dmx {

namespace {

// Compared with ">", so a request 130 ms after the last one still waits and one at 131 ms may go.
constexpr std::int64_t channel_gap_ms = 130;
// Shorter than http_request's own reply time-out of 2000 ms, so a slow position or zoom query is
// given up here first.
constexpr std::int64_t reply_limit_ms = 260;
constexpr double position_step = 121.36111111111111;  // 65535 / 540
constexpr double position_unit = 0.008239871824216068;  // 540 / 65535

// Upper-case hexadecimal of the value cut toward zero and to `bits`, at least `digits` wide.
std::string hex(double value, int digits, int bits) {
  // A negative value wraps in two's complement before the mask: -1 at 16 bits gives FFFF. The
  // width is a minimum, filled with zeros: 8 with two digits gives 08.
  const auto whole = static_cast<long long>(value);
  const unsigned long long mask = bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
  char text[32];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(whole) & mask);
  return text;
}

std::string two_digits(int speed) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", speed);
  return text;
}

// Speeds stay within two digits for two_digits(). 50 is the middle, which both speed formulas give
// for no distance; 57.9 becomes 57.
int clamp_speed(double s) { return std::clamp(static_cast<int>(std::trunc(s)), 1, 99); }

// The hexadecimal digits at the start of the text; 0 when there are none.
long hex_prefix(const std::string& text) {
  // Stops at the first character that is no digit: "1A5x" gives 421. The callers pass at most four
  // digits, so the value cannot overflow.
  long value = 0;
  for (const char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

// %23 is an encoded "#". A bare one would begin the URL's fragment, and the command would not
// reach the camera.
std::string ptz_path(const std::string& command) { return "/cgi-bin/aw_ptz?cmd=%23" + command + "&res=1"; }
std::string cam_path(const std::string& command) { return "/cgi-bin/aw_cam?cmd=" + command + "&res=1"; }

}  // namespace

// What only the timer thread touches, and the timer itself (last, so that
// it stops before the rest goes).
struct panasonic_camera::link {
  explicit link(int period_ms) : ticker(period_ms) {}
  // One request object per channel, as each holds a single transfer: a slow reply on one does not
  // hold up the others.
  http_request control, pan_tilt, position_query, zoom, zoom_query;
  // Per channel, in that order: its last request failed (reported once until one succeeds).
  bool failing[5] = {false, false, false, false, false};
  math::kalman_filter filter;
  // -1 lies outside the range of clamp_speed(), so the first speed computed counts as a change.
  int last_pan_speed = -1, last_tilt_speed = -1, last_zoom_speed = -1;
  // Start times in milliseconds of now(), each compared with channel_gap_ms by its own channel.
  std::int64_t last_pan_tilt = 0, last_position_query = 0, last_zoom = 0, last_zoom_query = 0, last_control = 0;
  oxel::timer ticker;
};

panasonic_camera::panasonic_camera(std::int32_t fixture_id, std::string fixture_name, std::string camera_address,
                                   int camera_port)
    : artnet_fixture(fixture_id, std::move(fixture_name), 0), address_(std::move(camera_address)), port_(camera_port),
      address_confirmed_(address_ != factory_address), link_(std::make_unique<link>(16)) {
  // These ranges span 350 degrees of pan and 240 of tilt; send_pan_tilt_speed() divides by the
  // same widths, so a change here has to be made there too.
  add_pan_tilt_controls(-175.0, 175.0, -120.0, 120.0);
  link_->ticker.set_callback([this] { timer_update(); });
  link_->ticker.start_timer();
}

// The command queue, the last known position, the clock and the link's state are not taken over.
// Focus, iris, exposure, gain and infrared mode are copied as plain values, so the copy has no
// commands waiting.
panasonic_camera::panasonic_camera(const panasonic_camera& other, bool start_timer)
    : artnet_fixture(other), port_(0), link_(std::make_unique<link>(1)) {
  {
    std::lock_guard lock(other.camera_mutex_);
    address_ = other.address_;
    port_ = other.port_;
    pan_ = other.pan_;
    tilt_ = other.tilt_;
    zoom_ = other.zoom_;
    speed_ = other.speed_;
    falloff_ = other.falloff_;
    extrapolation_ = other.extrapolation_;
    rf_ = other.rf_;
    position_mode_ = other.position_mode_;
    focus_ = other.focus_;
    exposure_ = other.exposure_;
    gain_ = other.gain_;
    iris_ = other.iris_;
    ir_mode_ = other.ir_mode_;
    artnet_driven_ = other.artnet_driven_;
    address_confirmed_ = other.address_confirmed_;
  }
  link_->ticker.set_callback([this] { timer_update(); });
  // Without the timer the copy sends nothing by itself, which lets clone() and copy_from() use it
  // as a mere holder of settings.
  if (start_timer) link_->ticker.start_timer();
}

// The callback works on this object, so the timer is stopped while all members still exist.
panasonic_camera::~panasonic_camera() { link_->ticker.stop_timer(); }

std::shared_ptr<artnet_fixture> panasonic_camera::clone() const {
  return std::make_shared<panasonic_camera>(*this, false);
}

bool panasonic_camera::copy_from(const artnet_fixture* other) {
  const auto* camera = dynamic_cast<const panasonic_camera*>(other);
  // The cast gives null for a null pointer as well as for another kind of fixture, so `other` is
  // used only after that test.
  if (camera == nullptr || other->get_type_string() != get_type_string()) return false;
  if (camera == this) return true;
  // The source's values first, under its own lock alone.
  const panasonic_camera source(*camera, false);
  std::lock_guard lock(camera_mutex_);
  artnet_fixture::operator=(source);
  address_ = source.address_;
  address_confirmed_ = source.address_confirmed_;
  port_ = source.port_;
  pan_ = source.pan_;
  tilt_ = source.tilt_;
  zoom_ = source.zoom_;
  speed_ = source.speed_;
  falloff_ = source.falloff_;
  extrapolation_ = source.extrapolation_;
  rf_ = source.rf_;
  position_mode_ = source.position_mode_;
  // These five go through their setters, which queue a command, and only when the value differs,
  // so that copying equal settings sends nothing. The setters lock camera_mutex_ again, so it has
  // to be a recursive mutex.
  if (focus_ != source.focus_) set_focus(source.focus_);
  if (iris_ != source.iris_) set_iris(source.iris_);
  if (exposure_ != source.exposure_) set_exposure(source.exposure_);
  if (gain_ != source.gain_) set_gain(source.gain_);
  if (ir_mode_ != source.ir_mode_) set_ir_mode(source.ir_mode_);
  return true;
}

// The camera is driven over HTTP from the timer, so it takes no DMX channels and returns an empty
// list.
std::vector<int> panasonic_camera::write_dmx(std::uint8_t*, int) { return {}; }

// Each getter returns a copy made under the lock. A reference to the address or the queue would
// let another thread change it while the caller reads.
#define OXEL_CAMERA_GET(type, name, field) \
  type panasonic_camera::name() const {    \
    std::lock_guard lock(camera_mutex_);   \
    return field;                          \
  }
OXEL_CAMERA_GET(double, get_pan, pan_)
OXEL_CAMERA_GET(double, get_tilt, tilt_)
OXEL_CAMERA_GET(double, get_zoom, zoom_)
OXEL_CAMERA_GET(double, get_focus, focus_)
OXEL_CAMERA_GET(std::string, get_address, address_)
OXEL_CAMERA_GET(int, get_port, port_)
OXEL_CAMERA_GET(double, get_speed, speed_)
OXEL_CAMERA_GET(double, get_falloff, falloff_)
OXEL_CAMERA_GET(double, get_extrapolation, extrapolation_)
OXEL_CAMERA_GET(int, get_position_mode, position_mode_)
OXEL_CAMERA_GET(double, get_iris, iris_)
OXEL_CAMERA_GET(double, get_exposure, exposure_)
OXEL_CAMERA_GET(double, get_gain, gain_)
OXEL_CAMERA_GET(bool, get_ir_mode, ir_mode_)
OXEL_CAMERA_GET(int, get_rf, rf_)
OXEL_CAMERA_GET(bool, is_address_confirmed, address_confirmed_)
OXEL_CAMERA_GET(bool, is_artnet_driven, artnet_driven_)
OXEL_CAMERA_GET(double, get_current_pan, current_pan_)
OXEL_CAMERA_GET(double, get_current_tilt, current_tilt_)
OXEL_CAMERA_GET(double, get_current_zoom, current_zoom_)
OXEL_CAMERA_GET(std::vector<int>, get_control_queue, control_queue_)
#undef OXEL_CAMERA_GET

#define OXEL_CAMERA_SET(name, type, field)  \
  void panasonic_camera::name(type value) { \
    std::lock_guard lock(camera_mutex_);    \
    field = std::move(value);               \
  }
OXEL_CAMERA_SET(set_pan, double, pan_)
OXEL_CAMERA_SET(set_tilt, double, tilt_)
OXEL_CAMERA_SET(set_zoom, double, zoom_)
OXEL_CAMERA_SET(set_port, int, port_)
OXEL_CAMERA_SET(set_speed, double, speed_)
OXEL_CAMERA_SET(set_falloff, double, falloff_)
OXEL_CAMERA_SET(set_extrapolation, double, extrapolation_)
OXEL_CAMERA_SET(set_position_mode, int, position_mode_)
#undef OXEL_CAMERA_SET

void panasonic_camera::set_address(std::string address) {
  // Naming an address here confirms it even when it equals the factory address, unlike read_xml(),
  // which compares the two.
  std::lock_guard lock(camera_mutex_);
  address_ = std::move(address);
  address_confirmed_ = true;
}

void panasonic_camera::add_pan(double degrees) {
  // Reading and writing under one lock keeps two simultaneous steps from losing one, as get_pan()
  // followed by set_pan() could. The sum is not limited to the pan range.
  std::lock_guard lock(camera_mutex_);
  pan_ += degrees;
}

void panasonic_camera::add_tilt(double degrees) {
  std::lock_guard lock(camera_mutex_);
  tilt_ += degrees;
}

// The caller must hold camera_mutex_. Repeated codes are allowed here; send_next_control_command()
// removes them together.
void panasonic_camera::queue(int code) { control_queue_.push_back(code); }

void panasonic_camera::set_focus(double x) {
  std::lock_guard lock(camera_mutex_);
  focus_ = x;
  // Zero stands for automatic focus. The switch of mode is queued ahead of the value, and as one
  // command leaves per gap, the two go out in separate requests. set_iris() follows the same
  // scheme.
  queue(x != 0.0 ? command_auto_focus_off : command_auto_focus_on);
  queue(command_focus);
}

void panasonic_camera::set_iris(double x) {
  std::lock_guard lock(camera_mutex_);
  iris_ = x;
  queue(x != 0.0 ? command_auto_iris_off : command_auto_iris_on);
  queue(command_iris);
}

void panasonic_camera::set_exposure(double x) {
  std::lock_guard lock(camera_mutex_);
  exposure_ = x;
  queue(command_exposure);
}

void panasonic_camera::set_gain(double x) {
  std::lock_guard lock(camera_mutex_);
  gain_ = x;
  queue(command_gain);
}

void panasonic_camera::set_ir_mode(bool on) {
  std::lock_guard lock(camera_mutex_);
  ir_mode_ = on;
  queue(command_ir_mode);
}

void panasonic_camera::update_artnet_driven() {
  std::lock_guard lock(camera_mutex_);
  // timer_update() clears this flag after each full pass, so this has to be called again and again
  // to keep the camera driven. In any mode but 1 and 2 nothing is sent, and commands wait in the
  // queue.
  artnet_driven_ = position_mode_ == 1 || position_mode_ == 2;
}

int panasonic_camera::get_timer_period() const { return link_->ticker.get_period(); }
bool panasonic_camera::is_timer_running() const { return link_->ticker.is_running(); }

void panasonic_camera::set_clock(std::function<std::int64_t()> clock) {
  std::lock_guard lock(camera_mutex_);
  clock_ = std::move(clock);
}

std::int64_t panasonic_camera::now() const {
  std::lock_guard lock(camera_mutex_);
  // Milliseconds. A clock that was set runs with the lock held, so it must not wait for another
  // thread that needs this camera.
  return clock_ ? clock_() : oxel::timing::get_system_time_ms_64();
}

void panasonic_camera::timer_update() {
  link& l = *link_;
  // The order must match link::failing, which is indexed by the same number.
  http_request* const channels[5] = {&l.control, &l.pan_tilt, &l.position_query, &l.zoom, &l.zoom_query};
  for (int c = 0; c < 5; ++c) {
    http_request& r = *channels[c];
    // Pumping comes before the test of artnet_driven_, so requests already started still finish
    // and are reported while the camera is not driven.
    r.pump();
    if (!r.is_open() || !r.is_done()) continue;
    report_result(r, l.failing[c]);
    // The queries read their replies themselves; the commands' replies say nothing more.
    if (&r != &l.position_query && &r != &l.zoom_query) r.close();
  }
  int mode = 0;
  {
    std::lock_guard lock(camera_mutex_);
    // Nothing leaves for an address no one named.
    if (!artnet_driven_ || !address_confirmed_) return;
    mode = position_mode_;
  }
  // Mode 1 sends target positions and takes them as reached. Mode 2 steers by speed, and the
  // queries supply the measured position from which the next pass computes its speeds.
  if (mode == 1) {
    send_absolute_pan_tilt();
    send_absolute_zoom();
  } else if (mode == 2) {
    send_pan_tilt_speed();
    send_zoom_speed();
    query_pan_tilt_position();
    query_zoom_position();
  }
  send_next_control_command();
  std::lock_guard lock(camera_mutex_);
  // The next pass sends something only if update_artnet_driven() has set the flag again.
  artnet_driven_ = false;
}

void panasonic_camera::send_absolute_pan_tilt() {
  std::string address;
  int port = 0;
  double pan = 0, tilt = 0, current_pan = 0, current_tilt = 0;
  {
    // The values are copied out in one go, so that address, port and target belong together and
    // the request starts without the lock.
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_, pan = pan_, tilt = tilt_, current_pan = current_pan_, current_tilt = current_tilt_;
  }
  const std::int64_t t = now();
  // In this mode current_pan_ and current_tilt_ hold the target last sent, so a camera at rest
  // causes no traffic.
  if (t - link_->last_pan_tilt <= channel_gap_ms || (pan == current_pan && tilt == current_tilt)) return;
  {
    std::lock_guard lock(camera_mutex_);
    current_pan_ = pan, current_tilt_ = tilt;
  }
  link_->last_pan_tilt = t;
  // start() abandons a request still under way, so the newest target wins. Larger angles give
  // smaller numbers: pan 0 and tilt 0 give APC7FFF5555, and tilt 90 gives 10922.5, cut to 2AAA.
  // read_position_reply() is the inverse.
  link_->pan_tilt.start(address, port,
                        ptz_path("APC" + hex(32767.5 - pan * position_step, 4, 16) +
                                 hex(21845.0 - tilt * position_step, 4, 16)));
}

void panasonic_camera::send_absolute_zoom() {
  std::string address;
  int port = 0;
  double zoom = 0, current_zoom = 0;
  {
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_, zoom = zoom_, current_zoom = current_zoom_;
  }
  const std::int64_t t = now();
  if (t - link_->last_zoom <= channel_gap_ms || zoom == current_zoom) return;
  {
    std::lock_guard lock(camera_mutex_);
    current_zoom_ = zoom;
  }
  link_->last_zoom = t;
  // Zoom 0..1 maps to 1365..4095, three digits from 555 to FFF; 0.5 gives 2730, which is AAA.
  link_->zoom.start(address, port, ptz_path("AXZ" + hex(zoom * 2730.0 + 1365.0, 3, 16)));
}

void panasonic_camera::send_pan_tilt_speed() {
  std::string address;
  int port = 0;
  double pan = 0, tilt = 0, current_pan = 0, current_tilt = 0, speed = 0, falloff = 0, extrapolation = 0;
  {
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_, pan = pan_, tilt = tilt_, current_pan = current_pan_, current_tilt = current_tilt_;
    speed = speed_, falloff = falloff_, extrapolation = extrapolation_;
  }
  link& l = *link_;
  const std::int64_t t = now();
  if (t - l.last_pan_tilt <= channel_gap_ms || (pan == current_pan && tilt == current_tilt)) return;
  // pow() needs a base that is not negative for a fractional exponent, so the direction is kept
  // apart and multiplied in again below.
  const double pan_sign = pan - current_pan >= 0.0 ? 1.0 : -1.0;
  const double tilt_sign = tilt - current_tilt >= 0.0 ? 1.0 : -1.0;
  if (extrapolation > 0.0) {
    // Seconds to look ahead: the set time plus the age of the last measurement. With 0.2 set and a
    // measurement 50 ms old, it is 0.25.
    const double ahead = extrapolation + static_cast<double>(t - l.filter.get_last_measurement_time()) * 0.001;
    const auto predicted = l.filter.predict_position(ahead);
    current_pan = predicted[0];
    current_tilt = predicted[1];
  }
  // The factor is 1/350, the pan range's width, and the one for tilt is 1/240. A target 50 degrees
  // ahead with falloff and speed 1 gives 0.1429 * 50 + 50 = 57.1, sent as 57; 50 degrees behind
  // gives 42.
  const int pan_speed =
      clamp_speed(std::pow(std::fabs((pan - current_pan) * 0.002857142857142857), falloff) * pan_sign * 50.0 * speed + 50.0);
  const int tilt_speed = clamp_speed(
      std::pow(std::fabs((tilt - current_tilt) * 0.004166666666666667), falloff) * tilt_sign * 50.0 * speed + 50.0);
  // Both axes share one command, so a change in either sends both. last_pan_tilt moves on only
  // with a request, so an unchanged pair does not delay the next change.
  if (pan_speed != l.last_pan_speed || tilt_speed != l.last_tilt_speed) {
    l.last_pan_tilt = t;
    l.pan_tilt.start(address, port, ptz_path("PTS" + two_digits(pan_speed) + two_digits(tilt_speed)));
  }
  l.last_pan_speed = pan_speed;
  l.last_tilt_speed = tilt_speed;
}

void panasonic_camera::send_zoom_speed() {
  std::string address;
  int port = 0;
  double zoom = 0, current_zoom = 0;
  {
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_, zoom = zoom_, current_zoom = current_zoom_;
  }
  link& l = *link_;
  const std::int64_t t = now();
  if (t - l.last_zoom <= channel_gap_ms || zoom == current_zoom) return;
  const double sign = zoom - current_zoom >= 0.0 ? 1.0 : -1.0;
  // The exponent below 1 keeps the speed up near the target: a distance of 0.0625 becomes 0.125,
  // which gives 56 forwards and 43 backwards.
  const int zoom_speed = clamp_speed((std::pow(std::fabs(zoom - current_zoom), 0.75) * sign + 1.0) * 50.0);
  // A speed of 50 means the target was less than about 0.0054 ahead, too near for a speed to move
  // the zoom. The next pass sends the position itself, and send_absolute_zoom() applies the same
  // gap.
  if (l.last_zoom_speed == 50) {
    send_absolute_zoom();
  } else if (zoom_speed != l.last_zoom_speed) {
    l.last_zoom = t;
    l.zoom.start(address, port, ptz_path("Z" + two_digits(zoom_speed)));
  }
  l.last_zoom_speed = zoom_speed;
}

namespace {

// One step of a polled query: reads a reply that came whole into `found`,
// gives up one older than the limit, and asks again once the channel's gap
// has passed.
bool poll_query(http_request& r, std::int64_t& last_query, std::int64_t t, const std::string& address, int port,
                const std::string& path) {
  if (r.is_open()) {
    if (r.is_done()) {
      // True leaves the request open for the caller to read the body; the caller must then close
      // it, or no further query is started on this channel.
      const bool whole = r.succeeded();
      if (!whole) r.close();
      return whole;
    }
    // Measured from the start of the query. After closing, the next pass may ask again, as the gap
    // is shorter than this limit.
    if (t - last_query >= reply_limit_ms) r.close();
    return false;
  }
  // The time moves on only when the request started, so a refused start is tried again on the next
  // pass.
  if (t - last_query > channel_gap_ms && r.start(address, port, path)) last_query = t;
  return false;
}

// The `digits` characters after the marker; none when the body holds no
// marker followed by that many hexadecimal digits.
std::optional<std::string> reply_digits(const std::string& body, const std::string& marker, std::size_t digits) {
  const std::size_t at = body.find(marker);
  // find() guarantees the marker fits, so the subtraction cannot wrap. "gz5" leaves one character
  // where three are wanted and gives none.
  if (at == std::string::npos || body.size() - at - marker.size() < digits) return std::nullopt;
  const std::string found = body.substr(at + marker.size(), digits);
  // The cast matters: isxdigit() is undefined for a negative char, and the body may hold any byte.
  if (!std::all_of(found.begin(), found.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::pair<double, double>> panasonic_camera::read_position_reply(const std::string& body) {
  // Four digits of pan, then four of tilt.
  const std::optional<std::string> digits = reply_digits(body, "aPC", 8);
  if (!digits) return std::nullopt;
  const double p = static_cast<double>(hex_prefix(digits->substr(0, 4)));
  const double q = static_cast<double>(hex_prefix(digits->substr(4, 4)));
  // Undoes the scaling of send_absolute_pan_tilt() and cuts toward zero to tenths of a degree,
  // which drops the rounding of the 16-bit steps: aPC7FFF8000 gives pan 0 and tilt -90.
  return std::pair{std::trunc((270.0 - p * position_unit) * 10.0) * 0.1,
                   std::trunc((180.0 - q * position_unit) * 10.0) * 0.1};
}

std::optional<double> panasonic_camera::read_zoom_reply(const std::string& body) {
  const std::optional<std::string> digits = reply_digits(body, "gz", 3);
  if (!digits) return std::nullopt;
  const double z = static_cast<double>(hex_prefix(*digits));
  // The factor is 1/2730, the inverse of the scale used for sending, and the result is cut to
  // thousandths: gz800 is 2048, so 683 / 2730 = 0.2501 becomes 0.25.
  return std::trunc((z - 1365.0) * 0.0003663003663003663 * 1000.0) * 0.001;
}

void panasonic_camera::report_result(const http_request& request, bool& failing) const {
  // A success re-arms the warning, so a camera that stays unreachable gives one line per channel
  // and not one for each attempt.
  if (request.succeeded()) {
    failing = false;
    return;
  }
  if (failing) return;
  failing = true;
  log_warning.begin_message("io.panasonic_camera")
      << "Camera " << get_address() << ":" << get_port() << " : " << request.error() << log_end;
}

void panasonic_camera::query_pan_tilt_position() {
  std::string address;
  int port = 0;
  double extrapolation = 0;
  {
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_, extrapolation = extrapolation_;
  }
  link& l = *link_;
  const std::int64_t t = now();
  if (!poll_query(l.position_query, l.last_position_query, t, address, port, ptz_path("APC"))) return;
  const std::optional<std::pair<double, double>> position = read_position_reply(l.position_query.body());
  l.position_query.close();
  // A reply that cannot be read changes neither the filter nor the last known position.
  if (!position) return;
  const auto [pan, tilt] = *position;
  // The settings are applied with every reply, so a changed extrapolation reaches the filter with
  // the next one.
  l.filter.set_order(2);
  math::kalman_filter::settings s = l.filter.get_settings();
  s.look_ahead = extrapolation;
  s.measurement_noise = 0.01;
  s.process_noise = 1.0;
  s.history_capacity = 3;
  l.filter.set_parameters(s);
  // The filter is first brought forward to the time of this reading, then corrected with it.
  // send_pan_tilt_speed() takes pan and tilt back from components 0 and 1; the third is unused and
  // stays 0.
  l.filter.predict(t);
  l.filter.correct(math::vector<3, double>{pan, tilt, 0.0}, t);
  std::lock_guard lock(camera_mutex_);
  current_pan_ = pan, current_tilt_ = tilt;
}

void panasonic_camera::query_zoom_position() {
  std::string address;
  int port = 0;
  {
    std::lock_guard lock(camera_mutex_);
    address = address_, port = port_;
  }
  link& l = *link_;
  // Zoom has no filter: send_zoom_speed() works directly on the value stored here.
  if (!poll_query(l.zoom_query, l.last_zoom_query, now(), address, port, ptz_path("GZ"))) return;
  const std::optional<double> zoom = read_zoom_reply(l.zoom_query.body());
  l.zoom_query.close();
  if (!zoom) return;
  std::lock_guard lock(camera_mutex_);
  current_zoom_ = *zoom;
}

void panasonic_camera::send_next_control_command() {
  std::string address, path;
  int port = 0;
  const std::int64_t t = now();
  {
    std::lock_guard lock(camera_mutex_);
    // At most one command leaves per gap, the oldest first; the rest stay queued.
    if (control_queue_.empty() || t - link_->last_control <= channel_gap_ms) return;
    const int code = control_queue_.front();
    // Removes every copy of the code, not just the first. A value is read from its field when
    // sent, so ten calls of set_gain() in a row cost one request with the last gain.
    std::erase(control_queue_, code);
    address = address_, port = port_;
    switch (code) {
      // Focus and iris use the zoom's scale, 0..1 to 555..FFF.
      case command_focus: path = ptz_path("AXF" + hex(focus_ * 2730.0 + 1365.0, 3, 16)); break;
      // The scale runs backwards: exposure 1 gives 0, 0.5 gives 5 and 0 gives A.
      case command_exposure: path = cam_path("OSH:" + hex((1.0 - exposure_) * 10.0, 1, 8)); break;
      // Gain 0..1 becomes 8..128, sent as 08 to 80.
      case command_gain: path = cam_path("OGU:" + hex(gain_ * 120.0 + 8.0, 2, 8)); break;
      case command_iris: path = ptz_path("AXI" + hex(iris_ * 2730.0 + 1365.0, 3, 16)); break;
      case command_ir_mode: path = ptz_path(std::string("D6") + (ir_mode_ ? "1" : "0")); break;
      case command_auto_iris_on: path = ptz_path("D31"); break;
      case command_auto_iris_off: path = ptz_path("D30"); break;
      case command_auto_focus_on: path = ptz_path("D11"); break;
      case command_auto_focus_off: path = ptz_path("D10"); break;
      // An unknown code has already left the queue, so it cannot block those behind it, and the
      // gap is not started.
      default: return;
    }
  }
  link_->last_control = t;
  link_->control.start(address, port, path);
}

// The element keeps reading what the earlier, shorter form wrote ("<port>"
// and the universe line).
std::istream& panasonic_camera::read_xml(std::istream& in) {
  using detail::read_number;
  // Held for the whole element, so the timer never sees half-read settings. The setters called
  // below lock it again.
  std::lock_guard lock(camera_mutex_);
  if (!detail::read_opening(in, "<panasonic_camera>")) return in;
  const xml_utils::record_scope record =
      detail::record([this] { return "camera \"" + name + "\" (id " + std::to_string(id) + ")"; }, this);
  std::string token;
  // Unknown tokens are skipped one by one. A number that does not read keeps the present value for
  // most tags, but counts as 0 for ir, fc, ex, ga and iris. Those five go through the setters, so
  // loading also queues their commands; the value of un is read and dropped.
  while (in >> token && token != "</panasonic_camera>") {
    if (token == "<id>") id = read_number<std::int32_t>(in, "</id>", id);
    else if (token == "<na_v2>") {
      if (auto text = detail::read_one_line(in, "</na_v2>")) name = *text;
    } else if (token == "<ip>") {
      // An empty address leaves both the address and its confirmation as they were.
      if (auto text = detail::read_one_line(in, "</ip>")) {
        address_ = *text;
        // A saved factory address is still no one's choice.
        address_confirmed_ = address_ != factory_address;
      }
    } else if (token == "<po>") port_ = read_number<int>(in, "</po>", port_);
    else if (token == "<port>") port_ = read_number<int>(in, "</port>", port_);
    else if (token == "<un>") read_number<int>(in, "</un>");
    else if (token == "<rf>") rf_ = read_number<int>(in, "</rf>", rf_);
    else if (token == "<pm>") position_mode_ = read_number<int>(in, "</pm>", position_mode_);
    else if (token == "<pa>") pan_ = read_number<double>(in, "</pa>", pan_);
    else if (token == "<ti>") tilt_ = read_number<double>(in, "</ti>", tilt_);
    else if (token == "<zo>") zoom_ = read_number<double>(in, "</zo>", zoom_);
    else if (token == "<sp>") speed_ = read_number<double>(in, "</sp>", speed_);
    else if (token == "<fof>") falloff_ = read_number<double>(in, "</fof>", falloff_);
    else if (token == "<et>") extrapolation_ = read_number<double>(in, "</et>", extrapolation_);
    else if (token == "<ir>") set_ir_mode(read_number<long long>(in, "</ir>") != 0);
    else if (token == "<fc>") set_focus(read_number<double>(in, "</fc>"));
    else if (token == "<ex>") set_exposure(read_number<double>(in, "</ex>"));
    else if (token == "<ga>") set_gain(read_number<double>(in, "</ga>"));
    else if (token == "<iris>") set_iris(read_number<double>(in, "</iris>"));
  }
  detail::closes(in, token, "</panasonic_camera>");
  return in;
}

std::ostream& panasonic_camera::write_xml(std::ostream& out) const {
  std::lock_guard lock(camera_mutex_);
  // The spaces around the value are needed: read_xml() takes tokens parted by white space, and
  // "<po>80" would be one unknown token.
  const auto inline_value = [&out](const char* tag, auto value) {
    out << " <" << tag << "> " << value << " </" << tag << "> \n";
  };
  out << " <panasonic_camera>\n ";
  out << " <id>\n" << id << "\n</id>\n";
  // Texts stand on a line of their own because read_one_line() takes whole lines, which keeps the
  // spaces in a name.
  out << " <na_v2>\n" << xml_utils::escape_text(name) << "\n</na_v2>\n";
  // address_confirmed_ is not written; reading derives it from the address again.
  out << " <ip>\n" << xml_utils::escape_text(address_) << "\n</ip>\n";
  inline_value("po", port_);
  inline_value("pa", pan_);
  inline_value("ti", tilt_);
  inline_value("zo", zoom_);
  inline_value("rf", rf_);
  inline_value("sp", speed_);
  inline_value("fof", falloff_);
  inline_value("et", extrapolation_);
  inline_value("pm", position_mode_);
  inline_value("ir", ir_mode_ ? 1 : 0);
  inline_value("fc", focus_);
  inline_value("ex", exposure_);
  inline_value("ga", gain_);
  inline_value("iris", iris_);
  out << " </panasonic_camera>\n ";
  return out;
}

}  // namespace oxel::io::dmx
