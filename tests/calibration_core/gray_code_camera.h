#pragma once
// A camera's pictures of a projector's "Gray Inverted" code on a plane, drawn
// on the CPU as a camera takes them: each pixel the share of its square
// footprint that the projector lights (3 x 3 samples, or more along its
// column), a lens blur (in the camera's pixels, so before or after the
// footprint alike), a vignette, the projector's black and white levels, a
// light of each picture's own (a rolling shutter's bands under flicker, an
// exposure that drifts), seeded sensor noise, the camera's response (a
// gamma) and 8-bit levels. The camera's
// pixels that see no projector see its black. Beside it, the decode by the
// pairs' signs alone, to hold the GPU decode against.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/calibration_core/camera_response.h"

namespace oxel::calibration::structured_light_test {

// Code positions, -1 where a decode left the pixel out (or, as the truth, where it sees no projector).
struct camera_positions {
  std::vector<int> column;
  std::vector<int> row;
};

struct gray_code_camera : camera_response {
  int camera_width = 1280;
  int camera_height = 1024;
  int projector_width = 1024;
  int projector_height = 768;
  double blur = 0.6;      // the lens's Gaussian, deviation in camera pixels
  double black = 30;      // the level the projector's black gives
  double white = 210;     // and its white, at the picture's centre
  double vignette = 0.3;  // the share of light lost in the corners
  // A surface whose reflectance varies by up to this share either way from
  // pixel to pixel, alike in every picture.
  double texture = 0;
  double noise = 3;       // the sensor's deviation, in levels
  unsigned seed = 20270103;
  // Samples of a pixel's footprint along its column (a camera that sees the
  // projector's rows more coarsely than its columns needs more).
  int column_samples = 3;

  // The projector point (columns, rows) camera point (x, y) sees: a plane at
  // a mild slant, the projector filling most of the picture (1.25 camera
  // pixels a projector pixel where the sizes are as above).
  void projector_point(double x, double y, double& u, double& v) const {
    const double a = x / camera_width;
    const double b = y / camera_height;
    const double w = 1 + 0.04 * a - 0.02 * b;
    u = projector_width * (1.025 * a + 0.02 * b - 0.02) / w;
    v = projector_height * (-0.017 * a + 1.027 * b - 0.026) / w;
  }

  // Where every camera pixel's centre truly looks, in projector pixels
  // (the code's positions: one a projector pixel).
  camera_positions truth() const {
    camera_positions t;
    t.column.assign(static_cast<std::size_t>(camera_width) * static_cast<std::size_t>(camera_height), -1);
    t.row.assign(t.column.size(), -1);
    for (int y = 0; y < camera_height; ++y)
      for (int x = 0; x < camera_width; ++x) {
        double u = 0, v = 0;
        projector_point(x + 0.5, y + 0.5, u, v);
        if (!inside(u, v)) continue;
        t.column[static_cast<std::size_t>(y) * camera_width + x] = static_cast<int>(u);
        t.row[static_cast<std::size_t>(y) * camera_width + x] = static_cast<int>(v);
      }
    return t;
  }

  // The pictures of every frame of `code` (mode 2), in the code's order: the
  // code frames, white, black. A position is a projector pixel where the
  // code has at least as many positions as the projector has pixels along
  // the axis; otherwise the code is stretched over them as the program draws
  // it, a position (pixels / positions) projector pixels, each pixel lit by
  // the position its middle falls in.
  std::vector<picture<3>> pictures(const structured_light::binary_code& code) const {
    constexpr int samples = 3;
    const int per_pixel = samples * column_samples;
    const std::size_t pixels = static_cast<std::size_t>(camera_width) * static_cast<std::size_t>(camera_height);
    // Each pixel's footprint along each axis: the projector columns (rows)
    // its samples fall in and how many fall in each, in runs.
    footprint columns;
    footprint rows;
    std::vector<int> along_columns(static_cast<std::size_t>(per_pixel));
    std::vector<int> along_rows(static_cast<std::size_t>(per_pixel));
    for (int y = 0; y < camera_height; ++y)
      for (int x = 0; x < camera_width; ++x) {
        for (int s = 0; s < per_pixel; ++s) {
          double u = 0, v = 0;
          projector_point(x + (s % samples + 0.5) / samples, y + (s / samples + 0.5) / column_samples, u, v);
          along_columns[static_cast<std::size_t>(s)] = inside(u, v) ? static_cast<int>(u) : -1;
          along_rows[static_cast<std::size_t>(s)] = inside(u, v) ? static_cast<int>(v) : -1;
        }
        columns.add(along_columns);
        rows.add(along_rows);
      }
    const std::vector<float> kernel = gaussian();
    std::mt19937 generator(seed);
    // The pictures' light draws of their own: the noise stays as without them.
    std::mt19937 light_draws(seed + 1);
    // Near-normal noise of the deviation asked: four uniform draws summed.
    const auto grain = [&generator, scale = noise * std::sqrt(3.0) / 4294967296.0] {
      double sum = 0;
      for (int i = 0; i < 4; ++i) sum += static_cast<double>(generator());
      return scale * (sum - 2 * 4294967296.0);
    };
    const int bits = std::max(code.max_iteration_, 1);
    const int per_axis = code.get_frame_count_per_axis();
    const int frames = code.get_total_frame_count() + 2;
    std::vector<picture<3>> out;
    std::vector<float> light(pixels);
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(std::max(projector_width, projector_height)));
    for (int f = 0; f < frames; ++f) {
      const bool white_frame = f == frames - 2;
      const bool black_frame = f == frames - 1;
      const bool along_rows = !white_frame && !black_frame && f >= per_axis;
      const int k = ((along_rows ? f - per_axis : f) / 2) % bits;
      const int side = along_rows ? projector_height : projector_width;
      const double stretch = side > code.resolution_ && code.resolution_ > 0
                                 ? static_cast<double>(side) / code.resolution_
                                 : 1.0;
      for (std::size_t p = 0; p < lit.size(); ++p) {
        const int position = static_cast<int>(std::floor((static_cast<double>(p) + 0.5) / stretch));
        const bool on = (((position ^ (position >> 1)) >> k) & 1) != 0;
        lit[p] = white_frame ? 1 : black_frame ? 0 : static_cast<std::uint8_t>(on != (f % 2 == 1));
      }
      (along_rows ? rows : columns).light(lit.data(), per_pixel, light.data());
      blur_in_place(light, kernel);
      std::vector<std::uint8_t> bytes(pixels * 3);
      const picture_light own = draw(light_draws);
      for (int y = 0; y < camera_height; ++y)
        for (int x = 0; x < camera_width; ++x) {
          const double dx = (x + 0.5) / camera_width - 0.5, dy = (y + 0.5) / camera_height - 0.5;
          const double shaded = (1.0 - vignette * 2.0 * (dx * dx + dy * dy)) * shade(own, y) * reflectance(x, y);
          const std::size_t p = static_cast<std::size_t>(y) * camera_width + x;
          const double read = level(shaded * (black + (white - black) * light[p]) + grain());
          const auto byte = static_cast<std::uint8_t>(std::lround(read));
          bytes[p * 3] = bytes[p * 3 + 1] = bytes[p * 3 + 2] = byte;
        }
      out.emplace_back(camera_width, camera_height, std::move(bytes));
    }
    return out;
  }

 private:
  // Per pixel, runs of (position, samples): the positions its samples fall in.
  struct footprint {
    std::vector<std::uint32_t> starts{0};
    std::vector<std::int32_t> positions;
    std::vector<std::uint8_t> counts;
    std::vector<int> tally;

    // The samples (-1: outside the projector) counted by position, in order.
    void add(const std::vector<int>& samples) {
      int least = -1, most = -1;
      for (const int s : samples)
        if (s >= 0) {
          least = least < 0 ? s : std::min(least, s);
          most = std::max(most, s);
        }
      if (least >= 0) {
        tally.assign(static_cast<std::size_t>(most - least + 1), 0);
        for (const int s : samples)
          if (s >= 0) ++tally[static_cast<std::size_t>(s - least)];
        for (std::size_t p = 0; p < tally.size(); ++p)
          if (tally[p] > 0) {
            positions.push_back(least + static_cast<int>(p));
            counts.push_back(static_cast<std::uint8_t>(tally[p]));
          }
      }
      starts.push_back(static_cast<std::uint32_t>(positions.size()));
    }
    // Each pixel's share of samples on lit positions.
    void light(const std::uint8_t* lit, int per_pixel, float* out) const {
      const std::int32_t* position = positions.data();
      const std::uint8_t* count = counts.data();
      for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
        int on = 0;
        for (std::uint32_t i = starts[p]; i < starts[p + 1]; ++i) on += lit[position[i]] * count[i];
        out[p] = static_cast<float>(on) / static_cast<float>(per_pixel);
      }
    }
  };

  // The surface's reflectance at camera pixel (x, y): 1 and a share within
  // `texture` either way, the same for every picture.
  double reflectance(int x, int y) const {
    if (texture == 0) return 1.0;
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 1.0 + texture * (2.0 * static_cast<double>(h) / 4294967295.0 - 1.0);
  }

  bool inside(double u, double v) const { return u >= 0 && v >= 0 && u < projector_width && v < projector_height; }

  std::vector<float> gaussian() const {
    if (blur <= 0) return {1.0f};
    const int reach = static_cast<int>(std::ceil(3 * blur));
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) {
      kernel[static_cast<std::size_t>(i + reach)] = static_cast<float>(std::exp(-0.5 * i * i / (blur * blur)));
      sum += kernel[static_cast<std::size_t>(i + reach)];
    }
    for (float& k : kernel) k /= sum;
    return kernel;
  }
  // The lens's blur along the rows, then the columns; the picture's edge repeats.
  void blur_in_place(std::vector<float>& light, const std::vector<float>& kernel) const {
    const int reach = static_cast<int>(kernel.size() / 2);
    if (reach == 0) return;
    const auto blur_line = [&](float* line, int length, std::size_t step, std::vector<float>& padded) {
      padded.resize(static_cast<std::size_t>(length + 2 * reach));
      float* in = padded.data();
      const float* weights = kernel.data();
      const std::size_t taps = kernel.size();
      for (int i = -reach; i < length + reach; ++i) in[i + reach] = line[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * step];
      for (int i = 0; i < length; ++i) {
        float sum = 0;
        for (std::size_t k = 0; k < taps; ++k) sum += weights[k] * in[static_cast<std::size_t>(i) + k];
        line[static_cast<std::size_t>(i) * step] = sum;
      }
    };
    std::vector<float> padded;
    for (int y = 0; y < camera_height; ++y)
      blur_line(light.data() + static_cast<std::size_t>(y) * camera_width, camera_width, 1, padded);
    for (int x = 0; x < camera_width; ++x)
      blur_line(light.data() + x, camera_height, static_cast<std::size_t>(camera_width), padded);
  }
};

// The decode of mode 2's pictures by each pair's sign alone, a coarse pair
// (2 b > bits) needing `light_threshold` levels of contrast (the decode's
// default 10 %): the rule of the GPU decode before it judged pairs against
// the noise.
inline camera_positions sign_only_decode(const std::vector<picture<3>>& pictures,
                                         const structured_light::binary_code& code,
                                         double light_threshold = 25.5) {
  const int width = pictures.front().width();
  const int height = pictures.front().height();
  const int bits = code.max_iteration_;
  const int per_axis = code.get_frame_count_per_axis();
  camera_positions decoded;
  decoded.column.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
  decoded.row.assign(decoded.column.size(), -1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int position[2] = {0, 0};
      bool kept = true;
      for (int axis = 0; axis < 2; ++axis) {
        int gray = 0;
        for (int b = 0; b < bits; ++b) {
          const int frame = axis * per_axis + 2 * b;
          const double difference = pictures[static_cast<std::size_t>(frame)].get_intensity(x, y) -
                                    pictures[static_cast<std::size_t>(frame) + 1].get_intensity(x, y);
          if (2 * b > bits && std::abs(difference) < light_threshold) kept = false;
          if (difference > 0) gray |= 1 << b;
        }
        for (int shift = 1; shift < 32; shift <<= 1) gray ^= gray >> shift;
        position[axis] = gray;
      }
      if (!kept) continue;
      decoded.column[static_cast<std::size_t>(y) * width + x] = position[0];
      decoded.row[static_cast<std::size_t>(y) * width + x] = position[1];
    }
  return decoded;
}

// How a decode of `code` from a camera's pictures places the pixels whose
// footprint and blur lie on the projector and in the picture whole (`reach`
// camera pixels in from the picture's edges, `column_reach` projector columns
// and `row_reach` projector rows in from the projector's): those that see the
// code, those kept, and those beyond 2 projector pixels of where the camera
// looks. A position is a projector pixel, or more where the code is
// stretched over a projector of more pixels than positions (as the camera
// draws it).
struct gray_code_placement {
  int seen = 0, kept = 0, off = 0;
  double worst = 0;
};
inline gray_code_placement place_gray_code(const gray_code_camera& camera, const decoded_image& image,
                                           const structured_light::binary_code& code, int reach = 3,
                                           int column_reach = 3, int row_reach = 3) {
  const double across = std::max(code.resolution_, camera.projector_width);
  const double down = std::max(code.resolution_, camera.projector_height);
  gray_code_placement p;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      double u = 0, v = 0;
      camera.projector_point(x + 0.5, y + 0.5, u, v);
      if (x < reach || y < reach || x >= image.width - reach || y >= image.height - reach || u < column_reach ||
          v < row_reach || u > camera.projector_width - column_reach || v > camera.projector_height - row_reach)
        continue;
      ++p.seen;
      if (image.get_invalid(x, y) != 0) continue;
      ++p.kept;
      const double error = std::max(std::abs(image.get_x(x, y) * across - u), std::abs(image.get_y(x, y) * down - v));
      p.worst = std::max(p.worst, error);
      p.off += error > 2 ? 1 : 0;
    }
  return p;
}

}  // namespace oxel::calibration::structured_light_test
