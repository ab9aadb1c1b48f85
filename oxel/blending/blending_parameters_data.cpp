#include "oxel/blending/blending_parameters_data.h"

#include <string>
#include <utility>

#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::blending {

namespace {

constexpr const char* source = "oxel/blending/blending_parameters_data";

// The fields in the order the block writes them.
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
  out << "<blending_parameters_data>\n";
  for (const auto& [name, field] : fields)
    out << "<" << name << "> " << sg::xml::finite(this->*field) << " </" << name << ">\n";
  out << "</blending_parameters_data>\n";
}

void blending_parameters_data::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "blending_parameters_data")) return;
  std::string token;
  while (in >> token && token != "</blending_parameters_data>") {
    for (const auto& [name, field] : fields) {
      if (token != std::string("<") + name + ">") continue;
      in >> this->*field;
      const std::string close = std::string("</") + name + ">";
      sg::xml::expect_close(in, close.c_str(), source);
      break;
    }
  }
}

}  // namespace oxel::blending
