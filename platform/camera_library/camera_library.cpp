/*
 * Simulates cameras described by a text script. load_script parses it, manager::start builds the
 * cameras, and the frame clock or manager::advance steps them: a camera projects the scene's
 * markers through its lens, picks the picture its exposure saw and tells its listeners. Pixels are
 * drawn when a frame is rasterised, except on the colour stream, which is drawn and encoded at
 * once. The library and each camera have a mutex of their own; listeners are called with neither
 * held, under a telling mutex that is taken first. A newly loaded script does not change cameras
 * already built.
 */
#include "platform/camera_library/camera_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/camera_library/camera_optics.h"
#include "platform/camera_library/camera_sensor.h"
#include "platform/camera_library/h264_encoder.h"
#include "platform/camera_library/lit_surfaces.h"

namespace platform::camera_library {

namespace {

double radial_factor(const distortion_model& lens, double dx, double dy) {
  const double r2 = dx * dx + dy * dy;
  return 1.0 + lens.k1 * r2 + lens.k2 * r2 * r2 + lens.k3 * r2 * r2 * r2;
}

// A focal length of 0 or less counts as 1, so the divisions by it stay defined and offsets are
// then plain pixels.
double focal_of(const distortion_model& lens) { return lens.focal > 0.0 ? lens.focal : 1.0; }

device_pose pose_of(const camera_description& d) {
  device_pose pose;
  for (int i = 0; i < 3; ++i) {
    pose.position[i] = d.position[i];
    pose.rotation[i] = d.rotation[i];
  }
  return pose;
}

}  // namespace

// Moves an ideal image point to where the lens puts it, in place. With centre 100, focal 100 and
// k1 = 0.1, x = 150 on the centre row is 0.5 focal lengths out, grows to 0.5125 and lands at
// 151.25.
void distort_point(const distortion_model& lens, double* x, double* y) {
  const double f = focal_of(lens);
  const double dx = (*x - lens.centre_x) / f;
  const double dy = (*y - lens.centre_y) / f;
  const double factor = radial_factor(lens, dx, dy);
  *x = lens.centre_x + dx * factor * f;
  *y = lens.centre_y + dy * factor * f;
}

// The reverse of distort_point. The polynomial has no handy inverse, so the point is found by
// repetition: divide the distorted offset by the factor at the current guess until the guess
// stands still. For the offset 0.5125 with k1 = 0.1 the first round gives about 0.4994, and later
// ones close in on 0.5.
void undistort_point(const distortion_model& lens, double* x, double* y) {
  const double f = focal_of(lens);
  const double dx = (*x - lens.centre_x) / f;
  const double dy = (*y - lens.centre_y) / f;
  double ux = dx;
  double uy = dy;
  // The cap ends the search for a lens strong enough that the guesses never settle; the last guess
  // is then the answer.
  for (int i = 0; i < 100; ++i) {
    const double factor = radial_factor(lens, ux, uy);
    // Dividing by a zero factor would give infinities, so the guess reached so far is kept.
    if (factor == 0.0) break;
    const double nx = dx / factor;
    const double ny = dy / factor;
    const bool settled = std::abs(nx - ux) < 1e-13 && std::abs(ny - uy) < 1e-13;
    ux = nx;
    uy = ny;
    if (settled) break;
  }
  *x = lens.centre_x + ux * f;
  *y = lens.centre_y + uy * f;
}

namespace {

// A local static is built at its first use, so code that runs during the initialisation of other
// globals can already ask for the time.
std::mutex& time_source_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<std::int64_t()>& time_source() {
  static std::function<std::int64_t()> source;
  return source;
}

}  // namespace

std::int64_t now_us() {
  {
    // The source is called with this mutex held, so it must not call now_us or set_time_source
    // itself.
    const std::lock_guard lock(time_source_mutex());
    if (time_source()) return time_source()();
  }
  // The steady clock never steps back, but its zero is arbitrary: these times serve for
  // differences and order, not as dates.
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// An empty function brings the steady clock back.
void set_time_source(std::function<std::int64_t()> now_us) {
  const std::lock_guard lock(time_source_mutex());
  time_source() = std::move(now_us);
}

frame::frame(int width, int height, int id, bool grayscale, std::vector<marker_object> objects,
             std::shared_ptr<const picture_source> picture, std::int64_t exposure_us)
    : width_(width), height_(height), id_(id), grayscale_(grayscale), exposure_us_(exposure_us),
      objects_(std::move(objects)), picture_(std::move(picture)) {}

const marker_object* frame::object(int index) const {
  return index >= 0 && index < object_count() ? &objects_[static_cast<std::size_t>(index)] : nullptr;
}

// From here on rasterize takes the pixels from the packet, so a picture wanted from the frame's
// own data must be drawn before this call. The module is a plain pointer that the frame does not
// own; it may be null.
void frame::set_compressed(std::vector<std::uint8_t> packet, camera_module* module) {
  packet_ = std::move(packet);
  module_ = module;
}

// Draws the frame at whatever size the caller asks: a compressed frame through its decoder, any
// other as black, then the picture by one of three ways (sensor model, output map, homography),
// then the markers. The pitch is in bytes and may exceed a row's pixels.
void frame::rasterize(int width, int height, int pitch, int bits_per_pixel, std::uint8_t* buffer) const {
  const int bytes = bits_per_pixel / 8;
  // 8 bits give one grey byte and 32 bits give B, G, R, A; 24 bits come to 3 bytes and are
  // refused. A refused call leaves the buffer as it was.
  if (buffer == nullptr || (bytes != 1 && bytes != 4) || width <= 0 || height <= 0 || pitch < width * bytes) return;
  if (!packet_.empty()) {
    const std::size_t size = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
    // The decoder zeroes the buffer itself when it cannot decode.
    if (bytes == 4 && module_ != nullptr)
      module_->post_video_data(packet_.data(), packet_.size(), height, buffer, size);
    else
      std::memset(buffer, 0, size);
    // Nothing is drawn on top: camera::advance drew the markers into the picture before it was
    // encoded.
    return;
  }
  const auto put = [&](int px, int py, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    std::uint8_t* p = buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch) +
                      static_cast<std::size_t>(px) * static_cast<std::size_t>(bytes);
    // A monochrome camera sees the picture's luminance.
    if (bytes == 1 || grayscale_) {
      // The weights add up to 256, so the shift by 8 divides by their sum: white gives 255 * 256
      // >> 8 = 255 and nothing overflows a byte.
      const auto level = static_cast<std::uint8_t>((b * 29 + g * 150 + r * 77) >> 8);
      if (bytes == 1) {
        p[0] = level;
        return;
      }
      b = g = r = level;
    }
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = 255;
  };
  // Black (opaque) row by row: the cameras run at hundreds of frames a
  // second, most of each frame is background.
  std::vector<std::uint8_t> black(static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes), 0);
  // Every fourth byte is the alpha. The picture loops below may skip a pixel, which then keeps
  // this opaque black.
  if (bytes == 4)
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  for (int py = 0; py < height; ++py)
    std::memcpy(buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch), black.data(), black.size());
  // The frame's pixels are scaled onto the buffer's (a smaller buffer gets a
  // reduced picture, as MJPEG's).
  const double sx = static_cast<double>(width_) / width;
  const double sy = static_cast<double>(height_) / height;
  // The loops below read pixels without further checks, so a picture whose buffer is shorter than
  // its size claims counts as none.
  const bool has_picture =
      picture_ && picture_->width > 0 && picture_->height > 0 &&
      picture_->bgra.size() >= static_cast<std::size_t>(picture_->width) * static_cast<std::size_t>(picture_->height) * 4u;
  // The map holds two floats, u and v, for each pixel of the frame (not of the buffer). One of
  // another size is passed over and the homography is used instead.
  const bool mapped = has_picture && picture_->output_map &&
                      picture_->output_map->size() == static_cast<std::size_t>(width_) * height_ * 2u;
  // The sensor model takes the place of both picture ways below, and it runs even when there is no
  // picture. The markers are still drawn over its result.
  if (sensor_.any()) {
    rasterize_sensed(width, height, pitch, bytes, buffer);
  } else if (mapped) {
    // The map's output pixel of each camera pixel, on the picture's pixels,
    // sampled between the four nearest pixel centres.
    const picture_source& source = *picture_;
    const std::vector<float>& map = *source.output_map;
    const std::uint8_t* pixels = source.bgra.data();
    const int pw = source.width, ph = source.height;
    const bool grey = bytes == 1 || grayscale_;
    for (int py = 0; py < height; ++py) {
      // The frame row under the buffer pixel's centre: a frame of 1000 rows drawn into 500 has sy
      // = 2, so row 0 reads frame row 1 and row 499 reads 999. The minimum guards against rounding
      // past the last row.
      const int cy = std::min(height_ - 1, static_cast<int>((py + 0.5) * sy));
      std::uint8_t* p = buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch);
      for (int px = 0; px < width; ++px, p += bytes) {
        const int cx = std::min(width_ - 1, static_cast<int>((px + 0.5) * sx));
        const std::size_t at = (static_cast<std::size_t>(cy) * static_cast<std::size_t>(width_) + cx) * 2u;
        // The half pixel turns positions measured from the picture's edge into positions measured
        // from the first pixel's centre: a scaled map value of 0.5 becomes 0, which is exactly
        // pixel 0.
        const double u = map[at] * source.map_scale[0] - 0.5;
        const double v = map[at + 1] * source.map_scale[1] - 0.5;
        // True for a negative map value and, because the test is negated, for NaN too; such a
        // pixel stays black. There is no such test at the far edges: values beyond them are
        // clamped to the last column or row.
        if (!(u >= -0.5 && v >= -0.5)) continue;
        // On the last column x1 equals x0, so the pixel is blended with itself instead of one from
        // the next row.
        const int x0 = std::clamp(static_cast<int>(std::floor(u)), 0, pw - 1), x1 = std::min(x0 + 1, pw - 1);
        const int y0 = std::clamp(static_cast<int>(std::floor(v)), 0, ph - 1), y1 = std::min(y0 + 1, ph - 1);
        // For u = 2.25, x0 is 2 and fx 0.25: three quarters of pixel 2 and one quarter of pixel 3.
        // For u = -0.25, x0 is clamped to 0 and fx to 0, so pixel 0 counts alone.
        const double fx = std::clamp(u - x0, 0.0, 1.0), fy = std::clamp(v - y0, 0.0, 1.0);
        const auto texel = [&](int x, int y) { return pixels + (static_cast<std::size_t>(y) * pw + x) * 4u; };
        double c[3];
        for (int k = 0; k < 3; ++k)
          c[k] = (texel(x0, y0)[k] * (1.0 - fx) + texel(x1, y0)[k] * fx) * (1.0 - fy) +
                 (texel(x0, y1)[k] * (1.0 - fx) + texel(x1, y1)[k] * fx) * fy;
        // Adding a half before the cut rounds to nearest. The blend's weights add up to 1, so the
        // result stays within a byte.
        const auto b = static_cast<std::uint8_t>(c[0] + 0.5), g = static_cast<std::uint8_t>(c[1] + 0.5),
                   r = static_cast<std::uint8_t>(c[2] + 0.5);
        if (grey) {
          const auto level = static_cast<std::uint8_t>((b * 29 + g * 150 + r * 77) >> 8);
          if (bytes == 1) {
            p[0] = level;
            continue;
          }
          p[0] = p[1] = p[2] = level;
        } else {
          p[0] = b;
          p[1] = g;
          p[2] = r;
        }
        p[3] = 255;
      }
    }
  } else if (has_picture) {
    // Every pixel of every frame: the picture's fields are read once, and
    // each row's share of the homography is taken once per row.
    const picture_source& source = *picture_;
    // Nine numbers row by row that take a camera pixel to a picture pixel: the first two rows give
    // u and v, and the third the divisor w.
    const double* h = source.homography;
    const std::uint8_t* pixels = source.bgra.data();
    const auto picture_width = static_cast<std::size_t>(source.width);
    const double right = source.width;
    const double bottom = source.height;
    const bool grey = bytes == 1 || grayscale_;
    for (int py = 0; py < height; ++py) {
      const double cy = (py + 0.5) * sy;
      // These products depend on the row alone; taking them here leaves one multiplication for
      // each of u, v and w in the inner loop.
      const double u_row = h[1] * cy;
      const double v_row = h[4] * cy;
      const double w_row = h[7] * cy;
      std::uint8_t* p = buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch);
      for (int px = 0; px < width; ++px, p += bytes) {
        const double cx = (px + 0.5) * sx;
        const double w = h[6] * cx + w_row + h[8];
        // Such a pixel looks along the picture's horizon and meets no point of it; it stays black.
        if (w == 0.0) continue;
        const double u = (h[0] * cx + u_row + h[2]) / w;
        const double v = (h[3] * cx + v_row + h[5]) / w;
        // Once this has passed, cutting u and v to whole numbers gives a column and a row that
        // exist in the picture.
        if (u < 0.0 || v < 0.0 || u >= right || v >= bottom) continue;
        const std::uint8_t* c =
            pixels + (static_cast<std::size_t>(v) * picture_width + static_cast<std::size_t>(u)) * 4u;
        if (grey) {
          const auto level = static_cast<std::uint8_t>((c[0] * 29 + c[1] * 150 + c[2] * 77) >> 8);
          if (bytes == 1) {
            p[0] = level;
            continue;
          }
          p[0] = p[1] = p[2] = level;
        } else {
          p[0] = c[0];
          p[1] = c[1];
          p[2] = c[2];
        }
        p[3] = 255;
      }
    }
  }
  // The box around the disc is worked out in buffer pixels, the disc itself tested in frame
  // pixels. With sx = 2, a marker at x = 100 with radius 4 searches columns 48 to 52. The box is
  // cut to the buffer, so a marker at the edge shows in part.
  for (const marker_object& o : objects_) {
    const double r = o.radius;
    const int x0 = std::max(0, static_cast<int>(std::floor((o.x - r) / sx)));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil((o.x + r) / sx)));
    const int y0 = std::max(0, static_cast<int>(std::floor((o.y - r) / sy)));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil((o.y + r) / sy)));
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        // A pixel is lit when its centre lies in the disc, so a very small marker can light none:
        // at (10, 10) with radius 0.3 the nearest centres are about 0.71 away.
        const double dx = (px + 0.5) * sx - o.x;
        const double dy = (py + 0.5) * sy - o.y;
        if (dx * dx + dy * dy <= r * r) put(px, py, 255, 255, 255);
      }
  }
}

// The light the optics make of the picture at this size. It is kept on the picture itself, so
// frames that share a picture share the light. There is one place for it: asking for another size,
// channel count or optics replaces what was kept.
std::shared_ptr<const sensed_light> frame::sensed_light_for(int width, int height, int channels) const {
  const sensor_model& s = sensor_;
  const auto fits = [&](const sensed_light& l) {
    // The light depends on the frame's size as well as the buffer's, so both must match before it
    // is used again.
    return l.width == width && l.height == height && l.channels == channels && l.frame_width == width_ &&
           l.frame_height == height_ && l.optics.same_optics(s);
  };
  const auto make = [&] {
    auto made = std::make_shared<sensed_light>();
    made->width = width;
    made->height = height;
    made->channels = channels;
    made->frame_width = width_;
    made->frame_height = height_;
    made->optics = s;
    made->light = optics_light(picture_.get(), width_, height_, width, height, channels, s);
    return made;
  };
  // Without a picture there is nowhere to keep the light, so it is made anew at each call.
  if (!picture_) return make();
  // Held while the light is made: a second thread that wants the same
  // picture's light waits for it rather than making it again.
  const std::lock_guard lock(picture_->sensed_mutex);
  // Replacing the pointer does not disturb a thread still reading the old light, which holds a
  // reference of its own.
  if (!picture_->sensed || !fits(*picture_->sensed)) picture_->sensed = make();
  return picture_->sensed;
}

// Makes the light ahead of time, so that a later rasterize of the same size and depth finds it
// ready. It does nothing for a compressed frame or one without a sensor model, as rasterize would
// not use the light there.
void frame::prepare(int width, int height, int bits_per_pixel) const {
  const int bytes = bits_per_pixel / 8;
  if ((bytes != 1 && bytes != 4) || width <= 0 || height <= 0 || !packet_.empty() || !sensor_.any()) return;
  // The channel count must follow the same rule as in rasterize_sensed; a different one would make
  // light that rasterize then replaces.
  sensed_light_for(width, height, bytes == 1 || grayscale_ ? 1 : 3);
}

void frame::rasterize_sensed(int width, int height, int pitch, int bytes, std::uint8_t* buffer) const {
  // The optics' light of a picture is made once for all the frames that
  // show it; only the sensor's drift, bands and noise are new in each.
  const int channels = bytes == 1 || grayscale_ ? 1 : 3;
  // The shared pointer keeps the light alive through the exposure, even if another thread replaces
  // the picture's copy meanwhile.
  const std::shared_ptr<const sensed_light> sensed = sensed_light_for(width, height, channels);
  expose(sensed->light, width, height, channels, height_, sensor_, id_, pitch, bytes, buffer);
}

camera::camera(camera_description description) : description_(description) {}
camera::~camera() = default;

// Adds a call to the log that calls() returns. It takes mutex_ itself, which is why the callers
// run it before they lock.
void camera::record(std::string name, std::vector<double> values) {
  const std::lock_guard lock(mutex_);
  // A full log loses its older half at once, so the cost of moving the rest comes up rarely and
  // the newest calls are kept.
  if (calls_.size() >= call_record_limit) calls_.erase(calls_.begin(), calls_.begin() + call_record_limit / 2);
  calls_.push_back(camera_call{std::move(name), std::move(values)});
}

void camera::start() {
  record("start", {});
  const std::lock_guard lock(mutex_);
  started_ = true;
}
// Stops the frames and forgets the decoders. The listeners, the frame count and a disconnection
// stay, so a later start goes on counting where it stopped.
void camera::release() {
  record("release", {});
  const std::lock_guard lock(mutex_);
  started_ = false;
  modules_.clear();
}
bool camera::is_started() const {
  const std::lock_guard lock(mutex_);
  return started_;
}
void camera::set_video_type(int type) {
  record("video_type", {double(type)});
  const std::lock_guard lock(mutex_);
  video_type_ = type;
}
// This setter and the others with nothing but a record call do not change the frames; the log
// entry is their whole effect.
void camera::set_ir_filter(bool on) { record("ir_filter", {double(on)}); }
void camera::set_intensity(int value) { record("intensity", {double(value)}); }
void camera::set_continuous_ir(bool on) { record("continuous_ir", {double(on)}); }
void camera::set_high_power_mode(bool on) { record("high_power", {double(on)}); }
void camera::set_exposure(int value) { record("exposure", {double(value)}); }
void camera::set_threshold(int value) { record("threshold", {double(value)}); }
void camera::set_imager_gain(int value) { record("imager_gain", {double(value)}); }
void camera::set_frame_rate(int value) {
  record("frame_rate", {double(value)});
  const std::lock_guard lock(mutex_);
  frame_rate_ = value;
}
void camera::set_aec(bool on) { record("aec", {double(on)}); }
void camera::set_agc(bool on) { record("agc", {double(on)}); }
void camera::set_mjpeg_quality(int value) {
  record("mjpeg_quality", {double(value)});
  const std::lock_guard lock(mutex_);
  mjpeg_quality_ = value;
}
void camera::set_late_decompression(bool on) { record("late_decompression", {double(on)}); }
void camera::set_text_overlay(bool on) { record("text_overlay", {double(on)}); }
void camera::set_numeric(bool on, int value) { record("numeric", {double(on), double(value)}); }
void camera::set_object_color(int rgb) { record("object_color", {double(rgb)}); }

// A null listener and one already attached are ignored, so nobody is told twice about a frame.
void camera::attach_listener(camera_listener* listener) {
  const std::lock_guard lock(mutex_);
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}
// The telling mutex is held while listeners are called, so taking it first waits for a round in
// progress on another thread: after the return no such call to the listener is still running, and
// it may be destroyed. The order, telling before mutex_, is the one advance uses.
void camera::remove_listener(camera_listener* listener) {
  const std::lock_guard telling(telling_mutex_);
  const std::lock_guard lock(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
// A copy lets the listeners be called without mutex_, which they need when they ask the camera for
// its frame.
std::vector<camera_listener*> camera::listeners_copy() const {
  const std::lock_guard lock(mutex_);
  return listeners_;
}

// Waits for as long as the camera is stalled, then answers the newest frame, which is null before
// the first one.
std::shared_ptr<const frame> camera::get_latest_frame() {
  std::unique_lock lock(mutex_);
  // Counted before the wait, so that stalled_readers can tell how many threads are held up.
  ++stalled_readers_;
  unstalled_.wait(lock, [this] { return !stalled_; });
  --stalled_readers_;
  return latest_;
}
int camera::stalled_readers() const {
  const std::lock_guard lock(mutex_);
  return stalled_ ? stalled_readers_ : 0;
}
void camera::set_stalled(bool stalled) {
  {
    const std::lock_guard lock(mutex_);
    stalled_ = stalled;
  }
  // Readers woken while the camera is still stalled test the condition again and go back to
  // waiting.
  unstalled_.notify_all();
}
void camera::set_picture_source(std::shared_ptr<const picture_source> picture) {
  const std::lock_guard lock(mutex_);
  if (description_.latency_ms > 0.0) {
    const std::int64_t now = now_us();
    // Kept with the time it was set, since frames show what was there latency_ms ago. At 1,000,000
    // us with a latency of 100 ms the horizon is 900,000: of pictures set at 700,000, 850,000 and
    // 950,000 the first goes, while the second stays because it was the one showing at the
    // horizon.
    past_pictures_.emplace_back(now, picture);
    // No exposure to come lies before the latency's horizon.
    const std::int64_t horizon = now - static_cast<std::int64_t>(description_.latency_ms * 1000.0);
    while (past_pictures_.size() > 1 && past_pictures_[1].first <= horizon) past_pictures_.pop_front();
  }
  picture_ = std::move(picture);
}

// Takes the pixels read back from the watched output as what the camera now sees. They may be
// smaller than the output but must be packed without padding, four bytes a pixel; a wrong size is
// refused and the old picture stays.
bool camera::show_watched_output(int width, int height, int output_width, int output_height,
                                 std::vector<std::uint8_t> bgra) {
  if (width <= 0 || height <= 0 || output_width <= 0 || output_height <= 0 ||
      bgra.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
    return false;
  auto picture = std::make_shared<picture_source>();
  picture->width = width;
  picture->height = height;
  picture->bgra = std::move(bgra);
  // Output pixels onto the picture's: the rows of the script's homography
  // that give x and y scale by the read-back's reduction.
  const double sx = static_cast<double>(width) / output_width;
  const double sy = static_cast<double>(height) / output_height;
  const double* h = description_.output_homography;
  // An output of 1920 columns read back at 480 has sx = 0.25, so output column 1000 becomes 250.
  // The third row is the divisor and is not scaled, as scaling it would undo the other two.
  for (int i = 0; i < 3; ++i) {
    picture->homography[i] = h[i] * sx;
    picture->homography[3 + i] = h[3 + i] * sy;
    picture->homography[6 + i] = h[6 + i];
  }
  picture->output_map = description_.output_map;
  // The map's values are in output pixels too; it is shared unchanged, and the reduction travels
  // beside it for rasterize to apply.
  picture->map_scale[0] = sx;
  picture->map_scale[1] = sy;
  // The output shows what it showed before (a code frame stays out for
  // several frames): the camera keeps its picture, and with it what its
  // optics made of it.
  std::shared_ptr<const picture_source> last;
  {
    const std::lock_guard lock(mutex_);
    // The pictures are compared after the lock is given back, so that a comparison of whole images
    // does not hold up the threads reading frames.
    last = picture_;
  }
  // Everything that decides what the camera sees must agree. Handing on the old object, not an
  // equal new one, is what keeps the light, as that hangs on the object. It still passes through
  // set_picture_source, so with a latency its time is noted again.
  const bool same = last != nullptr && last->width == width && last->height == height && last->bgra == picture->bgra &&
                    std::equal(last->homography, last->homography + 9, picture->homography) &&
                    last->output_map == picture->output_map && last->map_scale[0] == sx && last->map_scale[1] == sy;
  if (same)
    set_picture_source(std::move(last));
  else
    set_picture_source(std::move(picture));
  return true;
}

void camera::set_status_ring_lights(int count, const std::uint8_t* rgb) {
  std::vector<double> values;
  // A null `rgb` is recorded as a call without values; otherwise it must hold three bytes for each
  // light.
  for (int i = 0; rgb != nullptr && i < count * 3; ++i) values.push_back(rgb[i]);
  record("status_ring", std::move(values));
}
void camera::set_led(int led, bool on) { record("led", {double(led), double(on)}); }

// Where a marker in the world falls on the frame, in pixels with the lens applied. False when it
// is not in front of the camera, and x and y are then untouched. The point may lie outside the
// frame; advance checks that.
bool camera::project(const scene_marker& marker, double* x, double* y) const {
  const double d[3] = {marker.x - description_.position[0], marker.y - description_.position[1],
                       marker.z - description_.position[2]};
  // World from camera: R; the camera's coordinates are R^T d.
  double r[3][3];
  pose_rotation(pose_of(description_), r);
  double p[3];
  // The matrix is read by columns here, which applies its transpose; for a rotation that is the
  // inverse.
  for (int i = 0; i < 3; ++i) p[i] = r[0][i] * d[0] + r[1][i] * d[1] + r[2][i] * d[2];
  // Also keeps the division by depth below away from zero.
  if (p[2] <= 1e-9) return false;
  const distortion_model& lens = description_.lens;
  *x = lens.centre_x + focal_of(lens) * p[0] / p[2];
  *y = lens.centre_y + focal_of(lens) * p[1] / p[2];
  distort_point(lens, x, y);
  return true;
}

// Makes the next frame and tells the listeners. Answers true just once, for the frame at which the
// script unplugs the camera; advance_camera then tells the manager's listeners. A stopped or
// disconnected camera does nothing.
bool camera::advance(const std::vector<scene_marker>& scene) {
  bool pressed = false;
  {
    const std::lock_guard lock(mutex_);
    if (!started_ || disconnected_) return false;
    // Counts only while the camera is started, so the script's unplug, stall and button frames are
    // counted in delivered steps, not in time.
    ++frame_index_;
    // No frame is made for this step: latest_ keeps the one before and the camera's own listeners
    // are not told.
    if (frame_index_ == description_.unplug_frame) {
      disconnected_ = true;
      return true;
    }
    std::vector<marker_object> objects;
    for (const scene_marker& m : scene) {
      if (m.code >= 0 && m.bits > 0) {
        // For bits = 3 and code = 5 (binary 101), indexes 3, 4 and 5 test bits 2, 1 and 0: lit,
        // dark, lit. Then it repeats.
        const int bit = m.bits - 1 - frame_index_ % m.bits;
        if (((m.code >> bit) & 1) == 0) continue;
      }
      double x = 0.0, y = 0.0;
      // The centre decides: a marker whose centre is off the frame is dropped whole, even where
      // its disc would reach in.
      if (!project(m, &x, &y) || x < 0.0 || y < 0.0 || x >= description_.width || y >= description_.height) continue;
      objects.push_back(marker_object{x, y, m.radius, 1.0});
    }
    // With any other video type, or type 9 on a camera without colour, the frame gets no picture
    // and shows its markers alone.
    const bool grayscale = video_type_ == 1 || video_type_ == 6;
    const bool colour = description_.color && video_type_ == 9;
    // A frame delivered now shows what was there latency_ms earlier: at 2,000,000 us with 50 ms it
    // was exposed at 1,950,000.
    const std::int64_t exposure = now_us() - static_cast<std::int64_t>(description_.latency_ms * 1000.0);
    auto next = std::make_shared<frame>(description_.width, description_.height, frame_index_, grayscale,
                                        std::move(objects), grayscale || colour ? picture_at(exposure) : nullptr,
                                        description_.stamps_delivery ? now_us() : exposure);
    // Must come before the colour stream's rasterize below, which would otherwise draw without the
    // sensor model.
    next->set_sensor(description_.sensor);
    if (colour) {
      // The colour stream: the picture goes out encoded, for the attached
      // decoder to bring back when the frame is rasterised.
      if (!encoder_) encoder_ = std::make_unique<h264_encoder>(description_.width, description_.height);
      std::vector<std::uint8_t> bgra(static_cast<std::size_t>(description_.width) *
                                     static_cast<std::size_t>(description_.height) * 4u);
      // Drawn while the frame has no packet yet; after set_compressed the same call would go to
      // the decoder.
      next->rasterize(description_.width, description_.height, description_.width * 4, 32, bgra.data());
      // The module attached first is the one that decodes. With none attached the packet is still
      // kept, and rasterize answers a zeroed buffer.
      next->set_compressed(encoder_->encode(bgra.data()), modules_.empty() ? nullptr : modules_.front());
    }
    latest_ = std::move(next);
    pressed = std::find(description_.button_frames.begin(), description_.button_frames.end(), frame_index_) !=
              description_.button_frames.end();
    // Set after latest_, so the frame that stalls the camera is the one its readers get when the
    // stall ends. The listeners are still told of it.
    if (frame_index_ == description_.stall_frame) stalled_ = true;
  }
  // mutex_ was given back at the end of the block above, so a listener can call the camera's
  // methods, which take it.
  const std::lock_guard telling(telling_mutex_);
  for (camera_listener* listener : listeners_copy()) {
    if (pressed) listener->button_pressed();
    listener->frame_available();
  }
  return false;
}

// The picture showing at the exposure; the caller holds mutex_. Entries are dropped on the way,
// which relies on exposures that do not go back in time.
std::shared_ptr<const picture_source> camera::picture_at(std::int64_t exposure_us) {
  if (description_.latency_ms <= 0.0) return picture_;
  // The sources set before the exposure but the last of them are past.
  while (past_pictures_.size() > 1 && past_pictures_[1].first <= exposure_us) past_pictures_.pop_front();
  // Nothing had been shown yet at that time, so the frame goes out without a picture.
  if (past_pictures_.empty() || past_pictures_.front().first > exposure_us) return nullptr;
  return past_pictures_.front().second;
}

// Tells the listeners again of the frame they already have; no new one is made and the count
// stays.
void camera::announce_again() {
  const std::lock_guard telling(telling_mutex_);
  for (camera_listener* listener : listeners_copy()) listener->frame_available();
}

// Kept as a plain pointer in order of attachment, which decides who decodes; null and duplicates
// are ignored.
void camera::attach_module(camera_module* module) {
  record("attach_module", {});
  const std::lock_guard lock(mutex_);
  if (module != nullptr && std::find(modules_.begin(), modules_.end(), module) == modules_.end())
    modules_.push_back(module);
}
void camera::remove_module(camera_module* module) {
  record("remove_module", {});
  const std::lock_guard lock(mutex_);
  modules_.erase(std::remove(modules_.begin(), modules_.end(), module), modules_.end());
}

int camera::video_type() const {
  const std::lock_guard lock(mutex_);
  return video_type_;
}
int camera::mjpeg_quality() const {
  const std::lock_guard lock(mutex_);
  return mjpeg_quality_;
}
int camera::frame_rate() const {
  const std::lock_guard lock(mutex_);
  return frame_rate_;
}
bool camera::is_disconnected() const {
  const std::lock_guard lock(mutex_);
  return disconnected_;
}
void camera::set_disconnected() {
  const std::lock_guard lock(mutex_);
  disconnected_ = true;
}
std::vector<camera_module*> camera::modules() const {
  const std::lock_guard lock(mutex_);
  return modules_;
}
std::vector<camera_call> camera::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}
void camera::clear_calls() {
  const std::lock_guard lock(mutex_);
  calls_.clear();
}

namespace {

// The whole library's state, one for the process. `mutex` guards the fields and is held briefly;
// `telling` is taken before it, never while holding it, since listeners() takes `mutex` with
// `telling` held.
struct library_state {
  std::mutex mutex;
  std::vector<camera_description> script;
  bool active = false;
  std::vector<std::unique_ptr<camera>> cameras;
  std::vector<camera_manager_listener*> listeners;
  std::vector<scene_marker> markers;
  // The copy of `markers` that start made. Loading or clearing a script changes `markers` and
  // leaves this one to the running cameras.
  std::vector<scene_marker> scene;
  // Held while the manager's listeners are told (see camera::telling_mutex_).
  std::recursive_mutex telling;
  // The program's frame clock.
  std::thread clock;
  bool clock_on = false;
  std::condition_variable clock_wake;
};

library_state& state() {
  static library_state instance;
  return instance;
}

// A key's bounds (`above`: the low bound itself is refused), and how a
// refusal names them. NaN is within none.
struct value_bounds {
  double low, high;
  bool above;
  const char* text;
};

bool within(const value_bounds& b, double value) { return value <= b.high && (b.above ? value > b.low : value >= b.low); }

// The bounds of keys of a line: `names` one key or several, blank-separated.
struct key_bounds {
  const char* names;
  value_bounds bounds;
};

// The whole numbers a script's counts and names take: an int holds them.
constexpr value_bounds whole_number{0.0, 2147483647.0, false, "0 to 2147483647"};
// Fractions pass these bounds, and the parsers test for anything but 0, so 0.5 counts as on.
constexpr value_bounds flag{0.0, 1.0, false, "0 to 1"};
// Metres and degrees of a pose, a marker or a surface corner.
constexpr value_bounds metres{-10000.0, 10000.0, false, "-10000 to 10000"};
constexpr value_bounds degrees{-3600.0, 3600.0, false, "-3600 to 3600"};
// A lens's focal length and centre, in pixels.
constexpr value_bounds focal_pixels{1.0, 1e6, false, "1 to 1000000"};
constexpr value_bounds centre_pixels{-1e6, 1e6, false, "-1000000 to 1000000"};

// False (and the error naming the key, its text and its bounds) when `key`
// is one of `table`'s and `value` is out of its bounds; a key of none passes.
template <std::size_t count>
bool check_bounds(const key_bounds (&table)[count], const std::string& key, const std::string& text, double value,
                  std::string* error) {
  for (const key_bounds& entry : table) {
    // Splitting on blanks compares whole names, so "x" does not match inside "cx cy".
    std::istringstream names(entry.names);
    std::string name;
    while (names >> name) {
      if (name != key) continue;
      if (within(entry.bounds, value)) return true;
      *error = "out of bounds: " + key + "=" + text + " (" + entry.bounds.text + ")";
      return false;
    }
  }
  // An unknown key is let through here so that the caller's own chain of keys can refuse it by
  // name.
  return true;
}

// Reads the key=value words after the line's first word; false (and the
// error) at the first one that is no number, out of its bounds in `table`,
// or that `take` refuses.
template <std::size_t count, typename Take>
bool parse_values(std::istringstream& words, const key_bounds (&table)[count], std::string* error, Take take) {
  std::string word;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      *error = "expected key=value: " + word;
      return false;
    }
    // Split at the first equals sign; a second one ends up in the text, which is then no number.
    const std::string key = word.substr(0, equals);
    const std::string text = word.substr(equals + 1);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12abc" would pass as 12 without the
    // test of where it stopped. It does read "nan" and "inf"; the bounds refuse those.
    if (text.empty() || end == nullptr || *end != '\0') {
      *error = "not a number: " + word;
      return false;
    }
    // Tested before `take` runs, because `take` casts some values to int, which is undefined for a
    // number an int cannot hold.
    if (!check_bounds(table, key, text, value, error)) return false;
    if (!take(key, value)) {
      *error = "unknown key: " + key;
      return false;
    }
  }
  return true;
}

// A marker's code is lit bit by bit over `bits` frames, the highest first
// (a negative code: always lit).
const key_bounds marker_bounds[] = {
    {"x y z", metres},
    {"code", {-1.0, 2147483647.0, false, "-1 to 2147483647"}},
    {"bits", {0.0, 31.0, false, "0 to 31"}},
    {"radius", {0.0, 100000.0, false, "0 to 100000"}},
};

// Keys left out keep the defaults, and a repeated key takes its last value. The bound of 31 on
// `bits` keeps the shift in camera::advance at 30 or less, within an int.
bool parse_marker(std::istringstream& words, scene_marker* out, std::string* error) {
  return parse_values(words, marker_bounds, error, [out](const std::string& key, double value) {
    if (key == "x") out->x = value;
    else if (key == "y") out->y = value;
    else if (key == "z") out->z = value;
    else if (key == "code") out->code = static_cast<int>(value);
    else if (key == "bits") out->bits = static_cast<int>(value);
    else if (key == "radius") out->radius = value;
    else return false;
    return true;
  });
}

const key_bounds projector_bounds[] = {
    {"output", whole_number},
    {"width height", {1.0, 16384.0, false, "1 to 16384"}},
    {"f", focal_pixels},
    {"cx cy", centre_pixels},
    {"px py pz", metres},
    {"rx ry rz", degrees},
};

bool parse_projector(std::istringstream& words, lit_projector* out, std::string* error) {
  bool has_output = false;
  // The last letter of a pose key picks the axis by its distance from 'x': "py" sets position[1]
  // and "rz" sets rotation[2].
  const bool read = parse_values(words, projector_bounds, error, [&](const std::string& key, double value) {
    if (key == "output") {
      out->output = static_cast<int>(value);
      has_output = true;
    } else if (key == "width") out->width = static_cast<int>(value);
    else if (key == "height") out->height = static_cast<int>(value);
    else if (key == "f") out->focal = value;
    else if (key == "cx") out->centre_x = value;
    else if (key == "cy") out->centre_y = value;
    else if (key.size() == 2 && key[0] == 'p' && key[1] >= 'x' && key[1] <= 'z') out->pose.position[key[1] - 'x'] = value;
    else if (key.size() == 2 && key[0] == 'r' && key[1] >= 'x' && key[1] <= 'z') out->pose.rotation[key[1] - 'x'] = value;
    else return false;
    return true;
  });
  // Written only when the words themselves could be read, so that it does not replace the more
  // exact error parse_values left.
  if (read && !has_output) *error = "a projector needs its output";
  if (read && has_output && (out->width <= 0 || out->height <= 0)) *error = "a projector's output needs a size";
  return read && has_output && out->width > 0 && out->height > 0;
}

const key_bounds surface_bounds[] = {
    {"x0 y0 z0 x1 y1 z1 x2 y2 z2 x3 y3 z3", metres},
};

bool parse_surface(std::istringstream& words, lit_surface* out, std::string* error) {
  int given = 0;
  const bool read = parse_values(words, surface_bounds, error, [&](const std::string& key, double value) {
    // The letter is the axis and the digit the corner: "y2" sets corners[2][1].
    if (key.size() != 2 || key[0] < 'x' || key[0] > 'z' || key[1] < '0' || key[1] > '3') return false;
    out->corners[key[1] - '0'][key[0] - 'x'] = value;
    ++given;
    return true;
  });
  if (read && given != 12) *error = "a surface needs its four corners, x0= y0= z0= to x3= y3= z3=";
  return read && given == 12;
}

// The ray of each pixel centre of the camera, row by row, its lens undone.
std::vector<pixel_ray> camera_rays(const camera_description& camera) {
  double r[3][3];
  pose_rotation(pose_of(camera), r);
  const double f = focal_of(camera.lens);
  std::vector<pixel_ray> rays;
  rays.reserve(static_cast<std::size_t>(camera.width) * static_cast<std::size_t>(camera.height));
  for (int y = 0; y < camera.height; ++y)
    for (int x = 0; x < camera.width; ++x) {
      // The pixel's centre, not its corner: pixel 0 is looked at from 0.5. The lens must be undone
      // first, as the ray below is that of an ideal camera.
      double ux = x + 0.5, uy = y + 0.5;
      undistort_point(camera.lens, &ux, &uy);
      // A point at depth 1 in front of the camera, so the direction is not of unit length away
      // from the centre.
      const double local[3] = {(ux - camera.lens.centre_x) / f, (uy - camera.lens.centre_y) / f, 1.0};
      pixel_ray ray{};
      for (int k = 0; k < 3; ++k) {
        ray.origin[k] = camera.position[k];
        // Turns from camera to world with the matrix as it stands; camera::project goes the other
        // way with its transpose.
        ray.direction[k] = r[k][0] * local[0] + r[k][1] * local[1] + r[k][2] * local[2];
      }
      // The rows follow each other, which is also the order in which frame::rasterize indexes the
      // output map.
      rays.push_back(ray);
    }
  return rays;
}

// The camera keys whose value has bounds: where each goes and its bounds
// (`above`: the low bound itself is refused).
struct bounded_key {
  const char* name;
  // An entry sets exactly one of these two and leaves the other null: parse_camera_key uses the
  // sensor's whenever the camera's is null.
  double camera_description::*camera_field;
  double sensor_model::*sensor_field;
  double low, high;
  bool above;
  const char* bounds;
};
// A frame gathers the blurred light from three deviations beyond its edges:
// the blur's bound keeps that margin, and a frame's time, that of a few
// dozen pixels around it.
const bounded_key bounded_keys[] = {
    {"latency", &camera_description::latency_ms, nullptr, 0.0, 10000.0, false, "0 to 10000"},
    {"blur", nullptr, &sensor_model::blur, 0.0, 10.0, false, "0 to 10"},
    {"texture", nullptr, &sensor_model::texture, 0.0, 1.0, false, "0 to 1"},
    {"level", nullptr, &sensor_model::level, 0.0, 1000.0, false, "0 to 1000"},
    {"lamp", nullptr, &sensor_model::lamp_radius, 0.0, 100000.0, false, "0 to 100000"},
    {"drift", nullptr, &sensor_model::drift, 0.0, 1.0, false, "0 to 1"},
    {"bands", nullptr, &sensor_model::bands, 0.0, 1.0, false, "0 to 1"},
    {"band_period", nullptr, &sensor_model::band_period, 1.0, 100000.0, false, "1 to 100000"},
    {"noise", nullptr, &sensor_model::noise, 0.0, 1000.0, false, "0 to 1000"},
    {"gamma", nullptr, &sensor_model::gamma, 0.2, 5.0, false, "0.2 to 5"},
    {"ambient", nullptr, &sensor_model::ambient, 0.0, 1000.0, false, "0 to 1000"},
};

// The bounds of the camera's other keys. A camera's rays and its view of a
// lit output are kept per pixel, so its size is that of a large camera's.
const key_bounds camera_bounds[] = {
    {"serial revision button", whole_number},
    // -1: none (no output watched, never unplugged, never stalled).
    {"output unplug stall", {-1.0, 2147483647.0, false, "-1 to 2147483647"}},
    {"color gain footprint stamps_delivery", flag},
    {"width height", {1.0, 4096.0, false, "1 to 4096"}},
    {"f", focal_pixels},
    {"cx cy", centre_pixels},
    {"k1 k2 k3", {-10.0, 10.0, false, "-10 to 10"}},
    {"px py pz", metres},
    {"rx ry rz", degrees},
    {"lamp_x lamp_y", {-100000.0, 100000.0, false, "-100000 to 100000"}},
    {"lamp_level", {0.0, 100000.0, false, "0 to 100000"}},
    {"h0 h1 h2 h3 h4 h5 h6 h7 h8", {-1e6, 1e6, false, "-1000000 to 1000000"}},
};

// One key of a camera line; false (and the error) for an unknown key or a
// value out of its bounds.
bool parse_camera_key(const std::string& key, const std::string& text, double value, camera_description* out,
                      std::string* error) {
  // These keys are in no entry of camera_bounds, so parse_line's check lets them through and their
  // bounds are tested here.
  for (const bounded_key& b : bounded_keys) {
    if (key != b.name) continue;
    if (!within({b.low, b.high, b.above, b.bounds}, value)) {
      *error = "out of bounds: " + key + "=" + text + " (" + b.bounds + ")";
      return false;
    }
    if (b.camera_field != nullptr) out->*b.camera_field = value;
    else out->sensor.*b.sensor_field = value;
    return true;
  }
  // The keys from here on had their bounds tested by parse_line before this call. "button" may be
  // given several times and adds a frame each time; the others keep their last value.
  if (key == "f") out->lens.focal = value;
  else if (key == "px") out->position[0] = value;
  else if (key == "py") out->position[1] = value;
  else if (key == "pz") out->position[2] = value;
  else if (key == "rx") out->rotation[0] = value;
  else if (key == "ry") out->rotation[1] = value;
  else if (key == "rz") out->rotation[2] = value;
  else if (key == "button") out->button_frames.push_back(static_cast<int>(value));
  else if (key == "unplug") out->unplug_frame = static_cast<int>(value);
  else if (key == "stall") out->stall_frame = static_cast<int>(value);
  else if (key == "output") out->watched_output = static_cast<int>(value);
  else if (key == "footprint") out->sensor.footprint = value != 0.0;
  else if (key == "stamps_delivery") out->stamps_delivery = value != 0.0;
  else if (key == "lamp_x") out->sensor.lamp_x = value;
  else if (key == "lamp_y") out->sensor.lamp_y = value;
  else if (key == "lamp_level") out->sensor.lamp_level = value;
  else if (key.size() == 2 && key[0] == 'h' && key[1] >= '0' && key[1] <= '8')
    out->output_homography[key[1] - '0'] = value;
  else {
    *error = "unknown key: " + key;
    return false;
  }
  return true;
}

// Reads a camera line. Its first word must be "camera", so any line load_script does not recognise
// ends here as unknown.
bool parse_line(const std::string& line, camera_description* out, std::string* error) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != "camera") {
    *error = "unknown line: " + line;
    return false;
  }
  bool has_serial = false;
  bool has_cx = false, has_cy = false;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      *error = "expected key=value: " + word;
      return false;
    }
    const std::string key = word.substr(0, equals);
    const std::string text = word.substr(equals + 1);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0') {
      *error = "not a number: " + word;
      return false;
    }
    // Before the casts to int below, which need a value an int can hold.
    if (!check_bounds(camera_bounds, key, text, value, error)) return false;
    if (key == "serial") {
      out->serial = static_cast<int>(value);
      has_serial = true;
    } else if (key == "revision") {
      out->revision = static_cast<int>(value);
    } else if (key == "color") {
      out->color = value != 0.0;
    } else if (key == "width") {
      out->width = static_cast<int>(value);
    } else if (key == "height") {
      out->height = static_cast<int>(value);
    } else if (key == "gain") {
      out->imager_gain = value != 0.0;
    } else if (key == "cx") {
      out->lens.centre_x = value;
      has_cx = true;
    } else if (key == "cy") {
      out->lens.centre_y = value;
      has_cy = true;
    } else if (key == "k1") {
      out->lens.k1 = value;
    } else if (key == "k2") {
      out->lens.k2 = value;
    } else if (key == "k3") {
      out->lens.k3 = value;
    } else if (!parse_camera_key(key, text, value, out, error)) {
      return false;
    }
  }
  // Filled in after the loop because the size may be given after other keys: with width=1280 and
  // no cx, the centre is 640.
  if (!has_cx) out->lens.centre_x = out->width * 0.5;
  if (!has_cy) out->lens.centre_y = out->height * 0.5;
  // A line without f gets a focal length of one frame width, which is a view about 53 degrees
  // wide.
  if (out->lens.focal <= 0.0) out->lens.focal = out->width;
  // Taken from the serial, so the same camera line has the same seed at each run.
  out->sensor.seed = static_cast<std::uint64_t>(out->serial);
  if (!has_serial) *error = "a camera needs a serial: " + line;
  return has_serial;
}

}  // namespace

// Reads the whole text into local lists and stores them at the end, so a line that fails leaves
// the earlier script in force. `error` may be null.
bool load_script(const std::string& text, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  std::vector<camera_description> cameras;
  std::vector<scene_marker> markers;
  std::vector<lit_projector> projectors;
  std::vector<lit_surface> surfaces;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The carriage return counts as blank, so a text with Windows line ends can be read and its
    // empty lines are skipped.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // The word must be followed by a space. With a tab after it, the line falls through to
    // parse_line and is refused as unknown.
    if (line.compare(first, 7, "marker ") == 0) {
      std::istringstream words(line.substr(first + 7));
      scene_marker marker;
      if (!parse_marker(words, &marker, error)) return false;
      markers.push_back(marker);
      continue;
    }
    if (line.compare(first, 10, "projector ") == 0) {
      std::istringstream words(line.substr(first + 10));
      lit_projector projector;
      if (!parse_projector(words, &projector, error)) return false;
      projectors.push_back(projector);
      continue;
    }
    if (line.compare(first, 8, "surface ") == 0) {
      std::istringstream words(line.substr(first + 8));
      lit_surface surface;
      if (!parse_surface(words, &surface, error)) return false;
      surfaces.push_back(surface);
      continue;
    }
    camera_description description;
    if (!parse_line(line.substr(first), &description, error)) return false;
    cameras.push_back(description);
  }
  // Done after all lines are read, so a projector or surface may stand below the camera that
  // watches it. When several projectors have the same output, the last one's map is kept. A ray is
  // worked out for each camera pixel, before the library's mutex is taken.
  for (camera_description& c : cameras)
    for (const lit_projector& projector : projectors)
      if (c.watched_output >= 0 && projector.output == c.watched_output)
        c.output_map = std::make_shared<const std::vector<float>>(lit_output_map(camera_rays(c), projector, surfaces));
  const std::lock_guard lock(state().mutex);
  state().script = std::move(cameras);
  state().markers = std::move(markers);
  return true;
}

bool load_script_from_environment(std::string* error) {
  const char* path = std::getenv("OXEL_SIMULATED_CAMERAS");
  // No variable, or an empty one, is no failure: the script in force stays.
  if (path == nullptr || *path == '\0') return true;
  std::ifstream file(path);
  if (!file) {
    if (error != nullptr) *error = std::string("cannot read ") + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return load_script(text.str(), error);
}

// Cameras already built go on; a start after destroy_instance then finds none.
void clear_script() {
  const std::lock_guard lock(state().mutex);
  state().script.clear();
  state().markers.clear();
}

namespace manager {

// Builds the cameras from the script in force. A second call does nothing until destroy_instance,
// so a script loaded in between has to wait for that.
void start() {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  if (s.active) return;
  s.active = true;
  s.cameras.clear();
  for (const camera_description& description : s.script) s.cameras.push_back(std::make_unique<camera>(description));
  s.scene = s.markers;
}

bool is_active() {
  const std::lock_guard lock(state().mutex);
  return state().active;
}

void register_listener(camera_manager_listener* listener) {
  // Called before the lock, since start takes the same mutex.
  start();
  const std::lock_guard lock(state().mutex);
  // There is no test for duplicates: a listener registered twice is told twice, and
  // unregister_listener removes both entries.
  state().listeners.push_back(listener);
}

void unregister_listener(camera_manager_listener* listener) {
  library_state& s = state();
  // Waits until another thread has finished telling the listeners. The mutex is recursive, so a
  // listener may unregister from within its own call.
  const std::lock_guard telling(s.telling);
  const std::lock_guard lock(s.mutex);
  s.listeners.erase(std::remove(s.listeners.begin(), s.listeners.end(), listener), s.listeners.end());
}

// The cameras are built inside start, so an active library has nothing left to wait for.
bool are_cameras_initialized() { return is_active(); }
bool wait_for_initialization() { return is_active(); }

// A uid is the camera's place in the script counted from 1: the first camera has uid 1, and
// get_camera takes 1 off again.
std::vector<camera_entry> camera_list() {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  std::vector<camera_entry> entries;
  if (!s.active) return entries;
  for (std::size_t i = 0; i < s.cameras.size(); ++i)
    entries.push_back(camera_entry{s.cameras[i]->serial(), static_cast<int>(i) + 1});
  return entries;
}

// The library keeps ownership; the pointer is good until destroy_instance. Null for an unknown uid
// or while not active.
camera* get_camera(int uid) {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  if (!s.active || uid < 1 || uid > static_cast<int>(s.cameras.size())) return nullptr;
  return s.cameras[static_cast<std::size_t>(uid - 1)].get();
}

// Stops the cameras but keeps them, the listeners and the active flag; destroy_instance is what
// ends the library. The cameras' own mutexes are taken under the library's here, so the reverse
// order must not occur.
void shutdown() {
  const std::lock_guard lock(state().mutex);
  for (const auto& c : state().cameras) c->release();
}

void destroy_instance() {
  // First, and without the lock: the clock thread works with plain pointers to the cameras
  // destroyed below, and it needs the library's mutex to finish.
  run_frame_clock(false);
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  for (const auto& c : s.cameras) c->set_stalled(false);
  s.active = false;
  s.cameras.clear();
  s.listeners.clear();
}

// The camera stays in the list and keeps its uid, but its advance does nothing from now on. An
// unknown uid is ignored.
void unplug(int uid) {
  camera* unplugged = get_camera(uid);
  if (unplugged == nullptr) return;
  unplugged->set_disconnected();
  const std::lock_guard telling(state().telling);
  for (camera_manager_listener* listener : listeners()) listener->on_camera_removed();
}

std::vector<camera_manager_listener*> listeners() {
  const std::lock_guard lock(state().mutex);
  return state().listeners;
}

std::vector<scene_marker> scene() {
  const std::lock_guard lock(state().mutex);
  return state().scene;
}

namespace {

// Plain pointers copied under the lock, so that the cameras can be stepped without it; they do not
// keep the cameras alive.
std::vector<camera*> cameras_now() {
  const std::lock_guard lock(state().mutex);
  std::vector<camera*> out;
  for (const auto& c : state().cameras) out.push_back(c.get());
  return out;
}

void advance_camera(camera* c, const std::vector<scene_marker>& markers) {
  if (!c->advance(markers)) return;
  const std::lock_guard telling(state().telling);
  for (camera_manager_listener* listener : listeners()) listener->on_camera_removed();
}

// Steps each camera at its own frame rate from a single thread, sleeping until the earliest one is
// due. The mutex is held just for the test of clock_on and for the sleep.
void clock_loop() {
  library_state& s = state();
  using clock = std::chrono::steady_clock;
  std::vector<clock::time_point> due;
  std::unique_lock lock(s.mutex);
  while (s.clock_on) {
    // cameras_now and scene take this mutex themselves.
    lock.unlock();
    const std::vector<camera*> cameras = cameras_now();
    const std::vector<scene_marker> markers = scene();
    // Cameras seen for the first time are due at once; the others keep their times.
    due.resize(cameras.size(), clock::now());
    // Sleeps at most 100 ms, so cameras that appear while there is nothing to do are noticed soon.
    clock::time_point next = clock::now() + std::chrono::milliseconds(100);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
      // A rate of 120 gives 8333 us. The maximum keeps a rate of 0 from dividing by zero; such a
      // camera runs at one frame a second.
      const auto period = std::chrono::microseconds(1'000'000 / std::max(1, cameras[i]->frame_rate()));
      if (clock::now() >= due[i]) {
        advance_camera(cameras[i], markers);
        // A camera that fell behind drops the missed frames instead of catching up in a burst: due
        // at 0 ms with a period of 10 and finished at 35, it is next due at 35, not 10.
        due[i] = std::max(due[i] + period, clock::now());
      }
      next = std::min(next, due[i]);
    }
    lock.lock();
    // The condition is tested under the lock before sleeping, so a stop asked for while the
    // cameras were being stepped is not missed.
    s.clock_wake.wait_until(lock, next, [&s] { return !s.clock_on; });
  }
}

}  // namespace

// Steps the cameras on the calling thread, without regard to their frame rates. All of them take
// one step before any takes the next, and the listeners have been called when this returns.
void advance(int frames) {
  for (int n = 0; n < frames; ++n) {
    const std::vector<scene_marker> markers = scene();
    for (camera* c : cameras_now()) advance_camera(c, markers);
  }
}

// Starts or stops the clock thread; asking for the state it is in does nothing. Once a stop
// returns, the clock steps no camera. A stop waits for that thread, so it must not be asked for
// from a listener the clock is calling.
void run_frame_clock(bool on) {
  library_state& s = state();
  std::thread stopping;
  {
    const std::lock_guard lock(s.mutex);
    if (on == s.clock_on) return;
    s.clock_on = on;
    if (on)
      s.clock = std::thread(clock_loop);
    else
      stopping = std::move(s.clock);
  }
  s.clock_wake.notify_all();
  // Joined after the lock is given back, since clock_loop has to take the mutex again before it
  // can see the flag and end.
  if (stopping.joinable()) stopping.join();
}

}  // namespace manager

}  // namespace platform::camera_library
