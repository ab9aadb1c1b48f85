/*
 * Sets up, saves and loads an LED processor around the data it inherits from primitive. save nests
 * the primitive block in vc_object and adds the processor's own fields after it. load accepts
 * these entries in any order and leaves a field without an entry as it was.
 */
#include <string>

#include "oxel/sg/led_processor.h"
#include "oxel/sg/primitive_data.h"
#include "oxel/sg/sg_xml.h"

namespace oxel::sg {

namespace {
constexpr const char* led_source = "oxel/sg/led_processor_impl";
}  // namespace

led_processor::led_processor(const std::string& name) : primitive(name) {
  // The key type is set before add_key so that the key it adds is an LED processor key, the type
  // the view checks for before it casts.
  if (keys_.key_type != key_led_processor) {
    keys_.clear();
    keys_.key_type = key_led_processor;
    keys_.add_key("");
  }
}

std::ostream& led_processor::save(std::ostream& out) const {
  out << "<led_processor>\n<vc_object>\n";
  write_primitive_block(out);
  out << "</vc_object>\n";
  out << "<out_w> " << xml::finite(out_w) << " </out_w>\n";
  out << "<out_h> " << xml::finite(out_h) << " </out_h>\n";
  out << "<w_off> " << xml::finite(w_off) << " </w_off>\n";
  out << "<h_off> " << xml::finite(h_off) << " </h_off>\n";
  out << "<calib_view>\n" << (calib_view ? 1 : 0) << "\n</calib_view>\n";
  out << "<brightness>\n" << xml::finite(brightness) << "\n</brightness>\n";
  out << "<contrast>\n" << xml::finite(contrast) << "\n</contrast>\n";
  out << "\n</led_processor>\n";
  return out;
}

std::istream& led_processor::load(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<led_processor>") {
    // Puts the token just read back, so read_primitive_block meets its own opening tag. With any
    // other token the object stays unchanged and the stream stands where it began.
    block::rewind(in, start);
    if (token == "<primitive>") read_primitive_block(in);
    return in;
  }
  const auto read_double = [&](double& field, const char* close) {
    in >> field;
    block::expect_close(in, close, led_source);
  };
  while (in >> token && token != "</led_processor>") {
    if (token == "<vc_object>") {
      read_primitive_block(in);
      block::expect_close(in, "</vc_object>", led_source);
    } else if (token == "<out_w>") {
      read_double(out_w, "</out_w>");
    } else if (token == "<out_h>") {
      read_double(out_h, "</out_h>");
    } else if (token == "<w_off>") {
      read_double(w_off, "</w_off>");
    } else if (token == "<h_off>") {
      read_double(h_off, "</h_off>");
    } else if (token == "<brightness>") {
      read_double(brightness, "</brightness>");
    } else if (token == "<contrast>") {
      read_double(contrast, "</contrast>");
    } else if (token == "<calib_view>") {
      in >> calib_view;
      block::expect_close(in, "</calib_view>", led_source);
    }
  }
  // The loop ends on the closing tag or on a failed stream; the last token tells which.
  xml::check_close(token, "</led_processor>", led_source);
  return in;
}

}  // namespace oxel::sg
