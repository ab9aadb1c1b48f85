// The media-information request: what libavformat measures of a file (or
// the picture readers of a still, or the info file of a VCI clip), as the
// measured kinds of a media record, and a thumbnail of the middle frame.
#include <fstream>
#include <sstream>

#include "oxel/media/media.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/picture/picture.h"
#include "oxel/string_utils.h"
#include "oxel/video/vci_info.h"
#include "source/media_task_manager/helper.h"
#include "source/media_task_manager/source_file.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media_task_manager {
namespace {

using oxel::media::media;

// Only codecs with a program code get a number; probe_media leaves the codec property out when it
// sees -1, so an unlisted codec does not make the probe fail.
std::int32_t codec_code(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_RAWVIDEO: return 1;
    case AV_CODEC_ID_H264: return 2;
    case AV_CODEC_ID_QTRLE: return 7;
    case AV_CODEC_ID_PRORES: return 9;
    case AV_CODEC_ID_CFHD: return 11;
    default: return -1;
  }
}

// The program's pixel format code of a decoded picture; -1 when it has none.
std::int32_t encoding_code(int format) {
  // Several layouts share a code because chroma sampling decides it, not packing or bit depth:
  // packed UYVY422, planar YUV422P and 10-bit YUV422P10LE all give 3. YUYV422 is the exception,
  // with its own code 6.
  switch (format) {
    case AV_PIX_FMT_BGR24: return 1;
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return 2;
    case AV_PIX_FMT_UYVY422:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV422P10LE:
    case AV_PIX_FMT_YUV422P12LE: return 3;
    case AV_PIX_FMT_YUYV422: return 6;
    case AV_PIX_FMT_BGRA: return 8;
    case AV_PIX_FMT_RGB24: return 9;
    case AV_PIX_FMT_YUVA420P: return 10;
    case AV_PIX_FMT_RGBA: return 12;
    case AV_PIX_FMT_ARGB: return 13;
    case AV_PIX_FMT_YUVA444P10LE:
    case AV_PIX_FMT_YUVA444P12LE:
    case AV_PIX_FMT_YUVA422P10LE: return 17;
    default: return -1;
  }
}

// The property is created before its value is set, so both steps stay together here. T is deduced
// from the argument, which is why callers write std::uint32_t{1} rather than a plain 1, which
// would select int.
template <typename T>
void put(media& item, std::int32_t kind, const T& value) {
  item.create_property(kind);
  item.set_property_value(kind, value);
}

std::string record_of(const media& item) {
  std::ostringstream out;
  item.write(out);
  return out.str();
}

// Expects a lower-case extension with its dot, as probe_media prepares it. An extension added here
// also needs a reader in probe_still, where whatever is not PNG, JPEG or TGA goes to the PPM
// reader.
bool is_still(const std::string& extension) {
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".tga" ||
         extension == ".ppm";
}

bool probe_still(const std::string& path, const std::string& extension, media_facts& out) {
  oxel::picture<3> rgb;
  bool read = false;
  if (extension == ".png") {
    read = oxel::picture<3>::read_png(path, rgb, false);
  } else if (extension == ".jpg" || extension == ".jpeg") {
    read = oxel::picture<3>::read_jpeg(path, rgb);
    rgb.flip_vertical();  // the reader gives the file's first row last
  } else if (extension == ".tga") {
    oxel::picture<4> rgba;
    read = oxel::picture<4>::read_tga(path, rgba);
    // The TGA reader fills a four-channel picture, so it is converted to the three channels the
    // rest of the function uses. After a failed read rgb stays empty.
    if (read) rgba.convert_rgba_to_rgb(rgb);
  } else {
    read = oxel::picture<3>::load_ppm(path, rgb);
  }
  if (!read || rgb.empty()) return false;
  media item;
  put(item, oxel::media::media_property_resolution, oxel::media::resolution(rgb.width(), rgb.height()));
  put(item, oxel::media::media_property_source_resolution, oxel::media::resolution(rgb.width(), rgb.height()));
  put(item, oxel::media::media_property_video, std::uint32_t{1});
  put(item, oxel::media::media_property_audio, std::uint32_t{0});
  out.record = record_of(item);
  // Stretched to a square whatever the proportions, the same size thumbnail_of gives for video
  // frames.
  const oxel::picture<3> small = rgb.resized(256, 256);
  out.thumbnail.assign(small.data(), small.data() + small.byte_count());
  return true;
}

// The middle frame of a VCI clip of a format swscale reads.
std::vector<std::uint8_t> vci_thumbnail(const std::string& path, const oxel::video::vci_info& info) {
  const int w = info.video_width;
  const int h = info.video_height;
  const std::uint64_t bytes = oxel::video::vci_frame_bytes(info.video_format, w, h);
  // Also guards the division and remainder by the block length below.
  if (bytes == 0 || info.frame_count <= 0 || info.video_max_block_length <= 0) return {};
  const std::int64_t frame = info.frame_count / 2;
  // Frames are spread over data files of video_max_block_length frames each. With 250 frames and
  // blocks of 100, the middle frame 125 lies in data file 1 at position 25, so reading starts at
  // 25 * bytes.
  std::ifstream data(oxel::video::vci_data_file_name(path, frame / info.video_max_block_length), std::ios::binary);
  std::vector<std::uint8_t> pixels(bytes);
  data.seekg(static_cast<std::streamoff>((frame % info.video_max_block_length) * bytes));
  if (!data.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(bytes))) return {};
  // The frame only borrows the memory of pixels, with no reference-counted buffer behind it.
  // av_frame_free therefore releases the frame alone, and pixels must stay alive until
  // thumbnail_of has returned.
  AVFrame* picture = av_frame_alloc();
  picture->width = w;
  picture->height = h;
  switch (info.video_format) {
    case 1:
      picture->format = AV_PIX_FMT_BGR24;
      picture->data[0] = pixels.data();
      picture->linesize[0] = w * 3;
      break;
    case 3:
      picture->format = AV_PIX_FMT_UYVY422;
      picture->data[0] = pixels.data();
      picture->linesize[0] = w * 2;
      break;
    case 2:  // Y, then V, then U
      picture->format = AV_PIX_FMT_YUV420P;
      picture->data[0] = pixels.data();
      // The file's second plane goes to data[2] because libav expects U in data[1] and V in
      // data[2]. For 1920 x 1080, V starts at byte 2073600 and U 518400 bytes later, at 2592000.
      picture->data[2] = pixels.data() + static_cast<std::size_t>(w) * h;
      picture->data[1] = picture->data[2] + static_cast<std::size_t>(w / 2) * (h / 2);
      picture->linesize[0] = w;
      picture->linesize[1] = picture->linesize[2] = w / 2;
      break;
    default:
      av_frame_free(&picture);
      return {};
  }
  std::vector<std::uint8_t> thumbnail = thumbnail_of(picture);
  av_frame_free(&picture);
  return thumbnail;
}

bool probe_vci(const std::string& path, media_facts& out) {
  std::ifstream in(path);
  if (!in) return false;
  oxel::video::vci_info info;
  in >> info;
  // A positive effective size is the test that the info file gave something usable.
  if (info.get_effective_width() <= 0 || info.get_effective_height() <= 0) return false;
  media item;
  put(item, oxel::media::media_property_resolution,
      oxel::media::resolution(info.get_effective_width(), info.get_effective_height()));
  // Width and height fall back separately to the stored video size when the info file gives no
  // original size.
  put(item, oxel::media::media_property_source_resolution,
      oxel::media::resolution(info.original_video_width > 0 ? info.original_video_width : info.video_width,
                              info.original_video_height > 0 ? info.original_video_height : info.video_height));
  // The fallback of 25 serves only the duration, so that it never divides by zero; the fps
  // property below keeps the rate as read. 100 frames at 25 give 4000000 microseconds.
  const double rate = info.frame_rate > 0.0 ? info.frame_rate : 25.0;
  put(item, oxel::media::media_property_duration,
      oxel::timing::time(info.get_effective_frame_count() * 1e6 / rate));
  put(item, oxel::media::media_property_codec, static_cast<oxel::video::codec_type>(info.vci_type));
  put(item, oxel::media::media_property_encoding, static_cast<oxel::video::pixel_encoding>(info.video_format));
  put(item, oxel::media::media_property_fps, info.frame_rate);
  put(item, oxel::media::media_property_audio, std::uint32_t{0});
  put(item, oxel::media::media_property_video, std::uint32_t{1});
  out.record = record_of(item);
  // Only uncompressed clips hold raw frames that can be cut out by offset. Other kinds still
  // succeed, with a record and no thumbnail.
  if (info.vci_type == oxel::video::vci_kind_uncompressed) out.thumbnail = vci_thumbnail(path, info);
  return true;
}

}  // namespace

// Chooses the reader by extension: stills, VCI clips and models return early, and everything else
// goes to libavformat. A false result means nothing could be measured; a missing thumbnail alone
// is not a failure.
bool probe_media(const std::string& path, media_facts& out) {
  std::string extension = oxel::string_utils::get_extension(path);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which plain char can hold for non-ASCII bytes.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (is_still(extension)) return probe_still(path, extension, out);
  if (extension == ".vci") return probe_vci(path, out);
  // A model file has no picture, sound or duration to measure; the model
  // library reads it.
  if (oxel::media::get_media_kind_of_index(oxel::media::get_extension_index(extension)) ==
      oxel::media::media_kind_model) {
    out.record = record_of(media());
    return true;
  }

  source_file file;
  std::string error;
  if (!file.open(path, error)) {
    log_line(error);
    return false;
  }
  media item;
  // A sound-only file skips this block, so its record has no resolution, codec, encoding or fps,
  // while duration and the two stream counts are still written.
  if (AVStream* video = file.video()) {
    const AVCodecParameters* p = video->codecpar;
    put(item, oxel::media::media_property_resolution, oxel::media::resolution(p->width, p->height));
    put(item, oxel::media::media_property_source_resolution, oxel::media::resolution(p->width, p->height));
    const std::int32_t codec = codec_code(p->codec_id);
    if (codec > 0) put(item, oxel::media::media_property_codec, static_cast<oxel::video::codec_type>(codec));
    const std::int32_t encoding = encoding_code(p->format);
    if (encoding > 0) put(item, oxel::media::media_property_encoding, static_cast<oxel::video::pixel_encoding>(encoding));
    put(item, oxel::media::media_property_fps, file.frame_rate());
  }
  put(item, oxel::media::media_property_duration, oxel::timing::time(static_cast<double>(file.duration_us())));
  put(item, oxel::media::media_property_audio,
      static_cast<std::uint32_t>(file.audio() ? file.audio()->codecpar->ch_layout.nb_channels : 0));
  put(item, oxel::media::media_property_video, std::uint32_t{file.video() ? 1u : 0u});
  out.record = record_of(item);

  // The thumbnail: the first frame shown at or after the middle of the clip.
  if (!file.video() || !file.open_decoder(error)) return true;
  AVStream* video = file.video();
  const std::int64_t start = video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time;
  // Half the duration is converted from microseconds to the stream's ticks and shifted by its
  // start time. A 10 s clip with time base 1/12800 and start 0 gives 64000.
  const std::int64_t middle =
      start + av_rescale_q(file.duration_us() / 2, AVRational{1, 1000000}, video->time_base);
  file.seek(middle);
  AVFrame* chosen = nullptr;
  AVFrame* kept = av_frame_alloc();
  // The seek lands on a key frame that may lie well before the middle, so frames are decoded
  // forward until one reaches it. next_frame reuses its frame, so kept holds its own reference,
  // and must be unreferenced before taking the next. If the stream ends first, the last decoded
  // frame becomes the thumbnail.
  while (AVFrame* frame = file.next_frame()) {
    av_frame_unref(kept);
    av_frame_ref(kept, frame);
    chosen = kept;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE && frame->best_effort_timestamp >= middle) break;
  }
  if (chosen) out.thumbnail = thumbnail_of(chosen);
  av_frame_free(&kept);
  return true;
}

}  // namespace media_task_manager
