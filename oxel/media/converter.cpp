#include "oxel/media/converter.h"

#include <istream>
#include <sstream>
#include <ostream>
#include <string>

#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

using xml_utils::get_close_tag;
using xml_utils::get_open_tag;
using xml_utils::to_xml_element;

const char* const tag_long_vcp = "video_conversion_params";
const char* const tag_long_acp = "audio_conversion_params";

std::string quad_text(const math::quad& q) {
  std::ostringstream out;
  q.write(out);
  return out.str();
}

void check_token(const std::string& token, const std::string& expected) {
  xml_utils::closes_as_expected("converter::read", token, expected);
}

template <typename T>
void read_leaf(std::istream& in, const std::string& tag, T& value) {
  xml_utils::read_close_tag(in, tag, value);
}

void read_split_bb(std::istream& in, math::quad& q) {
  q.read(in);
  std::string token;
  in >> token;
  check_token(token, get_close_tag("split_bb"));
}

void write_video(std::ostream& out, const converter::video_params& v) {
  out << xml_utils::get_open_tag_line(tag_long_vcp) << to_xml_element("codec", v.codec)
      << to_xml_element("max_mega_pixels", v.max_mega_pixels)
      << to_xml_element("preview_max_mega_pixels", v.preview_max_mega_pixels)
      << to_xml_element("gpu_conversion", v.gpu_conversion ? 1 : 0)
      << to_xml_element("resize_quality", v.resize_quality) << to_xml_element("split_bb", quad_text(v.split_bb))
      << to_xml_element("default_frame_rate", v.default_frame_rate)
      << to_xml_element("vci_pixel_format", v.vci_pixel_format) << to_xml_element("h264_codec", v.h264_codec)
      << to_xml_element("h264_key_frame_interval", v.h264_key_frame_interval)
      << to_xml_element("h264_quality", v.h264_quality)
      << to_xml_element("h264_alpha_resolution", v.h264_alpha_resolution)
      << to_xml_element("vc4_mipmap_levels", v.vc4_mipmap_levels)
      << to_xml_element("vc4_block_size", v.vc4_block_size)
      << to_xml_element("vc4_pixel_format", v.vc4_pixel_format) << to_xml_element("mp4_gop", v.mp4_gop)
      << to_xml_element("mp4_quality", v.mp4_quality) << to_xml_element("mp4_mbps", v.mp4_mbps)
      << xml_utils::get_close_tag_line(tag_long_vcp);
}

void read_video(std::istream& in, converter::video_params& v) {
  if (!detail::take_open_tag(in, get_open_tag(tag_long_vcp))) return;
  const std::string close = get_close_tag(tag_long_vcp);
  std::string token;
  while (in && token != close) {
    if (!(in >> token)) break;
    if (token == "<codec>") read_leaf(in, "codec", v.codec);
    else if (token == "<max_mega_pixels>") read_leaf(in, "max_mega_pixels", v.max_mega_pixels);
    else if (token == "<preview_max_mega_pixels>") read_leaf(in, "preview_max_mega_pixels", v.preview_max_mega_pixels);
    else if (token == "<gpu_conversion>") read_leaf(in, "gpu_conversion", v.gpu_conversion);
    else if (token == "<resize_quality>") read_leaf(in, "resize_quality", v.resize_quality);
    else if (token == "<split_bb>") read_split_bb(in, v.split_bb);
    else if (token == "<default_frame_rate>") read_leaf(in, "default_frame_rate", v.default_frame_rate);
    else if (token == "<vci_pixel_format>") read_leaf(in, "vci_pixel_format", v.vci_pixel_format);
    else if (token == "<h264_codec>") read_leaf(in, "h264_codec", v.h264_codec);
    else if (token == "<h264_key_frame_interval>") read_leaf(in, "h264_key_frame_interval", v.h264_key_frame_interval);
    else if (token == "<h264_quality>") read_leaf(in, "h264_quality", v.h264_quality);
    else if (token == "<h264_alpha_resolution>") read_leaf(in, "h264_alpha_resolution", v.h264_alpha_resolution);
    else if (token == "<vc4_mipmap_levels>") read_leaf(in, "vc4_mipmap_levels", v.vc4_mipmap_levels);
    else if (token == "<vc4_block_size>") read_leaf(in, "vc4_block_size", v.vc4_block_size);
    else if (token == "<vc4_pixel_format>") read_leaf(in, "vc4_pixel_format", v.vc4_pixel_format);
    else if (token == "<mp4_gop>") read_leaf(in, "mp4_gop", v.mp4_gop);
    else if (token == "<mp4_quality>") read_leaf(in, "mp4_quality", v.mp4_quality);
    else if (token == "<mp4_mbps>") read_leaf(in, "mp4_mbps", v.mp4_mbps);
  }
  check_token(token, close);
}

void write_audio(std::ostream& out, const converter::audio_params& a) {
  out << xml_utils::get_open_tag_line(tag_long_acp) << to_xml_element("codec", a.codec)
      << xml_utils::get_close_tag_line(tag_long_acp);
}

void read_audio(std::istream& in, converter::audio_params& a) {
  if (!detail::take_open_tag(in, get_open_tag(tag_long_acp))) return;
  const std::string close = get_close_tag(tag_long_acp);
  std::string token;
  while (in && token != close) {
    if (!(in >> token)) break;
    if (token == "<codec>") read_leaf(in, "codec", a.codec);
  }
  check_token(token, close);
}

}  // namespace

std::ostream& converter::write(std::ostream& out, const converter& params) {
  out << "<conversion_params>\n" << "<vcp>\n";
  write_video(out, params.video);
  out << "\n</vcp>\n" << "<acp>\n";
  write_audio(out, params.audio);
  out << "\n</acp>\n" << "\n</conversion_params>\n";
  return out;
}

std::istream& converter::read(std::istream& in, converter& params) {
  if (!detail::take_open_tag(in, "<conversion_params>")) return in;
  std::string token;
  while (in && token != "</conversion_params>") {
    if (!(in >> token)) break;
    if (token == "<vcp>") {
      read_video(in, params.video);
      in >> token;
      check_token(token, "</vcp>");
    } else if (token == "<acp>") {
      read_audio(in, params.audio);
      in >> token;
      check_token(token, "</acp>");
    }
  }
  check_token(token, "</conversion_params>");
  return in;
}

bool converter::operator==(const converter& other) const {
  const video_params& a = video;
  const video_params& b = other.video;
  return a.codec == b.codec && a.max_mega_pixels == b.max_mega_pixels &&
         a.preview_max_mega_pixels == b.preview_max_mega_pixels && a.gpu_conversion == b.gpu_conversion &&
         a.resize_quality == b.resize_quality && a.split_bb.get_vertices() == b.split_bb.get_vertices() &&
         a.default_frame_rate == b.default_frame_rate && a.vci_pixel_format == b.vci_pixel_format &&
         a.h264_codec == b.h264_codec && a.h264_key_frame_interval == b.h264_key_frame_interval &&
         a.h264_quality == b.h264_quality && a.h264_alpha_resolution == b.h264_alpha_resolution &&
         a.vc4_mipmap_levels == b.vc4_mipmap_levels && a.vc4_block_size == b.vc4_block_size &&
         a.vc4_pixel_format == b.vc4_pixel_format && a.mp4_mbps == b.mp4_mbps && a.mp4_quality == b.mp4_quality &&
         a.mp4_gop == b.mp4_gop && audio.codec == other.audio.codec;
}

std::ostream& operator<<(std::ostream& out, const converter& params) { return converter::write(out, params); }

}  // namespace oxel::media
