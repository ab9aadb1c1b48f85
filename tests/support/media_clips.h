#pragma once
// Small media files made at test time with the ffmpeg program, kept in the
// test's working folder inside the build tree so that later test processes
// reuse them, and ffmpeg's own decodes of them as reference pictures.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace oxel::test {

// True when the file's data is on the disk. A full disk takes a write into
// memory and loses it when it comes to write it out: the writer saw no error,
// and the file is left empty.
inline bool reached_the_disk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  std::error_code error;
  return synced && std::filesystem::file_size(path, error) > 0 && !error;
}

// The path of `name` in the clip folder, made with the ffmpeg arguments
// (input and encoding options; the output path is appended) unless already
// there. Empty when ffmpeg failed or its file did not reach the disk: the
// folder keeps only whole clips, which the later runs in the build tree take.
inline std::string media_clip(const std::string& name, const std::string& arguments) {
  const std::filesystem::path folder = std::filesystem::current_path() / "media_clips";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / name;
  // An empty clip was lost to a full disk before its file was checked: made again.
  if (std::filesystem::exists(path) && std::filesystem::file_size(path, ignored) > 0) return path.string();
  // Parallel test processes: each writes its own file and renames it in place.
  const std::string temporary = (folder / (std::to_string(getpid()) + "_" + name)).string();
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + temporary + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !reached_the_disk(temporary)) {
    std::filesystem::remove(temporary, ignored);
    return {};
  }
  std::filesystem::rename(temporary, path, ignored);
  return std::filesystem::exists(path) ? path.string() : std::string();
}

// Four seconds of pictures and sound in `name`, the sound in `audio_codec`: a
// rising sweep on the left (its phase names the time to the sample) and a
// steady tone on the right.
inline std::string clip_with_sound(const std::string& name, const std::string& audio_codec) {
  return media_clip(name,
                    "-f lavfi -i testsrc2=size=64x48:rate=30 -f lavfi "
                    "-i 'aevalsrc=0.5*sin(2*PI*(200*t+100*t*t)+0.3)|0.3*sin(2*PI*330*t+0.5):s=48000:d=4' "
                    "-t 4 -c:v libx264 -pix_fmt yuv420p -g 15 -c:a " +
                        audio_codec);
}

// Reads the frames ffmpeg decodes from a file, one at a time, converted to
// a raw pixel format ("rgb24", "rgba"); top row first.
class ffmpeg_frames {
 public:
  ffmpeg_frames(const std::string& path, int width, int height, const std::string& pixel_format, int bytes_per_pixel)
      : frame_bytes_(static_cast<std::size_t>(width) * height * bytes_per_pixel) {
    // Bounded: a decoder that stalls ends, and so does the read of its output.
    const std::string command = "timeout 120 ffmpeg -nostdin -hide_banner -loglevel error -i '" + path +
                                "' -f rawvideo -pix_fmt " + pixel_format + " - 2>/dev/null";
    pipe_ = popen(command.c_str(), "r");
  }
  ~ffmpeg_frames() {
    if (pipe_) pclose(pipe_);
  }
  ffmpeg_frames(const ffmpeg_frames&) = delete;
  ffmpeg_frames& operator=(const ffmpeg_frames&) = delete;

  // The next frame; false after the last.
  bool next(std::vector<std::uint8_t>& frame) {
    if (!pipe_) return false;
    frame.resize(frame_bytes_);
    return std::fread(frame.data(), 1, frame_bytes_, pipe_) == frame_bytes_;
  }

 private:
  std::size_t frame_bytes_;
  FILE* pipe_ = nullptr;
};

// ffmpeg's decode of the first audio stream of a file as interleaved 32-bit
// floats, 48 kHz stereo (the audio output's format), after the filters
// (ffmpeg's -af argument) when given. Empty when ffmpeg failed.
inline std::vector<float> ffmpeg_samples(const std::string& path, const std::string& filters = {}) {
  // Bounded: a decoder that stalls ends, and so does the read of its output.
  const std::string command = "timeout 120 ffmpeg -nostdin -hide_banner -loglevel error -i '" + path + "' -vn " +
                              (filters.empty() ? std::string() : "-af '" + filters + "' ") +
                              "-ac 2 -ar 48000 -f f32le - 2>/dev/null";
  std::vector<float> samples;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return samples;
  float block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, sizeof(float), 4096, pipe)) > 0) samples.insert(samples.end(), block, block + n);
  if (pclose(pipe) != 0) samples.clear();
  return samples;
}

// Peak signal-to-noise ratio of the first three of every `stride` bytes.
inline double psnr_rgb(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels, int stride_a,
                       int stride_b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = static_cast<double>(a[i * stride_a + c]) - b[i * stride_b + c];
      sum += d * d;
    }
  const double mse = sum / (static_cast<double>(pixels) * 3.0);
  return mse <= 0.0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace oxel::test
