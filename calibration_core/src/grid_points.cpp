#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/calibration/structured_light_refinement.h"

namespace oxel::calibration {

namespace {

using cell_key = std::pair<float, float>;

// What the extraction gathers for one code cell: camera pixel positions
// (pixel centres at i + 0.5) weighted by the reference light.
struct spot_record {
  double sum_x = 0;
  double sum_y = 0;
  double weight = 0;
  bool border = false;
  double first_x = 0;
  double first_y = 0;
  double first_weight = 0;
  double second_x = 0;
  double second_y = 0;
  double second_weight = 0;
};

// The reference light of every pixel, 0 to 1 from black to white.
class reference_light {
 public:
  reference_light(const picture<3>& reference, const picture<3>& black, const picture<3>& white)
      : width_(reference.width()),
        values_(static_cast<std::size_t>(reference.width()) * static_cast<std::size_t>(reference.height())) {
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < width_; ++x) values_[index(x, y)] = normalised_intensity(x, y, reference, black, white);
  }
  float at(int x, int y) const { return values_[index(x, y)]; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_;
  std::vector<float> values_;
};

// Calls visit(x, y, light) for the pixels of the 20 x 20 window around the
// centre, inside the picture, that decoded to `key`.
template <typename visit_pixel>
void for_cell_pixels_near(const decoded_image& decoded, const reference_light& light, const cell_key& key,
                          double centre_x, double centre_y, const visit_pixel& visit) {
  for (int dy = -10; dy <= 9; ++dy)
    for (int dx = -10; dx <= 9; ++dx) {
      const int x = static_cast<int>(dx + centre_x + 0.5);
      const int y = static_cast<int>(dy + centre_y + 0.5);
      if (x < 0 || y < 0 || x >= decoded.width || y >= decoded.height) continue;
      if (decoded.get_x(x, y) != key.first || decoded.get_y(x, y) != key.second) continue;
      visit(x, y, light.at(x, y));
    }
}

// The centre of a spot is the mean of its core, the pixels above half its
// brightest, each weighed by its light above a floor: the floor is this
// share of the cut. It rises with the core's size, from 0 for a core of 16
// pixels or fewer to the whole cut for 32 or more. Weighed from the cut, a
// large spot's pixels enter the mean with no weight, so its centre moves
// smoothly as the spot moves across the pixels, where whole light jumps as
// each pixel crosses the cut; and its top counts most, the part that a
// curved response, a lamp's slope and the neighbouring spots' light change
// least (a gamma of 2.2 puts the cut where the spot has a fifth of its
// light, not half). A small spot's few pixels keep their whole light:
// weighed from the cut, its brightest one or two would take nearly all the
// weight and pull the centre to their own.
float core_weight_floor(int core) {
  constexpr int small = 16;
  constexpr int large = 32;
  return static_cast<float>(std::clamp(core - small, 0, large - small)) / static_cast<float>(large - small);
}

std::size_t pixel_index(const decoded_image& decoded, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded.width) + static_cast<std::size_t>(x);
}

// For each pixel the decode read, how many of the pixels within 2 of it
// (of 24) it read into the same cell; 0 for the pixels it could not read.
std::vector<int> same_cell_neighbours(const decoded_image& decoded) {
  std::vector<int> counts(static_cast<std::size_t>(decoded.width) * static_cast<std::size_t>(decoded.height), 0);
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      if (decoded.get_invalid(x, y) != 0) continue;
      int& count = counts[pixel_index(decoded, x, y)];
      for (int ny = std::max(0, y - 2); ny <= std::min(decoded.height - 1, y + 2); ++ny)
        for (int nx = std::max(0, x - 2); nx <= std::min(decoded.width - 1, x + 2); ++nx)
          if ((nx != x || ny != y) && decoded.get_invalid(nx, ny) == 0 &&
              decoded.get_x(nx, ny) == decoded.get_x(x, y) && decoded.get_y(nx, ny) == decoded.get_y(x, y))
            ++count;
    }
  return counts;
}

// Whether the spots nearer to `record` than its k-th nearest other spot
// agree with its code position (within t in x and y) often enough.
bool agrees_with_neighbours(const std::map<cell_key, spot_record>& records, const cell_key& key,
                            const spot_record& record, const grid_point_parameters& parameters, int resolution) {
  const std::uint64_t k = parameters.neighbour_count;
  const double tolerance =
      static_cast<double>(static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(k)))) / 2) / resolution;
  std::vector<double> distances;
  for (const auto& [other_key, other] : records)
    if (other_key != key && other.first_weight > 0 && other.second_weight > 0)
      distances.push_back(std::hypot(other.second_x - record.second_x, other.second_y - record.second_y));
  if (distances.size() < k + 1) return false;
  std::sort(distances.begin(), distances.end());
  const double limit = distances[k];
  int near = 0;
  int agree = 0;
  for (const auto& [other_key, other] : records) {
    if (other_key == key || other.first_weight <= 0 || other.second_weight <= 0) continue;
    if (std::hypot(other.second_x - record.second_x, other.second_y - record.second_y) >= limit) continue;
    ++near;
    if (std::abs(static_cast<double>(other_key.first) - key.first) <= tolerance &&
        std::abs(static_cast<double>(other_key.second) - key.second) <= tolerance)
      ++agree;
  }
  return near > 0 && static_cast<double>(agree) / near >= parameters.min_agreement;
}

// The deviation of the difference of two pictures of the same light, in
// levels: the square root of 2 times the noise of one (code_pictures_noise).
double difference_noise(const std::vector<picture<3>>& pictures, const structured_light::binary_code& code) {
  return std::sqrt(2.0) * detail::code_pictures_noise(pictures, code);
}

// The deviation of what the projector seems to add to a pixel it does not
// light (the reference picture less the black one), for pixels whose black
// lies at `black` and a difference of two pictures whose noise is
// `difference_noise`: that noise where the black lies well above the
// sensor's zero, less near it, where the sensor clips both pictures' noise
// below zero (a normal clipped at zero, taken at the black's level). Half a
// level at least, the pictures' own steps.
double unlit_difference_deviation(double black, double difference_noise) {
  const double sigma = difference_noise / std::sqrt(2.0);
  if (sigma <= 0.0) return 0.5;
  const double a = black / sigma;
  const double density = std::exp(-0.5 * a * a) / std::sqrt(2.0 * 3.141592653589793);
  const double below = 0.5 * std::erfc(-a / std::sqrt(2.0));
  const double mean = black * below + sigma * density;
  const double square = (black * black + sigma * sigma) * below + black * sigma * density;
  return std::max(0.5, std::sqrt(2.0 * std::max(square - mean * mean, 0.0)));
}

// Whether the spot of `key`, whose core is the pixels above half its
// brightest around the first centroid, is clearly the projector's spot: seen
// whole, and its core brighter than the rest of its cell by well over the
// pictures' noise, in what the projector adds to the black picture. A spot
// is not seen whole when a pixel next to its core is one the decode could
// not read and holds, without the projector, clearly more light than the
// core does: light of the scene that leaves the projector no contrast (a
// lamp) and may hide part of the spot. Past the projection's edge the pixels the decode cannot
// read are as dark as the core without the projector, and hide nothing.
// Nor is it whole when a pixel next to its core, read into its cell, shows
// no clear light of the projector: the spot fades towards its rim, it does
// not stop, so a spot cut short (a shadow, a missing spot whose neighbour's
// tail reaches the cell) has lost its centre. A reference of white (`spots`
// false: a code of no spot frame) lights its cells evenly, and only needs to
// be seen whole.
bool clearly_a_spot(const decoded_image& decoded, const reference_light& light, const cell_key& key,
                    const spot_record& r, const picture<3>& reference, const picture<3>& black, double noise,
                    bool spots) {
  float brightest = 0;
  std::vector<float> blacks;
  for_cell_pixels_near(decoded, light, key, r.first_x, r.first_y, [&](int x, int y, float w) {
    brightest = std::max(brightest, w);
    blacks.push_back(black.get_intensity(x, y));
  });
  if (blacks.empty()) return false;
  // The cell's black: the middle of what its pixels read without the
  // projector's light.
  std::nth_element(blacks.begin(), blacks.begin() + static_cast<std::ptrdiff_t>(blacks.size() / 2), blacks.end());
  const double unlit = unlit_difference_deviation(blacks[blacks.size() / 2], noise);
  // Six deviations of the noise of the difference, and three levels at
  // least (the pictures' own steps): clearly more light than the noise
  // gives any of a few pixels.
  const double clearly = std::max(6.0 * noise, 3.0);
  std::vector<float> around;
  double core_sum = 0.0;
  int core_count = 0;
  float core_dimmest = 255.0f;
  // The brightest black of the core, against the brightest of the unread
  // pixels beside it: the noise's upper reach lies on both sides alike,
  // however far a response that is not linear lifts it near black (tens
  // of levels), where a lamp lifts the unread side's well beyond it.
  float core_dark = 0.0f;
  float unread_dark = 0.0f;
  bool fades = true;
  for_cell_pixels_near(decoded, light, key, r.first_x, r.first_y, [&](int x, int y, float w) {
    const float dark = black.get_intensity(x, y);
    const float added = reference.get_intensity(x, y) - dark;
    if (w <= 0.5f * brightest) {
      around.push_back(added);
      return;
    }
    core_sum += added;
    ++core_count;
    core_dimmest = std::min(core_dimmest, added);
    core_dark = std::max(core_dark, dark);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= decoded.width || ny >= decoded.height) continue;
        if (decoded.get_invalid(nx, ny) != 0) {
          unread_dark = std::max(unread_dark, black.get_intensity(nx, ny));
        } else if (decoded.get_x(nx, ny) == key.first && decoded.get_y(nx, ny) == key.second &&
                   light.at(nx, ny) <= 0.5f * brightest &&
                   // Two deviations: no light of the projector to speak of.
                   reference.get_intensity(nx, ny) - black.get_intensity(nx, ny) < 2.0 * unlit) {
          fades = false;
        }
      }
  });
  const bool whole = fades && unread_dark < core_dark + clearly;
  if (!whole || !spots) return whole;
  if (core_count == 0) return false;
  // A spot: its core's mean above the middle of the rest of its cell (a
  // spot that fills its cell: above its own dimmest pixel) by three
  // deviations of the difference's noise (three levels at least). The noise
  // alone puts the brightest pixels of a cell, which a core of noise would
  // hold, a deviation or so above the rest, never three on average.
  float rest = core_dimmest;
  if (!around.empty()) {
    std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
    rest = around[around.size() / 2];
  }
  return core_sum / core_count - rest >= std::max(3.0 * noise, 3.0);
}

}  // namespace

float normalised_intensity(int x, int y, const picture<3>& shown, const picture<3>& black, const picture<3>& white) {
  const auto level = [&](const picture<3>& p) { return static_cast<int>(p.get_intensity(x, y)); };
  const int dark = level(black);
  const int light = level(shown) - dark;
  const int range = level(white) - dark;
  // No range: any light above black is beyond the range's top.
  if (range == 0) return light > 0 ? 1.0f : 0.0f;
  const float value = static_cast<float>(light) / static_cast<float>(range);
  if (value <= 0) return 0.0f;
  return value > 1 ? 1.0f : value;
}

std::vector<grid_correspondence> extract_grid_points(const grid_point_parameters& parameters,
                                                     const std::vector<picture<3>>& pictures,
                                                     const structured_light::binary_code& code) {
  if (pictures.empty()) return {};
  const int white = code.get_total_frame_count();
  const int reference =
      code.pattern_mode_ == structured_light::binary_code::gaussian_grid ? 2 * code.max_iteration_ : white;
  const std::size_t needed =
      std::max(detail::pictures_read_by_decode(code), static_cast<std::size_t>(std::max(0, reference + 1)));
  if (!detail::check_pictures(pictures, needed, "grid points")) return {};
  const decoded_image decoded = decode_structured_light({parameters.light_separation}, pictures, code);
  if (decoded.empty()) return {};
  const reference_light light(pictures[static_cast<std::size_t>(reference)],
                              pictures[static_cast<std::size_t>(white) + 1], pictures[static_cast<std::size_t>(white)]);

  // A cell's body: its pixels among at least half the densest of its
  // pixels' counts of neighbours read into it. Where the projector does not
  // light the view the pictures hold only the sensor's noise, which a
  // response that is not linear lifts far above the light threshold near
  // black: those pixels read cells at random, alone, and are no part of any
  // cell's body, however much light the noise gives them; nor does one at
  // the picture's edge put a cell there.
  const std::vector<int> neighbours = same_cell_neighbours(decoded);
  std::map<cell_key, int> densest;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      if (decoded.get_invalid(x, y) != 0) continue;
      int& most = densest[{decoded.get_x(x, y), decoded.get_y(x, y)}];
      most = std::max(most, neighbours[pixel_index(decoded, x, y)]);
    }
  std::map<cell_key, spot_record> records;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      if (decoded.get_invalid(x, y) != 0) continue;
      const cell_key key{decoded.get_x(x, y), decoded.get_y(x, y)};
      spot_record& r = records[key];
      if (2 * neighbours[pixel_index(decoded, x, y)] < densest[key]) continue;
      if (x == 0 || y == 0 || x == decoded.width - 1 || y == decoded.height - 1) r.border = true;
      const double w = light.at(x, y);
      r.sum_x += w * (x + 0.5);
      r.sum_y += w * (y + 0.5);
      r.weight += w;
    }
  std::erase_if(records, [](const auto& entry) { return entry.second.border; });

  for (auto& [key, r] : records) {
    const double start_x = r.weight > 0 ? r.sum_x / r.weight : 0;
    const double start_y = r.weight > 0 ? r.sum_y / r.weight : 0;
    double sum_x = 0;
    double sum_y = 0;
    double weight = 0;
    for_cell_pixels_near(decoded, light, key, start_x, start_y, [&](int x, int y, float w) {
      sum_x += w * (x + 0.5);
      sum_y += w * (y + 0.5);
      weight += w;
    });
    r.first_weight = weight;
    r.first_x = weight > 0 ? sum_x / weight : 0;
    r.first_y = weight > 0 ? sum_y / weight : 0;

    // Around the first centroid, the pixels above half the cell's brightest.
    float brightest = 0;
    for_cell_pixels_near(decoded, light, key, r.first_x, r.first_y,
                         [&](int, int, float w) { brightest = std::max(brightest, w); });
    const float cut = 0.5f * brightest;
    int core = 0;
    for_cell_pixels_near(decoded, light, key, r.first_x, r.first_y, [&](int, int, float w) { core += w > cut; });
    const float floor = cut * core_weight_floor(core);
    sum_x = sum_y = weight = 0;
    for_cell_pixels_near(decoded, light, key, r.first_x, r.first_y, [&](int x, int y, float w) {
      if (w <= cut) return;
      sum_x += (w - floor) * (x + 0.5);
      sum_y += (w - floor) * (y + 0.5);
      weight += w - floor;
    });
    r.second_weight = weight;
    if (weight > 0) {
      r.second_x = sum_x / weight;
      r.second_y = sum_y / weight;
    }
  }

  const picture<3>& reference_picture = pictures[static_cast<std::size_t>(reference)];
  const picture<3>& black_picture = pictures[static_cast<std::size_t>(white) + 1];
  const double noise = difference_noise(pictures, code);
  std::vector<grid_correspondence> points;
  for (const auto& [key, r] : records) {
    if (r.first_weight <= 0 || r.second_weight <= 0) continue;
    if (!clearly_a_spot(decoded, light, key, r, reference_picture, black_picture, noise,
                        code.pattern_mode_ == structured_light::binary_code::gaussian_grid))
      continue;
    if (parameters.neighbour_count > 0 && !agrees_with_neighbours(records, key, r, parameters, code.resolution_))
      continue;
    points.push_back({r.second_x / decoded.width, r.second_y / decoded.height, key.first, key.second});
  }
  return points;
}

}  // namespace oxel::calibration
