#include "oxel/structured_light/binary_code.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "oxel/assert.h"
#include "oxel/rate_limited_assert.h"
#include "oxel/timing/clock.h"

namespace oxel::structured_light {

namespace {

constexpr std::int64_t report_interval_ms = 1000;

// One report throttle: the first report at once, then at most one per interval.
class throttle {
 public:
  bool allow() {
    const std::int64_t now = timing::get_system_time_ms_64();
    std::lock_guard lock(mutex_);
    if (reported_ && now - last_ms_ < report_interval_ms) return false;
    reported_ = true;
    last_ms_ = now;
    return true;
  }

 private:
  std::mutex mutex_;
  bool reported_ = false;
  std::int64_t last_ms_ = 0;
};

throttle& iteration_throttle() {
  static throttle t;
  return t;
}

throttle& position_throttle() {
  static throttle t;
  return t;
}

}  // namespace

int binary_code::bit(int iteration, int position) const {
  if (iteration >= max_iteration_ && iteration_throttle().allow())
    report_assertion(false, "iteration < max_iteration_", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr);
  if (position >= resolution_ && position_throttle().allow())
    report_assertion(false, "position < resolution_", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr);
  if (iteration < 0 || iteration > 30) return 0;
  return (position >> iteration) & 1;
}

int binary_code::decode(const std::vector<int>& states) const {
  OXEL_ASSERT_RATE_LIMITED(static_cast<int>(states.size()) == max_iteration_);
  if (max_iteration_ <= 0) return 0;
  int value = 0;
  const int bits = max_iteration_ < 31 ? max_iteration_ : 31;
  for (int i = 0; i < bits && i < static_cast<int>(states.size()); ++i)
    if (states[static_cast<std::size_t>(i)] > 0) value |= 1 << i;
  return value;
}

}  // namespace oxel::structured_light

namespace oxel::structured_light {

namespace {

// Pixels of one stripe position at the pattern size: the mode 1 sub-positions.
int sub_positions(int pattern_size, int resolution) {
  if (resolution <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(pattern_size) / resolution));
}

// Bit k of the position's Gray code (positions are within the resolution here).
bool gray_bit(int k, int position) {
  if (k < 0 || k > 30) return false;
  return (((position ^ (position >> 1)) >> k) & 1) != 0;
}

}  // namespace

int binary_code::get_frame_count_per_axis() const {
  const int bits = std::max(0, max_iteration_);
  switch (code_mode) {
    case 1: return bits + 2 * sub_positions(pattern_size, resolution_);
    case 2: return 2 * bits;
    case 3: return bits + 1;
    default: return bits;
  }
}

bool binary_code::lit(int frame, int position, int sub) const {
  const int per_axis = get_frame_count_per_axis();
  if (frame < 0 || per_axis <= 0 || frame >= frame_count() || position < 0 || position >= resolution_) return false;
  const int f = frame % per_axis;
  const int bits = std::max(0, max_iteration_);
  switch (code_mode) {
    case 1:
      if (f < bits) return gray_bit(f, position);
      // Each sub-position column of every stripe, then the same columns inverted.
      {
        const int m = sub_positions(pattern_size, resolution_);
        const int j = f - bits;
        return j < m ? sub == j : sub != j - m;
      }
    case 2: return gray_bit(f / 2, position) != (f % 2 == 1);
    case 3: return f < bits ? gray_bit(f, position) : true;
    default: return gray_bit(f, position);
  }
}

void binary_code::draw_pattern(int frame, int width, int height) const {
  if (width <= 0) width = pattern_size;
  if (height <= 0) height = pattern_size;
  const int per_axis = get_frame_count_per_axis();
  if (width <= 0 || height <= 0 || resolution_ <= 0 || per_axis <= 0 || frame < 0 || frame >= frame_count()) return;
  const bool rows = frame >= per_axis;
  const int extent = rows ? height : width;
  const int m = code_mode == 1 ? std::max(1, sub_positions(pattern_size, resolution_)) : 1;
  const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
  GLint factors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  glGetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
  glGetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  const double cell = static_cast<double>(extent) / (static_cast<double>(resolution_) * m);
  glBegin(GL_QUADS);
  for (int p = 0; p < resolution_; ++p)
    for (int s = 0; s < m; ++s) {
      if (!lit(frame, p, s)) continue;
      const double a = (p * m + s) * cell;
      const double b = a + cell;
      if (rows) {
        glVertex2d(0, a);
        glVertex2d(width, a);
        glVertex2d(width, b);
        glVertex2d(0, b);
      } else {
        glVertex2d(a, 0);
        glVertex2d(b, 0);
        glVertex2d(b, height);
        glVertex2d(a, height);
      }
    }
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glBlendFuncSeparate(static_cast<GLenum>(factors[0]), static_cast<GLenum>(factors[1]), static_cast<GLenum>(factors[2]),
                      static_cast<GLenum>(factors[3]));
  if (!blending) glDisable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST);
}

}  // namespace oxel::structured_light
