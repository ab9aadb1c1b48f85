#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cuda/context.h"
#include "platform/cuda/launch.h"
#include "platform/cuda/result.h"

// Creation of hardware-style video decoders. The decoders themselves come
// from the codec layer, which installs a factory; until it does, no decoder
// can be created.
namespace platform::nvcodec {

enum class video_codec : std::uint32_t { h264 };
enum class chroma_format : std::uint32_t { monochrome, yuv420, yuv422, yuv444 };
enum class surface_format : std::uint32_t { nv12 };
enum class deinterlace_mode : std::uint32_t { weave, bob, adaptive };

struct rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const rect&) const = default;
};

// What a decoder is made for.
struct decoder_create_info {
  std::uint32_t width = 0;  // coded size
  std::uint32_t height = 0;
  std::uint32_t decode_surfaces = 0;
  video_codec codec = video_codec::h264;
  chroma_format chroma = chroma_format::yuv420;
  std::uint32_t creation_flags = 0;
  rect display_area;
  surface_format output_format = surface_format::nv12;
  deinterlace_mode deinterlace = deinterlace_mode::weave;
  std::uint32_t target_width = 0;  // output size
  std::uint32_t target_height = 0;
  std::uint32_t output_surfaces = 0;
  platform::cuda::context_lock lock = nullptr;  // taken around the decoder's GPU work
  rect target_rect;
};

// One picture handed to a decoder, already parsed: its size in macroblocks,
// the decode surface it goes to, its slices (Annex B, each from its start
// code) and the codec-specific block (see h264_params.h). The pointers stay
// valid for the call only.
struct picture_params {
  std::int32_t width_in_mbs = 0;
  std::int32_t height_in_mbs = 0;
  std::int32_t curr_pic_idx = 0;
  bool intra = false;      // decodable without earlier pictures
  bool reference = false;  // later pictures refer to it
  const std::uint8_t* bitstream = nullptr;
  std::uint32_t bitstream_length = 0;
  const std::uint32_t* slice_offsets = nullptr;
  std::uint32_t slice_count = 0;
  const std::uint8_t* codec_block = nullptr;  // codec_block_size bytes
};

// A decoder made by the codec layer. The base decodes nothing: every call
// answers invalid_handle, so a decoder made only to be cached is harmless.
class video_decoder {
 public:
  virtual ~video_decoder() = default;

  // Decodes the picture into its decode surface.
  virtual platform::cuda::result decode_picture(const picture_params& picture) {
    (void)picture;
    return platform::cuda::result::invalid_handle;
  }
  // The NV12 surface of a decoded picture (luma rows, then the interleaved
  // chroma rows, `pitch` bytes apart) as a device address; it stays put until
  // unmapped or decoded over.
  virtual platform::cuda::result map_video_frame(std::int32_t picture_index, platform::cuda::device_ptr& pointer,
                                                 std::uint32_t& pitch) {
    (void)picture_index;
    (void)pointer;
    (void)pitch;
    return platform::cuda::result::invalid_handle;
  }
  virtual platform::cuda::result unmap_video_frame(platform::cuda::device_ptr pointer) {
    (void)pointer;
    return platform::cuda::result::invalid_handle;
  }
};

// Makes a decoder for the record; null when it cannot.
using decoder_factory = std::function<std::unique_ptr<video_decoder>(const decoder_create_info&)>;

// Installs the factory (an empty one: none) and returns the one it replaces.
decoder_factory set_decoder_factory(decoder_factory factory);
// A decoder from the installed factory; null when none is installed or it fails.
std::unique_ptr<video_decoder> create_decoder(const decoder_create_info& info);

// Installs the factory of the libavcodec H.264 decoder (avcodec_decoder.cpp)
// once per process, unless a factory is installed already.
void install_h264_decoder();
// Slice threads of the H.264 decoders made from now on (1: none; 0: one per processor).
void set_h264_slice_threads(int threads);

}  // namespace platform::nvcodec
