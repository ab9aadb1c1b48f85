/*
 * Writes the conversion settings as nested tagged text and reads them back. The writer puts a
 * video and an audio block inside short wrapper tags; the reader walks the same nesting with one
 * token loop per level, and each loop acts on the opening tags it knows and passes over other
 * words. Tokens are split at white space, so a tag is recognised only when it stands apart from
 * its neighbours. Closing tags go through one check, whose warnings belong to the record scope
 * that read opens.
 */
#include "oxel/media/converter.h"

#include <istream>
#include <sstream>
#include <ostream>
#include <string>

#include "oxel/media/media_system_keys.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

// The block and field names are used by writer and reader alike. Changing one makes text written
// earlier lose that field on reading: its tag is passed over as unknown and the value stays as it
// was. The three outer tags are also spelled out in write and read, which must agree with each
// other.
const std::string TAG_CONVERSION_PARAMS = "conversion_params";
const std::string TAG_SHORT_VCP = "vcp";
const std::string TAG_SHORT_ACP = "acp";
const std::string TAG_LONG_VCP = "video_conversion_params";
const std::string TAG_LONG_ACP = "audio_conversion_params";
const std::string TAG_CODEC = "codec";
const std::string TAG_MAX_MEGA_PIXELS = "max_mega_pixels";
const std::string TAG_PREVIEW_MAX_MEGA_PIXELS = "preview_max_mega_pixels";
const std::string TAG_GPU_CONVERSION = "gpu_conversion";
const std::string TAG_RESIZE_QUALITY = "resize_quality";
const std::string TAG_SPLIT_BB = "split_bb";
const std::string TAG_DEFAULT_FRAME_RATE = "default_frame_rate";
const std::string TAG_VCI_PIXEL_FORMAT = "vci_pixel_format";
const std::string TAG_H264_CODEC = "h264_codec";
const std::string TAG_H264_KEY_FRAME_INTERVAL = "h264_key_frame_interval";
const std::string TAG_H264_QUALITY = "h264_quality";
const std::string TAG_H264_ALPHA_RESOLUTION = "h264_alpha_resolution";
const std::string TAG_VC4_MIPMAP_LEVELS = "vc4_mipmap_levels";
const std::string TAG_VC4_BLOCK_SIZE = "vc4_block_size";
const std::string TAG_VC4_PIXEL_FORMAT = "vc4_pixel_format";
const std::string TAG_MP4_GOP = "mp4_gop";
const std::string TAG_MP4_QUALITY = "mp4_quality";
const std::string TAG_MP4_MBPS = "mp4_mbps";

namespace {

using xml_utils::get_close_tag;
using xml_utils::get_open_tag;
using xml_utils::to_xml_element;

// Gives the quad's own text form as a string, so it can be wrapped in an element like a plain
// value; read_split_bb is the counterpart.
std::string quad_text(const math::quad& q) {
  std::ostringstream out;
  q.write(out);
  return out.str();
}

// The token a loop or a read stopped at is the closing tag `expected` (none
// when the text ended first), by the closing-tag rule.
void check_token(const std::istream& in, const std::string& token, const std::string& expected) {
  xml_utils::closes_as_expected("converter::read", xml_utils::token_met(in, token), expected);
}

// The caller's loop has already taken the opening tag, so what is left to read is the value and
// its closing tag. The tag is passed as a bare name, without brackets.
template <typename T>
void read_leaf(std::istream& in, const std::string& tag, T& value) {
  xml_utils::read_close_tag(in, tag, value);
}

// A quad reads its own values from the stream, so the closing tag is taken here as the next token
// rather than by read_leaf.
void read_split_bb(std::istream& in, math::quad& q) {
  q.read(in);
  std::string token;
  in >> token;
  check_token(in, token, get_close_tag(TAG_SPLIT_BB));
}

// The order of the elements is fixed here, but read_video does not depend on it. A new field needs
// an element here, a branch in read_video and a term in operator==. The GPU flag is written as the
// number 1 or 0.
void write_video(std::ostream& out, const converter::video_params& v) {
  out << xml_utils::get_open_tag_line(TAG_LONG_VCP) << to_xml_element(TAG_CODEC, v.codec)
      << to_xml_element(TAG_MAX_MEGA_PIXELS, v.max_mega_pixels)
      << to_xml_element(TAG_PREVIEW_MAX_MEGA_PIXELS, v.preview_max_mega_pixels)
      << to_xml_element(TAG_GPU_CONVERSION, v.gpu_conversion ? 1 : 0)
      << to_xml_element(TAG_RESIZE_QUALITY, v.resize_quality) << to_xml_element(TAG_SPLIT_BB, quad_text(v.split_bb))
      << to_xml_element(TAG_DEFAULT_FRAME_RATE, v.default_frame_rate)
      << to_xml_element(TAG_VCI_PIXEL_FORMAT, v.vci_pixel_format) << to_xml_element(TAG_H264_CODEC, v.h264_codec)
      << to_xml_element(TAG_H264_KEY_FRAME_INTERVAL, v.h264_key_frame_interval)
      << to_xml_element(TAG_H264_QUALITY, v.h264_quality)
      << to_xml_element(TAG_H264_ALPHA_RESOLUTION, v.h264_alpha_resolution)
      << to_xml_element(TAG_VC4_MIPMAP_LEVELS, v.vc4_mipmap_levels)
      << to_xml_element(TAG_VC4_BLOCK_SIZE, v.vc4_block_size)
      << to_xml_element(TAG_VC4_PIXEL_FORMAT, v.vc4_pixel_format) << to_xml_element(TAG_MP4_GOP, v.mp4_gop)
      << to_xml_element(TAG_MP4_QUALITY, v.mp4_quality) << to_xml_element(TAG_MP4_MBPS, v.mp4_mbps)
      << xml_utils::get_close_tag_line(TAG_LONG_VCP);
}

void read_video(std::istream& in, converter::video_params& v) {
  // Without the opening tag the fields stay as they are. For "<vcp> </vcp>" the function returns
  // at once, and read then finds "</vcp>" as its next token.
  if (!detail::take_open_tag(in, get_open_tag(TAG_LONG_VCP))) return;
  const std::string close = get_close_tag(TAG_LONG_VCP);
  std::string token;
  while (in && token != close) {
    // When the text runs out, token can still hold the word before, which is why check_token is
    // given the stream as well.
    if (!(in >> token)) break;
    // Each branch consumes its element up to and including the closing tag, so the loop normally
    // meets the next opening tag or the end of the block. Words of an unknown element are passed
    // over one at a time, and a field that occurs twice is read twice.
    if (token == get_open_tag(TAG_CODEC)) read_leaf(in, TAG_CODEC, v.codec);
    else if (token == get_open_tag(TAG_MAX_MEGA_PIXELS)) read_leaf(in, TAG_MAX_MEGA_PIXELS, v.max_mega_pixels);
    else if (token == get_open_tag(TAG_PREVIEW_MAX_MEGA_PIXELS)) read_leaf(in, TAG_PREVIEW_MAX_MEGA_PIXELS, v.preview_max_mega_pixels);
    else if (token == get_open_tag(TAG_GPU_CONVERSION)) read_leaf(in, TAG_GPU_CONVERSION, v.gpu_conversion);
    else if (token == get_open_tag(TAG_RESIZE_QUALITY)) read_leaf(in, TAG_RESIZE_QUALITY, v.resize_quality);
    else if (token == get_open_tag(TAG_SPLIT_BB)) read_split_bb(in, v.split_bb);
    else if (token == get_open_tag(TAG_DEFAULT_FRAME_RATE)) read_leaf(in, TAG_DEFAULT_FRAME_RATE, v.default_frame_rate);
    else if (token == get_open_tag(TAG_VCI_PIXEL_FORMAT)) read_leaf(in, TAG_VCI_PIXEL_FORMAT, v.vci_pixel_format);
    else if (token == get_open_tag(TAG_H264_CODEC)) read_leaf(in, TAG_H264_CODEC, v.h264_codec);
    else if (token == get_open_tag(TAG_H264_KEY_FRAME_INTERVAL)) read_leaf(in, TAG_H264_KEY_FRAME_INTERVAL, v.h264_key_frame_interval);
    else if (token == get_open_tag(TAG_H264_QUALITY)) read_leaf(in, TAG_H264_QUALITY, v.h264_quality);
    else if (token == get_open_tag(TAG_H264_ALPHA_RESOLUTION)) read_leaf(in, TAG_H264_ALPHA_RESOLUTION, v.h264_alpha_resolution);
    else if (token == get_open_tag(TAG_VC4_MIPMAP_LEVELS)) read_leaf(in, TAG_VC4_MIPMAP_LEVELS, v.vc4_mipmap_levels);
    else if (token == get_open_tag(TAG_VC4_BLOCK_SIZE)) read_leaf(in, TAG_VC4_BLOCK_SIZE, v.vc4_block_size);
    else if (token == get_open_tag(TAG_VC4_PIXEL_FORMAT)) read_leaf(in, TAG_VC4_PIXEL_FORMAT, v.vc4_pixel_format);
    else if (token == get_open_tag(TAG_MP4_GOP)) read_leaf(in, TAG_MP4_GOP, v.mp4_gop);
    else if (token == get_open_tag(TAG_MP4_QUALITY)) read_leaf(in, TAG_MP4_QUALITY, v.mp4_quality);
    else if (token == get_open_tag(TAG_MP4_MBPS)) read_leaf(in, TAG_MP4_MBPS, v.mp4_mbps);
  }
  check_token(in, token, close);
}

void write_audio(std::ostream& out, const converter::audio_params& a) {
  out << xml_utils::get_open_tag_line(TAG_LONG_ACP) << to_xml_element(TAG_CODEC, a.codec)
      << xml_utils::get_close_tag_line(TAG_LONG_ACP);
}

// The audio codec has the same tag as the video codec; only the enclosing block tells them apart,
// so each block needs its own loop.
void read_audio(std::istream& in, converter::audio_params& a) {
  if (!detail::take_open_tag(in, get_open_tag(TAG_LONG_ACP))) return;
  const std::string close = get_close_tag(TAG_LONG_ACP);
  std::string token;
  while (in && token != close) {
    if (!(in >> token)) break;
    if (token == get_open_tag(TAG_CODEC)) read_leaf(in, TAG_CODEC, a.codec);
  }
  check_token(in, token, close);
}

}  // namespace

std::ostream& converter::write(std::ostream& out, const converter& params) {
  // The line breaks around the wrapper tags keep them separate tokens; additional blank lines make
  // no difference to read, which skips white space.
  out << "<conversion_params>\n" << "<vcp>\n";
  write_video(out, params.video);
  out << "\n</vcp>\n" << "<acp>\n";
  write_audio(out, params.audio);
  out << "\n</acp>\n" << "\n</conversion_params>\n";
  return out;
}

std::istream& converter::read(std::istream& in, converter& params) {
  // This test comes before the record scope is opened, so text of another kind is left alone
  // without a warning.
  if (!detail::take_open_tag(in, "<conversion_params>")) return in;
  // A closing tag out of place is one warning naming the record, and reading
  // goes on.
  const xml_utils::record_scope record([] { return std::string("conversion parameters <conversion_params>"); },
                                       "media");
  std::string token;
  while (in && token != "</conversion_params>") {
    if (!(in >> token)) break;
    if (token == "<vcp>") {
      // read_video stops behind its own long closing tag, so the short wrapper's closing tag has
      // to be the next token. The same variable feeds the loop condition: if
      // "</conversion_params>" stands there instead, it fails this check and then ends the loop as
      // the proper end.
      read_video(in, params.video);
      in >> token;
      check_token(in, token, "</vcp>");
    } else if (token == "<acp>") {
      read_audio(in, params.audio);
      in >> token;
      check_token(in, token, "</acp>");
    }
  }
  check_token(in, token, "</conversion_params>");
  return in;
}

// Numbers are compared exactly, without a tolerance, so a NaN in one of the double fields makes a
// record differ even from itself. The split quad is compared by its vertices.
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
