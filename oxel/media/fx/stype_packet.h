#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace oxel::media::fx {

// The values of one camera-tracking packet: position, pan, tilt and roll in
// degrees, the horizontal field of view in degrees, the aspect ratio and the
// lens (focus, zoom, two distortion coefficients, its centre and the pixel
// aspect width).
struct stype_packet {
  // Smallest datagram that carries every field; longer ones are accepted.
  static constexpr std::size_t min_size = 67;
  static constexpr std::uint8_t expected_header = 0x0F;

  std::uint8_t header = 0;
  std::uint8_t command = 0;
  float x_value = 0.0f;
  float y_value = 0.0f;
  float z_value = 0.0f;
  float pan = 0.0f;
  float tilt = 0.0f;
  float roll = 0.0f;
  float fov_x = 0.0f;
  float aspect_ratio = 0.0f;
  float focus = 0.0f;
  float zoom = 0.0f;
  float k1 = 0.0f;
  float k2 = 0.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float pa_width = 0.0f;

  // Whether every value is a finite number (a NaN or an infinity would break
  // the camera's matrices).
  bool is_finite() const;
};

enum class stype_read_result { ok, too_short, not_finite };

// Reads one datagram (little-endian single-precision floats from byte 6);
// the header is read but not judged. Short or non-finite datagrams leave
// `out` as it was.
stype_read_result read_stype_packet(std::string_view bytes, stype_packet& out);

// Reads the same values by tag ("X_Value", "Pan", "FovX", "k1", ...) from a
// tagged text; a missing tag leaves its value 0 and the header becomes the
// expected one. False, `out` unchanged, when the text holds no element or a
// value is not finite.
bool read_stype_values(std::istream& in, stype_packet& out);

}  // namespace oxel::media::fx
