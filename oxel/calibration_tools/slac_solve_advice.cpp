#include "oxel/calibration_tools/slac_solve_advice.h"

#include <algorithm>
#include <cmath>

#include "oxel/string_utils.h"

namespace oxel::calibration {

namespace {

constexpr std::int32_t gaussian_grid_mode = 0;
constexpr std::int32_t sliding_pattern_mode = 1;
constexpr std::int32_t inverted_gray_mode = 2;
// The settings' sliders run between these.
constexpr std::int32_t lowest_code_resolution = 32;
constexpr std::int32_t lowest_total_resolution = 256;
constexpr std::int32_t highest_resolution = 2048;
// A stripe is resolved when it covers two camera pixels or more. The
// inverted Gray code tells single projector pixels apart and keeps a pixel
// while the bits it cannot tell leave it within four positions: a sharp
// camera pixel of up to three projector pixels. The sliding lines are
// found while a camera pixel spans up to some four Total Resolution pixels
// (the simulated camera's runs keep nearly every pixel at three, a blurred
// and dim camera few at six).
constexpr double camera_pixels_per_stripe = 2.0;
constexpr double inverted_gray_footprint = 3.0;
constexpr double slide_pixels_per_camera_pixel = 4.0;
// Fewer surviving samples than the solve's least count of pairs.
constexpr int fewest_solve_pairs = 4;

// The largest power of two from `lowest` up to `highest` that is at most
// `value`; 0 where even `lowest` is more: no setting of the slider fits.
std::int32_t power_of_two_at_most(double value, std::int32_t lowest, std::int32_t highest) {
  if (!(value >= lowest)) return 0;
  std::int32_t n = lowest;
  while (n * 2.0 <= value && n < highest) n *= 2;
  return n;
}

std::string pixels_text(double x, double y) {
  return string_utils::to_fixed_string(x, 1) + " x " + string_utils::to_fixed_string(y, 1);
}

std::string joined_choices(const std::vector<std::string>& choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choices[i];
  }
  return text;
}

// The finest settings a camera pixel of `seen` projector pixels (along each
// axis of a picture of `size`) resolves: 0 where none does.
struct fitting_settings {
  std::int32_t code = 0;   // Code Resolution: stripes of two camera pixels or more
  std::int32_t total = 0;  // Total Resolution: lines found by the sliding pattern
  // How many times as finely the camera must see for the least settings.
  double code_short = 1.0;
  double total_short = 1.0;
};

fitting_settings settings_for(const double seen[2], const double size[2]) {
  fitting_settings f;
  const double most_code = std::min(size[0] / (camera_pixels_per_stripe * std::max(seen[0], 1e-9)),
                                    size[1] / (camera_pixels_per_stripe * std::max(seen[1], 1e-9)));
  const double most_total = std::min(slide_pixels_per_camera_pixel * size[0] / std::max(seen[0], 1e-9),
                                     slide_pixels_per_camera_pixel * size[1] / std::max(seen[1], 1e-9));
  f.code = power_of_two_at_most(most_code, lowest_code_resolution, highest_resolution);
  f.total = power_of_two_at_most(most_total, lowest_total_resolution, highest_resolution);
  f.code_short = lowest_code_resolution / most_code;
  f.total_short = lowest_total_resolution / most_total;
  return f;
}

// A factor rounded up to a tenth, so that a camera changed by it suffices.
std::string factor_text(double factor) { return string_utils::to_fixed_string(std::ceil(factor * 10.0) / 10.0, 1); }

std::string closer_camera(double finer) {
  std::string text = "a camera closer to the surface or with a longer lens";
  if (finer > 1.0) text += " (one that sees it " + factor_text(finer) + " times as finely)";
  return text;
}


// The choices for a camera too coarse for the run's code, and a sentence
// first where no setting suits it. (At the sliders' least, 32 and 256, the
// sliding pattern's stripes and lines ask the same of a camera pixel, as the
// Gaussian Grid's stripes do: where they fail, only the camera helps.)
void coarse_camera_advice(const few_pairs_figures& f, const double seen[2], const double size[2],
                          bool coarse_stripes, bool coarse_slides, std::vector<std::string>& lines) {
  const fitting_settings fit = settings_for(seen, size);
  std::vector<std::string> choices;
  double finer = 1.0;
  const bool gray = f.pattern_mode == inverted_gray_mode;
  // The grid has stripes and spots, no sliding lines.
  if (f.pattern_mode == gaussian_grid_mode && fit.code == 0) {
    finer = fit.code_short;
    lines.push_back("No Code Resolution of the Gaussian Grid suits this camera: even " +
                    std::to_string(lowest_code_resolution) + ", the least, needs it to see " + factor_text(finer) +
                    " times as finely.");
  } else if (f.pattern_mode != gaussian_grid_mode && (fit.code == 0 || fit.total == 0)) {
    finer = std::max(fit.code_short, fit.total_short);
    lines.push_back("No Code Resolution or Total Resolution of the Sliding Pattern suits this camera: even " +
                    std::to_string(lowest_code_resolution) + " and " + std::to_string(lowest_total_resolution) +
                    ", the least, need it to see " + factor_text(finer) + " times as finely.");
  } else if (gray) {
    choices.push_back("the Sliding Pattern at Code Resolution " + std::to_string(fit.code) + " and Total Resolution " +
                      std::to_string(fit.total) + ", whose finest stripes are wider,");
  } else {
    if (coarse_stripes && fit.code < f.code_resolution)
      choices.push_back("a coarser code (Code Resolution " + std::to_string(fit.code) + ")");
    if (coarse_slides && fit.total < f.total_resolution)
      choices.push_back("a lower Total Resolution (" + std::to_string(fit.total) + ")");
  }
  choices.push_back(closer_camera(finer));
  lines.push_back("Use " + joined_choices(choices) + ".");
}

// One step coarser than the run's settings, for a camera whose pixels would
// resolve the code but whose blur or dim light lost it; empty where the run
// is at the coarsest already.
std::string coarser_step(const few_pairs_figures& f) {
  if (f.pattern_mode == inverted_gray_mode) return "the Sliding Pattern, whose finest stripes are wider";
  if (f.pattern_mode != sliding_pattern_mode) return "";
  if (f.total_resolution / 2 >= lowest_total_resolution)
    return "a lower Total Resolution (" + std::to_string(f.total_resolution / 2) + ")";
  if (f.code_resolution / 2 >= lowest_code_resolution)
    return "a coarser code (Code Resolution " + std::to_string(f.code_resolution / 2) + ")";
  return "the Gaussian Grid";
}

}  // namespace

std::vector<std::string> explain_few_pairs(const few_pairs_figures& f) {
  std::vector<std::string> lines;
  const double share = f.camera_pixels > 0 ? 100.0 * f.kept_pixels / f.camera_pixels : 0.0;
  // The grid's decode keeps a pixel a spot.
  if (f.pattern_mode == gaussian_grid_mode)
    lines.push_back("The decode found " + std::to_string(f.kept_pixels) + " of the grid's spots clearly.");
  else
    lines.push_back("The decode kept " + std::to_string(f.kept_pixels) + " of " + std::to_string(f.camera_pixels) +
                    " camera pixels (" + string_utils::to_fixed_string(share, share < 1.0 ? 2 : 1) + " %).");
  if (f.surface_samples >= fewest_solve_pairs && f.surface_samples - f.missed_rays < fewest_solve_pairs) {
    lines.push_back("The rays of its " + std::to_string(f.surface_samples) +
                    " samples miss the reference object: check the camera's calibration and its view's Object "
                    "Reference.");
    return lines;
  }
  const std::string look_at_the_light =
      "check that the camera sees the projector's light on the object, and its focus and exposure (Frame Exposure).";
  const std::string too_few = "Too few of its pixels decoded side by side to tell how finely the camera sees the code";
  // Where nothing tells how finely the camera sees, a light and a focus
  // that are right leave the code too fine: one step coarser is next.
  const auto then_coarser = [&] {
    const std::string step = coarser_step(f);
    if (!step.empty())
      lines.push_back("If those are right, use " + step +
                      ": a blurred or dimly lit camera loses a code finer than it sees clearly.");
  };
  // Pictures that showed the frame before, of a camera that would show the
  // change, are late before they are blurred or dim.
  const auto late_pictures = [&] {
    if (f.unchanged_pictures <= 0) return;
    lines.push_back(std::to_string(f.unchanged_pictures) + " of its pictures showed no change from the frame before: "
                    "if the camera delivers its pictures late, set a longer delay from projector to camera "
                    "(delay/latency (ms), now " + std::to_string(f.camera_delay_ms) + ").");
  };
  if (!f.footprint.measured && !f.calibrated_footprint.measured) {
    late_pictures();
    lines.push_back(too_few + ": " + look_at_the_light);
    then_coarser();
    return lines;
  }
  const bool from_decode = f.footprint.measured;
  const code_footprint& footprint = from_decode ? f.footprint : f.calibrated_footprint;
  const double size[2] = {static_cast<double>(std::max(f.projector_size[0], 1)),
                          static_cast<double>(std::max(f.projector_size[1], 1))};
  const double seen[2] = {footprint.span[0] * size[0], footprint.span[1] * size[1]};
  const bool gray = f.pattern_mode == inverted_gray_mode;
  const bool sliding = f.pattern_mode == sliding_pattern_mode;
  const std::int32_t code = std::max(f.code_resolution, 1);
  const std::int32_t total = std::max(f.total_resolution, 1);
  double stripe_limit[2];
  double slide_limit[2];
  for (int a = 0; a < 2; ++a) {
    stripe_limit[a] = gray ? inverted_gray_footprint : size[a] / code / camera_pixels_per_stripe;
    slide_limit[a] = slide_pixels_per_camera_pixel * size[a] / total;
  }
  const bool coarse_stripes = seen[0] > stripe_limit[0] || seen[1] > stripe_limit[1];
  const bool coarse_slides = sliding && (seen[0] > slide_limit[0] || seen[1] > slide_limit[1]);
  const std::string put_by = f.footprint_from_scene ? "the projector's pose and lens in the scene put"
                                                     : "the projector's present calibration puts";
  std::string figures = from_decode ? "Where it decoded, one camera pixel spans "
                                    : too_few + "; where " + put_by + " its picture, one camera pixel spans ";
  figures += pixels_text(seen[0], seen[1]) + " projector pixels; this code needs at most " +
             pixels_text(stripe_limit[0], stripe_limit[1]);
  figures += gray ? " (it tells single projector pixels apart)"
                  : " (half its finest stripe, Code Resolution " + std::to_string(code) + ")";
  if (sliding)
    figures += " and " + pixels_text(slide_limit[0], slide_limit[1]) + " for its sliding lines (Total Resolution " +
               std::to_string(total) + ")";
  const bool coarse = coarse_stripes || coarse_slides;
  figures += coarse ? ": the camera is too coarse for it." : ": the camera resolves it.";
  lines.push_back(figures);
  if (!coarse) {
    late_pictures();
    if (from_decode) {
      lines.push_back("Check the camera's focus and exposure (Frame Exposure), and that nothing but the projector "
                      "changes the light on the surface while the code is shown.");
    } else {
      lines.push_back("So " + look_at_the_light);
      then_coarser();
    }
    return lines;
  }
  coarse_camera_advice(f, seen, size, coarse_stripes, coarse_slides, lines);
  return lines;
}

}  // namespace oxel::calibration
