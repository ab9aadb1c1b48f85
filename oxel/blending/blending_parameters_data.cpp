/*
 * Saves and loads a set of blending values as a tagged text block. The writer puts out every field
 * in a fixed order, while the reader goes by tag name through a table of member pointers, so order
 * is free and a missing tag leaves its field as it was. Two older gamma tags are converted on the
 * way in. A new field needs an entry in both the table and the writer.
 */
#include "oxel/blending/blending_parameters_data.h"

#include <string>
#include <utility>

#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::blending {

namespace {

constexpr const char* source = "oxel/blending/blending_parameters_data";

// The fields the block's tags name.
std::pair<const char*, double blending_parameters_data::*> const fields[] = {
    {"brightness", &blending_parameters_data::brightness},
    {"contrast", &blending_parameters_data::contrast},
    {"proj_gamma_new", &blending_parameters_data::proj_gamma_new},
    {"alpha_brightness", &blending_parameters_data::alpha_brightness},
    {"alpha_contrast", &blending_parameters_data::alpha_contrast},
    {"alpha_gamma_new", &blending_parameters_data::alpha_gamma_new},
    {"alpha_blend_1", &blending_parameters_data::alpha_blend_1},
    {"black_level", &blending_parameters_data::black_level},
    {"alpha_offset_x", &blending_parameters_data::alpha_offset_x},
    {"alpha_offset_y", &blending_parameters_data::alpha_offset_y},
    {"black_level_gamma", &blending_parameters_data::black_level_gamma},
};

}  // namespace

void blending_parameters_data::write(std::ostream& out) const {
  using sg::xml::finite;
  // Each opening tag needs white space after it, because read splits tags off as whole tokens.
  // None is needed before a closing tag, since reading a number stops at '<'.
  out << "<blending_parameters_data>\n"
      << "<brightness> " << finite(brightness) << " </brightness> <contrast> " << finite(contrast)
      << " </contrast> <proj_gamma_new> " << finite(proj_gamma_new) << "</proj_gamma_new>\n<alpha_brightness> "
      << finite(alpha_brightness) << " </alpha_brightness> <alpha_contrast> " << finite(alpha_contrast)
      << " </alpha_contrast> <alpha_gamma_new> " << finite(alpha_gamma_new) << " </alpha_gamma_new> <alpha_blend_1> "
      << finite(alpha_blend_1) << " </alpha_blend_1> "
      << " <black_level> " << finite(black_level) << " </black_level> "
      << " <alpha_offset_x> " << finite(alpha_offset_x) << " </alpha_offset_x> "
      << " <alpha_offset_y> " << finite(alpha_offset_y) << " </alpha_offset_y> "
      << " <black_level_gamma> " << finite(black_level_gamma) << " </black_level_gamma> "
      << "</blending_parameters_data>\n";
}

// When the block does not open here, all fields keep their values.
void blending_parameters_data::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "blending_parameters_data")) return;
  // Older files hold a gamma g instead of its inverse; one of 0 or less is ignored.
  const auto read_legacy_gamma = [&in](double& inverse) {
    double g = 0.0;
    in >> g;
    // A stored 2.2 becomes about 0.4545. The stream is tested too, so a value that is not a number
    // leaves the field alone; the failed stream then ends the token loop.
    if (in && g > 0.0) inverse = 1.0 / g;
  };
  std::string token;
  while (in >> token && token != "</blending_parameters_data>") {
    if (token == "<proj_gamma>") {
      read_legacy_gamma(proj_gamma_new);
      sg::xml::expect_close(in, "</proj_gamma>", source);
      continue;
    }
    // Both older names fill the same field, and either closing tag is accepted for either opening
    // one. If a file also holds the newer tag, the later of the two wins.
    if (token == "<alpha_gamma>" || token == "<gamma>") {
      read_legacy_gamma(alpha_gamma_new);
      std::string close;
      in >> close;
      if (close != "</alpha_gamma>" && close != "</gamma>")
        sg::xml::report_mismatch(
            "token == ::std::string( \"</alpha_gamma>\" ) || token == ::std::string( \"</gamma>\" )", source);
      continue;
    }
    // Runs after the older tags, which the table does not list. A token matching no name falls
    // through and is dropped, as are the value and closing tag that follow it, one token at a
    // time.
    for (const auto& [name, field] : fields) {
      if (!xml_utils::is_open_tag(token, name)) continue;
      in >> this->*field;
      const std::string close = std::string("</") + name + ">";
      sg::xml::expect_close(in, close.c_str(), source);
      break;
    }
  }
  // Reached after the closing tag as well as after a stream that ended or failed early; only in
  // the first case does the token match.
  sg::xml::check_close(token, "</blending_parameters_data>", source);
}

}  // namespace oxel::blending
