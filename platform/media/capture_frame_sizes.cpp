#include "platform/media/capture_frame_sizes.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <regex>
#include <sstream>

#include "platform/media/capture_source.h"

namespace platform::media {

namespace {

// A side as the listing gives it; 0 (no size) for digits beyond an int or
// beyond the largest side a frame can have.
int side_of(const std::ssub_match& digits) {
  int side = 0;
  const char* first = &*digits.first;
  const auto [end, error] = std::from_chars(first, first + digits.length(), side);
  if (error != std::errc() || end != first + digits.length() || side > max_listed_frame_side) return 0;
  return side;
}

void add_once(std::vector<frame_size>& sizes, frame_size size) {
  if (size.width <= 0 || size.height <= 0) return;
  if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) sizes.push_back(size);
}

// The listing goes out through FFmpeg's log, a piece at a time: while a
// probe runs, what its own context logs is collected; everything else goes
// on to FFmpeg's default handler.
struct listing_capture {
  std::mutex probe;  // one probe at a time
  // Read by every thread that logs while a probe runs.
  std::atomic<const void*> context{nullptr};
  std::string text;
};

listing_capture& capture() {
  static listing_capture c;
  return c;
}

void collect_listing(void* avcl, int level, const char* format, va_list arguments) {
  listing_capture& c = capture();
  if (avcl != nullptr && avcl == c.context.load()) {
    if (level > AV_LOG_INFO) return;
    char piece[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int n = std::vsnprintf(piece, sizeof piece, format, copy);
    va_end(copy);
    if (n > 0) c.text.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
    return;
  }
  av_log_default_callback(avcl, level, format, arguments);
}

}  // namespace

std::vector<frame_size> parse_v4l2_frame_sizes(const std::string& listing) {
  static const std::regex discrete(R"((?:^|\s)(\d+)x(\d+)(?=\s|$))");
  static const std::regex stepwise(R"(\{(\d+)-(\d+),\s*\d+\}x\{(\d+)-(\d+),\s*\d+\})");
  std::vector<frame_size> sizes;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // "Raw       :     yuyv422 :   YUYV 4:2:2 : sizes", or "Compressed: ...".
    const bool format_line = line.find("Raw") != std::string::npos || line.find("Compressed") != std::string::npos;
    const std::size_t last_colon = line.rfind(':');
    if (!format_line || last_colon == std::string::npos) continue;
    const std::string sizes_text = line.substr(last_colon + 1);
    std::smatch range;
    if (std::regex_search(sizes_text, range, stepwise)) {
      add_once(sizes, {side_of(range[2]), side_of(range[4])});
      add_once(sizes, {side_of(range[1]), side_of(range[3])});
      continue;
    }
    for (std::sregex_iterator it(sizes_text.begin(), sizes_text.end(), discrete), end; it != end; ++it)
      add_once(sizes, {side_of((*it)[1]), side_of((*it)[2])});
  }
  return sizes;
}

std::vector<frame_size> list_frame_sizes(const capture_input& input) {
  if (input.format != "video4linux2" && input.format != "v4l2") return {};
  avdevice_register_all();
  const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
  if (v4l2 == nullptr) return {};
  listing_capture& c = capture();
  const std::lock_guard<std::mutex> probe(c.probe);
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr) return {};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "list_formats", "all", 0);
  // Installed once and kept: outside a probe it passes every line on as
  // FFmpeg's own handler would, and threads that log never see it swapped.
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(collect_listing); });
  c.text.clear();
  c.context = context;
  // The option makes the open print the listing and give up; a camera
  // that is gone or busy prints nothing.
  if (avformat_open_input(&context, input.url.c_str(), v4l2, &options) >= 0) avformat_close_input(&context);
  c.context = nullptr;
  av_dict_free(&options);
  return parse_v4l2_frame_sizes(c.text);
}

}  // namespace platform::media
