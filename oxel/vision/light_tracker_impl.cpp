#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/xml_utils.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::vision {

namespace {

void write_components(std::ostream& out, const math::vector<3, double>& v) {
  for (int i = 0; i < 3; ++i) out << (i > 0 ? " " : "") << (std::isfinite(v[i]) ? v[i] : 0.0);
}

}  // namespace

void light_tracker::write_xml(std::ostream& out) const {
  out << "\n<LT>\n"
      << "<id>\n"
      << id << "\n</id>\n"
      << "<pos>\n";
  write_components(out, pos);
  out << "\n</pos>\n"
      << "<dir>\n";
  write_components(out, dir);
  out << "\n</dir>\n"
      << "<rot>\n";
  write_components(out, rot);
  out << "\n</rot>\n"
      << "<val>\n"
      << val << "\n</val>\n"
      << "<mat>\n"
      << mat << "\n</mat>\n"
      << "\n</LT>\n";
}

void light_tracker::read_xml(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  in >> token;
  if (token != "<LT>") {
    if (start != std::streampos(-1)) {
      in.clear();
      in.seekg(start);
    }
    return;
  }
  const auto closes = [&](const char* tag) {
    in >> token;
    xml_utils::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  };
  while (in.good() && token != "</LT>") {
    in >> token;
    if (token == "<id>") {
      in >> id;
      closes("</id>");
    } else if (token == "<pos>" || token == "<dir>" || token == "<rot>") {
      auto& v = token == "<pos>" ? pos : token == "<dir>" ? dir : rot;
      const std::string close = "</" + token.substr(1);
      for (int i = 0; i < 3; ++i) in >> v[i];
      closes(close.c_str());
    } else if (token == "<val>") {
      in >> val;
      closes("</val>");
    } else if (token == "<mat>") {
      in >> mat;
      closes("</mat>");
    }
  }
}

}  // namespace oxel::vision
