// H.264 frame records of own-format clips decoded through the decoder seam
// (libavcodec's h264 fed one parsed picture at a time, NV12 into the decode
// surfaces), against libavcodec decoding the same elementary stream whole,
// as `ffmpeg -benchmark -threads N -i source.h264 -f null -` does (the
// stream is written beside the clip to run that by hand). Counters:
// records/s, reference frames/s and "ratio" (goal: at least 0.95).
// Argument: slice threads (1, or 8 on the 8-slice stream). The clip
// (1920 x 1080, GOP 25, 8 slices, VCI_H264_BENCH_FRAMES frames, 50 by
// default) is written once into "vci_h264_bench" under the working folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/system/win32/file_facts.h"
#include "oxel/video/h264_record.h"
#include "oxel/video/h264_vci_writer.h"
#include "oxel/video/vci_info.h"
#include "platform/media/h264_codec.h"
#include "platform/nvcodec/decoder.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Builds a synthetic clip once per process, then times its frame records through the installed
// decoder and compares that rate with a whole-stream decode. The writer yields two forms of the
// same pictures: records parsed back from the data file, and the elementary stream kept in memory.
// Both benchmark rows share this one static clip. The benchmark must obtain the clip before it
// measures the reference rate, since the reference timer starts before its own clip lookup. Empty
// records mean that preparation failed, and the row is skipped.
struct bench_clip {
  std::vector<oxel::video::h264_frame_record> records;
  std::vector<std::uint8_t> stream;
};

const bench_clip& clip() {
  static const bench_clip made = [] {
    bench_clip c;
    const char* text = std::getenv("VCI_H264_BENCH_FRAMES");
    const int frames = text ? std::max(1, std::atoi(text)) : 50;
    std::filesystem::create_directories("vci_h264_bench");
    const std::string path = "vci_h264_bench/clip.vci";
    oxel::video::h264_vci_writer writer;
    oxel::video::h264_vci_writer::settings s;
    s.width = 1920;
    s.height = 1080;
    s.gop = 25;
    s.slices = 8;
    s.fast = false;
    if (!writer.open(path, s)) return c;
    platform::media::yuv420_picture picture;
    picture.width = 1920;
    picture.height = 1080;
    picture.bytes.resize(1920 * 1080 * 3 / 2);
    for (int k = 0; k < frames; ++k) {
      // A diagonal gradient that moves by 3 levels per frame and wraps at 256, so successive
      // pictures differ. With k = 2, column 16 of row 8 gives 16 / 8 + 8 / 4 + 6 = 10. The same
      // formula runs on through the chroma bytes.
      for (std::size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = static_cast<std::uint8_t>((i % 1920) / 8 + (i / 1920) / 4 + 3 * k);
      writer.write_frame(picture);
    }
    writer.close();
    c.stream = writer.get_elementary_stream();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file.
    std::ofstream("vci_h264_bench/source.h264", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.stream.data()), static_cast<std::streamsize>(c.stream.size()));
    std::ifstream info_file(path, std::ios::binary);
    oxel::video::vci_info info;
    info_file >> info;
    std::ifstream data("vci_h264_bench/clip0.vcd", std::ios::binary);
    const std::uint64_t size = oxel::win32::get_file_size("vci_h264_bench/clip0.vcd");
    for (const std::uint64_t offset : info.get_h264_info()->frame_offsets) {
      oxel::video::h264_frame_record r;
      // Records that fail to parse are left out, so there can be fewer records than written
      // frames.
      if (oxel::video::read_h264_record(data, size, offset, false, r) == oxel::video::h264_record_error::none)
        c.records.push_back(std::move(r));
    }
    return c;
  }();
  return made;
}

double reference_frames_per_s(int threads) {
  std::vector<platform::media::yuv420_picture> pictures;
  const auto start = clock_type::now();
  platform::media::decode_h264_stream(clip().stream, pictures, threads);
  return static_cast<double>(pictures.size()) / std::chrono::duration<double>(clock_type::now() - start).count();
}

void BM_vci_h264_decode(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const bench_clip& c = clip();
  if (c.records.empty()) {
    state.SkipWithError("the clip cannot be written");
    return;
  }
  platform::nvcodec::set_h264_slice_threads(threads);
  platform::nvcodec::install_h264_decoder();
  platform::nvcodec::decoder_create_info info;
  info.width = 1920;
  // Coded height in whole 16-line macroblock rows: 1080 / 16 = 67.5, rounded up to 68 rows, or
  // 1088 lines.
  info.height = 1088;
  info.decode_surfaces = 20;
  auto decoder = platform::nvcodec::create_decoder(info);
  if (!decoder) {
    state.SkipWithError("no decoder");
    return;
  }
  std::int64_t decoded = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = clock_type::now();
    int surface = 0;
    for (const auto& r : c.records) {
      platform::nvcodec::picture_params p;
      p.width_in_mbs = r.width_in_mbs;
      p.height_in_mbs = r.height_in_mbs;
      // Cycles through ten of the twenty surfaces: 1, 2, up to 9, then 0. Each pass starts again
      // at 1.
      surface = (surface + 1) % 10;
      p.curr_pic_idx = surface;
      p.intra = r.intra_pic_flag != 0;
      p.reference = r.ref_pic_flag != 0;
      // The parameters borrow the record's buffers without copying them; the static clip keeps
      // these alive throughout.
      p.bitstream = r.bitstream.data();
      p.bitstream_length = static_cast<std::uint32_t>(r.bitstream.size());
      p.slice_offsets = r.slice_offsets.data();
      p.slice_count = static_cast<std::uint32_t>(r.slice_offsets.size());
      p.codec_block = r.codec_block.data();
      // Only successful pictures count, while the time of failed ones still does, so failures
      // lower the rate.
      if (decoder->decode_picture(p) == platform::cuda::result::success) ++decoded;
    }
    seconds += std::chrono::duration<double>(clock_type::now() - start).count();
  }
  const double records_per_s = static_cast<double>(decoded) / seconds;
  const double reference = reference_frames_per_s(threads);
  state.counters["records/s"] = records_per_s;
  state.counters["reference frames/s"] = reference;
  state.counters["ratio"] = reference > 0 ? records_per_s / reference : 0.0;
  // Puts the thread count back to 1, as it is set outside the decoder object and could otherwise
  // outlast this row.
  platform::nvcodec::set_h264_slice_threads(1);
}
// Wall time is used because slice threads do work that the calling thread's CPU time would miss.
BENCHMARK(BM_vci_h264_decode)->Arg(1)->Arg(8)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
