/*
 * Applies one run-length coded QuickTime Animation sample to a picture in place. Pixels the sample
 * skips keep their earlier values, so samples must be applied in order to the same picture. A
 * picture of another size is replaced first, which drops that earlier content. A failure midway
 * leaves the runs already written.
 */
#include "oxel/video/qt_animation.h"

#include <cstring>

#include "oxel/system/byte_reader.h"

namespace oxel::video {

bool decode_qt_animation(const std::uint8_t* sample, std::size_t size, unsigned bits_per_pixel,
                         picture<4>& frame, int width, int height) {
  if (bits_per_pixel != 24 && bits_per_pixel != 32) return false;
  // Chunk size, header and the optional line fields take 14 bytes together, so anything shorter is
  // refused.
  if (!sample || size <= 13 || width < 1 || height < 1) return false;
  if (frame.width() != width || frame.height() != height) frame = picture<4>(width, height);
  if (frame.empty()) return false;

  system::byte_reader in(sample, size);
  in.skip(4);  // chunk size, not used
  const std::uint16_t header = in.u16_be();
  std::int64_t start_line = 0;
  std::int64_t line_count = height;
  // With this bit set the sample names its first line and line count; without it, it covers the
  // whole height.
  if (header & 0x0008) {
    start_line = in.u16_be();
    in.skip(2);
    line_count = in.u16_be();
    in.skip(2);
  }
  if (in.failed()) return false;

  const std::int64_t g = bits_per_pixel / 8;
  // Rows are packed at g bytes per pixel: at 24 bits a width of 640 gives 1920 bytes per row, with
  // no fourth byte.
  const std::int64_t row_bytes = static_cast<std::int64_t>(width) * g;
  // The writable area: the lines the sample updates, never beyond the frame's
  // pixels. A skip of 0 points one pixel before its line: on the first line
  // that would be the line above, which the sample does not name.
  const std::int64_t frame_bytes = row_bytes * height;
  const std::int64_t area_begin = std::min(frame_bytes, start_line * row_bytes);
  const std::int64_t area_end = std::min(frame_bytes, (start_line + line_count) * row_bytes);
  std::uint8_t* out = frame.data();

  for (std::int64_t r = 0; r < line_count; ++r) {
    const std::int64_t row_start = (start_line + r) * row_bytes;
    const std::uint8_t skip = in.u8();
    if (in.failed()) return false;
    // Skips count from one: at 32 bits a skip of 5 starts 16 bytes into the line.
    std::int64_t pos = row_start + (static_cast<std::int64_t>(skip) - 1) * g;
    for (;;) {
      const auto code = static_cast<std::int8_t>(in.u8());
      if (in.failed()) return false;
      if (code == -1) break;
      if (code == 0) {
        const std::uint8_t next = in.u8();
        if (in.failed()) return false;
        pos += (static_cast<std::int64_t>(next) - 1) * g;
        // Landing exactly on area_end is allowed, since a skip writes nothing and the line may end
        // there.
        if (pos < area_begin || pos > area_end) return false;
      } else if (code > 0) {
        // A positive code copies that many pixels as they are: 3 at 32 bits takes 12 bytes from
        // the sample.
        const std::int64_t bytes = code * g;
        if (pos < area_begin || pos + bytes > area_end || !in.has(static_cast<std::size_t>(bytes))) return false;
        std::memcpy(out + pos, in.here(), static_cast<std::size_t>(bytes));
        in.skip(static_cast<std::size_t>(bytes));
        pos += bytes;
      } else {
        // A negative code repeats one stored pixel: -5 writes it 5 times and uses up g bytes of
        // input.
        const std::int64_t count = -static_cast<std::int64_t>(code);
        if (pos < area_begin || pos + count * g > area_end || !in.has(static_cast<std::size_t>(g))) return false;
        const std::uint8_t* pixel = in.here();
        for (std::int64_t i = 0; i < count; ++i) std::memcpy(out + pos + i * g, pixel, static_cast<std::size_t>(g));
        in.skip(static_cast<std::size_t>(g));
        pos += count * g;
      }
    }
  }
  return true;
}

}  // namespace oxel::video
