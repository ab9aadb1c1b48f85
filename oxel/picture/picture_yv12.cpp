#include <cstddef>
#include <cstdint>

#include "oxel/picture/picture.h"

namespace oxel {
namespace {

// Integer BT.601 studio range; the shifts are arithmetic on signed values and
// each result keeps its low 8 bits.
inline int luma(int b, int g, int r) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
inline int blue_difference(int b, int g, int r) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
inline int red_difference(int b, int g, int r) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

// The Y bytes of one source row (B, G, R pixels).
void luma_row(const std::uint8_t* bgr, std::uint8_t* y, int width) {
  for (int x = 0; x < width; ++x, bgr += 3)
    y[x] = static_cast<std::uint8_t>(luma(bgr[0], bgr[1], bgr[2]));
}

}  // namespace

template <int depth_>
void picture<depth_>::convert_bgr_to_yv12(const picture<3>& source) requires(depth_ == 3) {
  if (&source == this) {
    // Converting in place reads from a copy.
    const picture<3> copy = source;
    convert_bgr_to_yv12(copy);
    return;
  }
  const std::int32_t w = source.width();
  const std::int32_t h = source.height();
  if (width_ != w || height_ != h || width_ < 1 || height_ < 1) *this = picture(w, h);
  if (source.empty() || empty()) return;

  const std::size_t row_bytes = static_cast<std::size_t>(w) * 3;
  const int chroma_w = w / 2;
  const int chroma_h = h / 2;
  std::uint8_t* y_plane = data_.data();
  std::uint8_t* v_plane = y_plane + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::uint8_t* u_plane = v_plane + static_cast<std::size_t>(chroma_w) * static_cast<std::size_t>(chroma_h);
  // The picture's row y (top first) is the source's row h − 1 − y.
  const auto source_row = [&](int y) { return source.data() + static_cast<std::size_t>(h - 1 - y) * row_bytes; };

  for (int y = 0; y < h; ++y) luma_row(source_row(y), y_plane + static_cast<std::size_t>(y) * w, w);
  for (int r = 0; r < chroma_h; ++r) {
    const std::uint8_t* top = source_row(2 * r);
    const std::uint8_t* bottom = source_row(2 * r + 1);
    std::uint8_t* v = v_plane + static_cast<std::size_t>(r) * chroma_w;
    std::uint8_t* u = u_plane + static_cast<std::size_t>(r) * chroma_w;
    for (int c = 0; c < chroma_w; ++c) {
      int sum_u = 0;
      int sum_v = 0;
      for (const std::uint8_t* p : {top + c * 6, top + c * 6 + 3, bottom + c * 6, bottom + c * 6 + 3}) {
        sum_u += blue_difference(p[0], p[1], p[2]) & 0xff;
        sum_v += red_difference(p[0], p[1], p[2]) & 0xff;
      }
      v[c] = static_cast<std::uint8_t>(sum_v / 4);
      u[c] = static_cast<std::uint8_t>(sum_u / 4);
    }
  }
}

template void picture<3>::convert_bgr_to_yv12(const picture<3>& source);

}  // namespace oxel
