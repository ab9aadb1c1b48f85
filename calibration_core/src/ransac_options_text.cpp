// The saved form of the random-sampling settings.
#include "oxel/calibration/ransac.h"
#include "oxel/calibration/tagged_text.h"

namespace oxel::calibration {

namespace {
constexpr const char* source = "calibration_core/ransac";
}

// The tag names here must match the tokens that read_xml compares against.
std::ostream& ransac_options::write_xml(std::ostream& out) const {
  out << "<ransac_options>\n";
  tagged_text::write_block(out, "min_points", min_points);
  tagged_text::write_block(out, "min_inliers", min_inliers);
  tagged_text::write_block(out, "max_iterations", max_iterations);
  out << "</ransac_options>\n";
  return out;
}

// Reads the fields in whatever order they come and skips tokens it does not know; a field that is
// absent keeps its present value.
std::istream& ransac_options::read_xml(std::istream& in) {
  if (!tagged_text::probe_open_tag(in, "<ransac_options>")) return in;
  std::string token;
  while (in && token != "</ransac_options>") {
    if (!(in >> token)) break;
    if (token == "<min_points>") {
      tagged_text::read_value(in, min_points, "</min_points>", source, __LINE__);
    } else if (token == "<min_inliers>") {
      tagged_text::read_value(in, min_inliers, "</min_inliers>", source, __LINE__);
    } else if (token == "<max_iterations>") {
      tagged_text::read_value(in, max_iterations, "</max_iterations>", source, __LINE__);
    }
  }
  // When the stream ends early, token still holds something other than the closing tag, and that
  // is what this check receives.
  tagged_text::check_close(token, "</ransac_options>", source, __LINE__);
  return in;
}

}  // namespace oxel::calibration
