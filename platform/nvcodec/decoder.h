#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cuda/context.h"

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

// A decoder made by the codec layer; the codec layer defines what it does.
class video_decoder {
 public:
  virtual ~video_decoder() = default;
};

// Makes a decoder for the record; null when it cannot.
using decoder_factory = std::function<std::unique_ptr<video_decoder>(const decoder_create_info&)>;

// Installs the factory (an empty one: none) and returns the one it replaces.
decoder_factory set_decoder_factory(decoder_factory factory);
// A decoder from the installed factory; null when none is installed or it fails.
std::unique_ptr<video_decoder> create_decoder(const decoder_create_info& info);

}  // namespace platform::nvcodec
