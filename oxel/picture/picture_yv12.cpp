#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "oxel/picture/picture.h"

namespace oxel {
namespace {

// Integer BT.601 studio range; the shifts are arithmetic on signed values and
// each result keeps its low 8 bits.
inline int luma(int b, int g, int r) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
inline int blue_difference(int b, int g, int r) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
inline int red_difference(int b, int g, int r) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

// Row buffers of one conversion: the source row split into planes, and the
// chroma sums of the row pair.
struct row_buffers {
  explicit row_buffers(int width)
      : b(static_cast<std::size_t>(width)), g(b.size()), r(b.size()), cb_sum(b.size()), cr_sum(b.size()) {}
  std::vector<std::int32_t> b, g, r;
  std::vector<std::int32_t> cb_sum, cr_sum;
};

// One source row (B, G, R pixels): its Y bytes, and its Cb and Cr values
// (low 8 bits) added to the running sums of the row pair. The row is split
// into planes first so that the arithmetic runs over plain arrays, which the
// compiler turns into vector code.
void convert_row(const std::uint8_t* __restrict bgr, std::uint8_t* __restrict y, row_buffers& rows, int width) {
  std::int32_t* __restrict pb = rows.b.data();
  std::int32_t* __restrict pg = rows.g.data();
  std::int32_t* __restrict pr = rows.r.data();
  for (int x = 0; x < width; ++x) {
    pb[x] = bgr[3 * x];
    pg[x] = bgr[3 * x + 1];
    pr[x] = bgr[3 * x + 2];
  }
  std::int32_t* __restrict cb = rows.cb_sum.data();
  std::int32_t* __restrict cr = rows.cr_sum.data();
  for (int x = 0; x < width; ++x) {
    y[x] = static_cast<std::uint8_t>(luma(pb[x], pg[x], pr[x]));
    cb[x] += blue_difference(pb[x], pg[x], pr[x]) & 0xff;
    cr[x] += red_difference(pb[x], pg[x], pr[x]) & 0xff;
  }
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
  // Odd sides keep their last column and row: the planes are half the size
  // rounded up, as the frame readers lay such frames out.
  const int chroma_w = (w + 1) / 2;
  const int chroma_h = (h + 1) / 2;
  std::uint8_t* y_plane = data_.data();
  std::uint8_t* v_plane = y_plane + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  std::uint8_t* u_plane = v_plane + static_cast<std::size_t>(chroma_w) * static_cast<std::size_t>(chroma_h);
  // The picture's row y (top first) is the source's row h − 1 − y.
  const auto source_row = [&](int y) { return source.data() + static_cast<std::size_t>(h - 1 - y) * row_bytes; };

  // Per row pair: Y of both rows, the chroma values summed over the pair,
  // then over each pair of columns.
  row_buffers rows(w);
  for (int y = 0; y < h; y += 2) {
    std::fill(rows.cb_sum.begin(), rows.cb_sum.end(), 0);
    std::fill(rows.cr_sum.begin(), rows.cr_sum.end(), 0);
    convert_row(source_row(y), y_plane + static_cast<std::size_t>(y) * w, rows, w);
    const bool pair = y + 1 < h;  // a last odd row has its chroma alone
    if (pair) convert_row(source_row(y + 1), y_plane + static_cast<std::size_t>(y + 1) * w, rows, w);
    const int r = y / 2;
    std::uint8_t* v = v_plane + static_cast<std::size_t>(r) * chroma_w;
    std::uint8_t* u = u_plane + static_cast<std::size_t>(r) * chroma_w;
    const int whole = w / 2;
    const int in_block = pair ? 4 : 2;
    for (int c = 0; c < whole; ++c) {
      v[c] = static_cast<std::uint8_t>((rows.cr_sum[2 * c] + rows.cr_sum[2 * c + 1]) / in_block);
      u[c] = static_cast<std::uint8_t>((rows.cb_sum[2 * c] + rows.cb_sum[2 * c + 1]) / in_block);
    }
    if (whole < chroma_w) {  // a last odd column
      v[whole] = static_cast<std::uint8_t>(rows.cr_sum[2 * whole] / (in_block / 2));
      u[whole] = static_cast<std::uint8_t>(rows.cb_sum[2 * whole] / (in_block / 2));
    }
  }
}

template void picture<3>::convert_bgr_to_yv12(const picture<3>& source);

}  // namespace oxel
