/*
 * Turns the numbers of a finished calibration into what the report displays: colours, texts, a
 * list of findings, row orders and coloured 3D line vertices. Everything here is a free function
 * that works from its arguments and keeps no state between calls, so the functions can be called
 * in no particular order. Errors arrive unscaled; find_report_findings and error_tooltip multiply
 * them by the scale they are given, while the colour functions and describe_projector_solve expect
 * values already scaled. The line builders share device_corners for their geometry and vertex for
 * their output, and each consecutive pair of vertices they return is one line.
 */
#include "oxel/calibration_tools/calibration_report_content.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "oxel/calibration_tools/slac_solve_acceptance.h"
#include "oxel/string_utils.h"

namespace oxel::calibration {

namespace {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;

constexpr double centimetres_per_metre = 100.0;
// Device centres this far from the origin are left out of the framing.
constexpr double framing_outlier_distance = 1000.0;
constexpr double cross_half_length = 0.1;

// Shared by the two reprojection findings, which differ only in title and severity.
const char* const reprojection_detail =
    "Outlier trackers may sometimes creep in the calibration process\ndue to reflections on the floor or bad "
    "decoding. These outliers\nare usually detected and rejected but may still pass all outlier\ntests in some "
    "cases.";
const char* const recommendation =
    "While 3 points are theoretically enough to correctly align\nthe calibration with your scene, we recommend to "
    "use 4 or more\nnon coplanar reference points for additional precision.";

// Geometry stays in doubles up to this point and is narrowed to floats only when a vertex is
// written.
gl::vertex_c4f_v3f vertex(const report_color& c, const vector3& p) {
  gl::vertex_c4f_v3f v;
  v.r = static_cast<float>(c[0]);
  v.g = static_cast<float>(c[1]);
  v.b = static_cast<float>(c[2]);
  v.a = static_cast<float>(c[3]);
  v.x = static_cast<float>(p[0]);
  v.y = static_cast<float>(p[1]);
  v.z = static_cast<float>(p[2]);
  return v;
}

// The centre and the image corners (0, 0), (1, 0), (1, 1), (0, 1) at depth 1.
std::array<vector3, 5> device_corners(const projection_model& device) {
  return {device.unproject(vector2(0.0, 0.0), 0.0), device.unproject(vector2(0.0, 0.0), 1.0),
          device.unproject(vector2(1.0, 0.0), 1.0), device.unproject(vector2(1.0, 1.0), 1.0),
          device.unproject(vector2(0.0, 1.0), 1.0)};
}

// Walks the keys in order and gives each id the next row, so the result is indexed by id, not by
// row. With keys a for id 5 and b for id 3, ascending gives 5 row 0 and 3 row 1; descending swaps
// them. Equal keys sit in insertion order in the multimap, so the reverse walk also reverses ties.
template <class Key>
std::map<std::uint64_t, int> number_rows(const std::multimap<Key, std::uint64_t>& keyed, bool ascending) {
  std::map<std::uint64_t, int> rows;
  int row = 0;
  if (ascending)
    for (auto it = keyed.begin(); it != keyed.end(); ++it) rows[it->second] = row++;
  else
    for (auto it = keyed.rbegin(); it != keyed.rend(); ++it) rows[it->second] = row++;
  return rows;
}

}  // namespace

// The limits must rise from low to high: with middle equal to high, a value on both would divide
// zero by zero. The not-a-number test has to come first, because such a value fails every
// comparison and would reach the last line. With limits 0, 1 and 2, 0.5 gives (0.5, 1, 0), 1 gives
// pure yellow and 1.5 gives (1, 0.5, 0).
report_color error_color(double value, double low, double middle, double high) {
  if (std::isnan(value) || value < low) return {0.0, 1.0, 0.0, 1.0};
  if (value > high) return {1.0, 0.0, 0.0, 1.0};
  if (value < middle) return {(value - low) / (middle - low), 1.0, 0.0, 1.0};
  return {1.0, 1.0 - (value - middle) / (high - middle), 0.0, 1.0};
}

// All pixels are equal, so the byte index modulo 4 is enough to pick the channel. Clamping first
// keeps the conversion to a byte in range, and the fraction is cut off: 0.5 becomes 127.
std::array<std::uint8_t, swatch_size * swatch_size * 4> swatch_pixels(const report_color& color) {
  std::array<std::uint8_t, swatch_size * swatch_size * 4> pixels{};
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(static_cast<int>(std::clamp(color[i % 4], 0.0, 1.0) * 255.0));
  return pixels;
}

std::string get_view_label(const std::map<std::uint64_t, std::string>& names, std::uint64_t id) {
  const auto name = names.find(id);
  return name != names.end() ? name->second : "View #" + std::to_string(id);
}

// Multiplies the mean squared deviation by count / (count - 1), which is why fewer than two errors
// must return early. The mean is taken over samples, which is also tested because it is a divisor.
// For count 5, samples 4 and squared deviations 8, the variance is 5 * 2 / 4 = 2.5 and the result
// about 1.58.
double standard_deviation(const error_statistics& s) {
  if (s.count < 2 || s.samples <= 0.0) return 0.0;
  return std::sqrt(s.count * (s.squared_deviations / s.samples) / (s.count - 1));
}

// One factor serves all three lines because a standard deviation scales linearly, just as the
// minimum and maximum do.
std::string error_tooltip(const error_statistics& s, double scale) {
  using string_utils::to_string;
  return "Min: " + to_string(scale * s.minimum) + "\nMax: " + to_string(scale * s.maximum) +
         "\nStd deviation: " + to_string(scale * standard_deviation(s));
}

// A failed or refused outcome returns early, so its error, counts and uncertainty are never shown.
// Each line of advice goes into the title after a line break, which keeps it visible in the row
// instead of in the tooltip.
report_finding describe_projector_solve(const projector_solve_outcome& outcome) {
  if (!outcome.solved) {
    std::string title = outcome.device + ": " + outcome.reason;
    for (const std::string& line : outcome.advice) title += "\n" + line;
    return {title, outcome.detail.empty() ? outcome.reason : outcome.detail, 2};
  }
  const auto points = [](int n) { return std::to_string(n) + (n == 1 ? " point" : " points"); };
  report_finding found;
  const std::string pose =
      outcome.uncertainty_known
          ? ", pose " + uncertainty_text(outcome.position_uncertainty, outcome.turn_uncertainty)
          : "";
  // An error of 0.42 with 1 pair used and 3 left out reads "0.42 px, 1 point used, 3 left out",
  // followed by the pose only when its uncertainty is known.
  found.title = outcome.device + ": " + string_utils::to_fixed_string(outcome.error, 2) + " px, " +
                points(outcome.used) + " used, " + std::to_string(outcome.left_out) + " left out" + pose;
  found.detail = "Mean reprojection error in pixels of a 1024-pixel image";
  if (outcome.uncertainty_known)
    found.detail += ", and the pose's uncertainty (" + std::to_string(static_cast<int>(uncertainty_deviations)) +
                    " deviations along its least certain direction, from the pairs' spread and residuals; at most " +
                    uncertainty_text(outcome.position_bound, most_turn_uncertainty) + ")";
  found.detail += "; the solve's random draws from seed " + std::to_string(outcome.seed) + ".";
  // Judged on the full error, not on the two decimals shown. Both limits are exclusive: exactly 1
  // is still fine and exactly 2 is still a warning.
  found.severity = outcome.error > 2.0 ? 2 : outcome.error > 1.0 ? 1 : 0;
  return found;
}

// The result is never empty: the good verdict is added only when no check has added anything. The
// reference checks run whatever the views gave, so one report can hold a view finding, a distance
// finding and a count finding together.
std::vector<report_finding> find_report_findings(const index_set& uncalibrated_views,
                                                 const std::map<std::uint64_t, error_statistics>& statistics,
                                                 const std::map<std::uint64_t, double>& reference_errors,
                                                 double scale) {
  std::vector<report_finding> found;
  if (!uncalibrated_views.empty()) {
    found.push_back({"One or more views did not calibrate.",
                     "Every camera must see at least 9 trackers in common with\nat least another camera to be "
                     "included in the calibration process.\n\nNote: Trackers may be considered as outliers during "
                     "calibration\nand decrease the expected tracker count. This happens when\ncamera parameters "
                     "are not correctly set or if there is reflections\nof infrared light on specular surfaces.",
                     2});
  } else {
    // Reached only when every view calibrated. The worst view decides, not the average over views,
    // so a single bad view is enough to raise the finding.
    double largest = 0.0;
    for (const auto& [id, s] : statistics) largest = std::max(largest, s.mean);
    const double m = scale * largest;
    if (m > 2.0)
      found.push_back({"One or more views have high reprojection errors.", reprojection_detail, 2});
    else if (m > 1.0)
      found.push_back({"One or more views have poor reprojection errors.", reprojection_detail, 1});
  }
  double farthest = 0.0;
  for (const auto& [id, d] : reference_errors) farthest = std::max(farthest, d);
  // The distance is in metres and the limit in centimetres: 0.06 becomes 6 and is reported, while
  // exactly 5 is not. With no reference errors the largest stays 0 and only the count check below
  // speaks.
  if (centimetres_per_metre * farthest > 5.0)
    found.push_back({"One or more reference points are far from their reconstructed points.",
                     "One of the following might be true:\n - A reference point is not correctly scanned - A "
                     "reference point is not placed exactly where it has been initially scanned - A view is badly "
                     "calibrated and bias the reconstructed point - Dorvik is playing with you by dilating space "
                     "and time",
                     2});
  const std::size_t reconstructed = reference_errors.size();
  if (reconstructed < 3)
    found.push_back({"Not enough reference points were reconstructed. Alignment might be wrong.",
                     std::string("At least 3 reference points must be reconstructed to correctly\nalign the "
                                 "calibration with your scene.\n\nNote: ") +
                         recommendation,
                     2});
  else if (reconstructed == 3)
    found.push_back({"Less than 4 reference points were reconstructed. Alignment might not as precise as it could.",
                     recommendation, 1});
  if (found.empty()) found.push_back({"Everything looks fine!", "You are the best!", 0});
  return found;
}

std::map<std::uint64_t, int> order_view_rows(const std::map<std::uint64_t, std::string>& names,
                                             const std::map<std::uint64_t, error_statistics>& statistics,
                                             const index_set& uncalibrated_views, int column, bool ascending) {
  // The set merges the three sources so that a view found in several of them gets one row. It also
  // yields ids in rising order, which fixes the order of equal keys in the multimaps below.
  std::set<std::uint64_t> views(uncalibrated_views.begin(), uncalibrated_views.end());
  for (const auto& [id, name] : names) views.insert(id);
  for (const auto& [id, s] : statistics) views.insert(id);
  if (column == report_column::name) {
    std::multimap<std::string, std::uint64_t> keyed;
    // Labels compare as text, so among unnamed views "View #10" comes before "View #9".
    for (std::uint64_t id : views) keyed.emplace(get_view_label(names, id), id);
    return number_rows(keyed, ascending);
  }
  // Column values other than the name, swatch and error sort by count. A view without statistics
  // takes the largest double as its error, or 0 as its count, so a descending sort by error lists
  // such views first.
  std::multimap<double, std::uint64_t> keyed;
  for (std::uint64_t id : views) {
    const auto s = statistics.find(id);
    if (column == report_column::swatch || column == report_column::error)
      keyed.emplace(s != statistics.end() ? s->second.mean : std::numeric_limits<double>::max(), id);
    else
      keyed.emplace(s != statistics.end() ? static_cast<double>(s->second.count) : 0.0, id);
  }
  return number_rows(keyed, ascending);
}

std::vector<gl::vertex_c4f_v3f> frustum_vertices(const projection_model& device, const report_color& color) {
  const std::array<vector3, 5> k = device_corners(device);
  std::vector<gl::vertex_c4f_v3f> lines;
  lines.reserve(16);
  for (int i = 1; i <= 4; ++i) {
    lines.push_back(vertex(color, k[0]));
    lines.push_back(vertex(color, k[static_cast<std::size_t>(i)]));
  }
  for (int i = 1; i <= 4; ++i) {
    lines.push_back(vertex(color, k[static_cast<std::size_t>(i)]));
    // i % 4 + 1 is the next corner on the outline: 1 to 2, 2 to 3, 3 to 4, and 4 back to 1, which
    // closes it.
    lines.push_back(vertex(color, k[static_cast<std::size_t>(i % 4 + 1)]));
  }
  return lines;
}

std::vector<gl::vertex_c4f_v3f> reference_cross(const vector3& p, const report_color& color) {
  std::vector<gl::vertex_c4f_v3f> lines;
  lines.reserve(6);
  for (int axis = 0; axis < 3; ++axis) {
    vector3 step(0.0, 0.0, 0.0);
    step[axis] = cross_half_length;
    lines.push_back(vertex(color, p - step));
    lines.push_back(vertex(color, p + step));
  }
  return lines;
}

std::vector<gl::vertex_c4f_v3f> device_box_vertices(const projection_model& device) {
  vector3 low(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max());
  // Negating the largest double gives the lowest one, so the first point replaces both limits.
  vector3 high = -low;
  for (const vector3& p : device_corners(device))
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], p[i]);
      high[i] = std::max(high[i], p[i]);
    }
  // Bits 0, 1 and 2 choose the high side in x, y and z; corner(5) is high x, low y, high z.
  const auto corner = [&](int bits) {
    return vector3((bits & 1) != 0 ? high[0] : low[0], (bits & 2) != 0 ? high[1] : low[1],
                   (bits & 4) != 0 ? high[2] : low[2]);
  };
  const report_color white{1.0, 1.0, 1.0, 1.0};
  std::vector<gl::vertex_c4f_v3f> lines;
  lines.reserve(24);
  // An edge joins two corners that differ in one coordinate.
  for (int a = 0; a < 8; ++a)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((a & bit) == 0) {
        // Starting only from the corner whose bit is clear takes each edge once: 8 corners times 3
        // bits, halved, is 12 edges, or the 24 vertices reserved.
        lines.push_back(vertex(white, corner(a)));
        lines.push_back(vertex(white, corner(a | bit)));
      }
  return lines;
}

// When it returns false, framing is left untouched, so the caller must check the result before
// using it.
bool frame_result(const std::map<std::uint64_t, projection_model>& devices,
                  const std::map<std::uint64_t, vector3>& points, report_framing& framing) {
  if (devices.empty() || points.empty()) return false;
  vector3 low(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max());
  vector3 high(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
               std::numeric_limits<double>::lowest());
  const auto grow = [&](const vector3& p) {
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], p[i]);
      high[i] = std::max(high[i], p[i]);
    }
  };
  // Points are not filtered by distance. As there is at least one, the box has real limits even
  // when every device centre is left out below.
  for (const auto& [id, p] : points) grow(p);
  for (const auto& [id, device] : devices) {
    const vector3 centre = device.unproject(vector2(0.0, 0.0), 0.0);
    if (math::length(centre) < framing_outlier_distance) grow(centre);
  }
  framing.centre = 0.5 * (low + high);
  // The eye lies on the box's diagonal, beyond its high corner. For a box from 0 to 2 on each axis
  // the centre is 1, the half size 1 and the eye at 2.75.
  framing.eye = framing.centre + 1.75 * (0.5 * (high - low));
  return true;
}

}  // namespace oxel::calibration
