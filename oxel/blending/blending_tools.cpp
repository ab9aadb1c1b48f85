/*
 * Stores the blending options as a tagged text record, names the blending types and dumps float
 * pictures to disk. write() and read() are two halves of one format: the reader takes the text
 * token by token with >>, so tags and values have to stay separated by whitespace. The picture
 * dump is independent of the record and is what the mask computation calls for its debug pictures.
 */
#include "oxel/blending/blending_tools.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::blending {

namespace {
constexpr const char* source = "oxel/blending/blending_tools";
}  // namespace

// The unsaved flag and the offered types stay out of the record. A new option needs a line here
// and a matching branch in read().
void blending_tools::write(std::ostream& out) const {
  out << "<blending_options>\n"
      << "<preset_mix_time> " << sg::xml::finite(preset_mix_time) << " </preset_mix_time>\n"
      << "<mask_width> " << mask_width << " </mask_width>\n"
      << "<mask_height> " << mask_height << " </mask_height>\n"
      << " <blending_blur> " << sg::xml::finite(blending_blur) << " </blending_blur>\n"
      << " <blending_zone_size> " << sg::xml::finite(blending_zone_size) << " </blending_zone_size>\n"
      << " <enable_blending> " << (enable_blending ? 1 : 0) << " </enable_blending>\n"
      << "<blending_type> " << blending_type << " </blending_type>\n"
      << "<show_blending_debug> " << (show_blending_debug ? 1 : 0) << " </show_blending_debug>\n"
      << "</blending_options>\n";
}

void blending_tools::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "blending_options")) return;
  std::string token;
  // Unknown tokens are passed over one at a time, so an unknown tag, its value and its closing tag
  // all fall through. The loop also ends when the stream does or when a value fails to parse; the
  // check below then gets the last token taken.
  while (in >> token && token != "</blending_options>") {
    if (token == "<preset_mix_time>") {
      in >> preset_mix_time;
      sg::xml::expect_close(in, "</preset_mix_time>", source);
    } else if (token == "<mask_width>") {
      in >> mask_width;
      sg::xml::expect_close(in, "</mask_width>", source);
    } else if (token == "<mask_height>") {
      in >> mask_height;
      sg::xml::expect_close(in, "</mask_height>", source);
    } else if (token == "<blending_blur>") {
      in >> blending_blur;
      sg::xml::expect_close(in, "</blending_blur>", source);
    } else if (token == "<blending_zone_size>") {
      in >> blending_zone_size;
      sg::xml::expect_close(in, "</blending_zone_size>", source);
    } else if (token == "<enable_blending>") {
      in >> enable_blending;
      sg::xml::expect_close(in, "</enable_blending>", source);
    } else if (token == "<blending_type>") {
      in >> blending_type;
      sg::xml::expect_close(in, "</blending_type>", source);
    } else if (token == "<show_blending_debug>") {
      in >> show_blending_debug;
      sg::xml::expect_close(in, "</show_blending_debug>", source);
    }
  }
  sg::xml::check_close(token, "</blending_options>", source);
}

std::string get_blending_type_name(int type) {
  static const char* const names[] = {"original",           "p-space",               "p-space v3",
                                      "p-space v3.1",       "p-space v3.2",          "p-space v3.3 (GPU)",
                                      "p-space v3.4 (GPU)", "p-space v3.5 (RT GPU)", "p-space v3.5 (static)"};
  // Type 7 gives "p-space v3.5 (RT GPU)"; -1 and 9 fail the range test before the table is
  // indexed.
  return type >= 0 && type < 9 ? names[type] : "";
}

bool save_float_picture_ppm(const std::string& path, const float_picture<3>& picture) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::printf("error: \nunable to open save file : %s\n", path.c_str());
    std::fflush(stdout);
    return false;
  }
  out << "P6\n" << picture.width() << " " << picture.height() << "\n" << "255" << "\n";
  std::vector<char> bytes(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) {
    // Truncated towards zero and cut to its low byte: 2.0 gives 254 (510).
    const double scaled = static_cast<double>(picture.data()[i]) * 255.0;
    // Converting a double outside the integer's range is undefined, so such values become 0; NaN
    // fails both comparisons and also gives 0. A negative value wraps: -0.5 becomes -127.5, then
    // -127, then the byte 129.
    const long long level = scaled > -9.2e18 && scaled < 9.2e18 ? static_cast<long long>(scaled) : 0;
    bytes[i] = static_cast<char>(static_cast<unsigned long long>(level) & 0xffu);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace oxel::blending
