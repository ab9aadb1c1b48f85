/*
 * Finds a frame rate by walking a file's atoms in one flat loop, without recursion. Containers are
 * entered by stepping over their header, other atoms are skipped by size, and a few are read on
 * the way. What is known of the current track lives in current_handler_: hdlr sets it, stsd clears
 * it on a codec mismatch, and stts counts while it still matches, so the result depends on these
 * atoms coming in that order. The caller gets a record in any case, and a sample duration of 0
 * means nothing was found.
 */
#include "oxel/video/mp4_frame_rate_probe.h"

#include <cstring>
#include <iostream>
#include <limits>

#include "oxel/log_stream.h"

namespace oxel::video {
namespace {

using fourcc = std::uint32_t;

// Packs the first character into the top byte, as be32 does with file bytes, so the two compare
// directly: "vide" becomes 0x76696465.
constexpr fourcc tag(const char* t) {
  return static_cast<fourcc>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<fourcc>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<fourcc>(static_cast<unsigned char>(t[2])) << 8 | static_cast<unsigned char>(t[3]);
}

bool is_atom_char(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

bool is_container(fourcc type) {
  for (const char* t : {"moov", "trak", "mdia", "minf", "dinf", "stbl", "gmin", "alis"})
    if (type == tag(t)) return true;
  return false;
}

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Reads exactly `count` bytes at the file's position; false on a short read.
bool read_exact(std::FILE* file, std::uint8_t* out, std::size_t count) {
  return std::fread(out, 1, count, file) == count;
}

class walker {
 public:
  walker(std::FILE* file, fourcc handler, fourcc codec, mp4_frame_rate_probe_record& record)
      : file_(file), wanted_handler_(handler), wanted_codec_(codec), record_(record) {}

  void run() {
    // The file size bounds the walk and gives the length of an atom that runs to the end.
    if (std::fseek(file_, 0, SEEK_END) != 0) return;
    const long end = std::ftell(file_);
    if (end < 0) return;
    file_size_ = static_cast<std::uint64_t>(end);
    std::uint64_t offset = 0;
    while (offset < file_size_) {
      if (!seek(offset)) return;
      std::uint8_t header[16];
      if (!read_exact(file_, header, 8)) return;
      std::uint64_t size = be32(header);
      const fourcc type = be32(header + 4);
      for (int i = 4; i < 8; ++i)
        if (!is_atom_char(header[i])) return;
      std::uint64_t header_size = 8;
      // A size of 1 means the real size follows the type as 64 bits, which makes the header 16
      // bytes long.
      if (size == 1) {
        if (!read_exact(file_, header + 8, 8)) return;
        size = static_cast<std::uint64_t>(be32(header + 8)) << 32 | be32(header + 12);
        header_size = 16;
      } else if (size == 0) {
        size = file_size_ - offset;  // the atom runs to the end of the file
      }
      // A size that does not cover its own header, such as 5, would put the next offset inside
      // this header.
      if (size < header_size) return;
      if (is_container(type)) {
        // The next offset is the first child: a container at 32 with an 8-byte header continues at
        // 40. Its end needs no tracking, since its last child ends where the next sibling starts.
        offset += header_size;
        continue;
      }
      if (!read_atom(type)) return;
      // Every step moves forward by at least one header.
      if (size > file_size_ - offset) return;
      // The check above subtracts instead of adding, so a 64-bit size near the maximum cannot wrap
      // this sum. The next pass seeks to an absolute offset, so it does not matter how far
      // read_atom read.
      offset += size;
    }
  }

 private:
  bool seek(std::uint64_t offset) {
    // std::fseek takes a long, so an offset beyond its range ends the walk instead of being cut
    // short by the cast.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return false;
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
  }

  // false when a read inside the atom returned nothing: the walk ends.
  bool read_atom(fourcc type) {
    std::uint8_t b[24];
    if (type == tag("mdhd")) {
      if (!read_exact(file_, b, 24)) return false;
      // Version 1 carries 64-bit times: the time scale follows them.
      record_.track_time_scale = b[0] == 1 ? be32(b + 20) : be32(b + 12);
    } else if (type == tag("hdlr")) {
      if (!read_exact(file_, b, 12)) return false;
      // Data handlers ("alis", or "url " as other writers name theirs) do
      // not change the track's media handler.
      const fourcc handler = be32(b + 8);
      if (handler != tag("alis") && be32(b + 4) != tag("dhlr")) current_handler_ = handler;
    } else if (type == tag("stsd") && has_handler()) {
      if (!read_exact(file_, b, 16)) return false;
      // Bytes 12 to 15 are the format of the first sample entry, after version and flags, entry
      // count and entry size. Clearing the handler makes the stts of this track pass unread.
      if (be32(b + 12) != wanted_codec_) current_handler_ = 0;
    } else if (type == tag("stts") && has_handler()) {
      if (!read_exact(file_, b, 8)) return false;
      const std::uint32_t entries = be32(b + 4);
      for (std::uint32_t i = 0; i < entries; ++i) {
        if (!read_exact(file_, b, 8)) return false;
        // Entries are pairs of sample count and delta. A count of 1 is passed over, so an odd last
        // sample does not decide the rate: (100, 1001) followed by (1, 500) leaves 1001. Among
        // longer runs the last one wins.
        if (be32(b) > 1) record_.sample_duration = be32(b + 4);
      }
    }
    return true;
  }

  bool has_handler() const { return current_handler_ != 0 && current_handler_ == wanted_handler_; }

  std::FILE* file_;
  fourcc wanted_handler_;
  fourcc wanted_codec_;
  mp4_frame_rate_probe_record& record_;
  std::uint64_t file_size_ = 0;
  fourcc current_handler_ = 0;  // none
};

}  // namespace

mp4_frame_rate_probe_record* mp4_frame_rate_probe_file(std::FILE* file, const char* handler_type,
                                                       const char* codec) {
  auto* record = new mp4_frame_rate_probe_record;
  // Stored before the arguments are checked, so freeing the record closes the file even when no
  // walk took place.
  record->file = file;
  // tag reads four characters, so shorter strings must not reach it; characters after the fourth
  // are ignored.
  if (!file || !handler_type || !codec || std::strlen(handler_type) < 4 || std::strlen(codec) < 4) return record;
  walker(file, tag(handler_type), tag(codec), *record).run();
  return record;
}

mp4_frame_rate_probe_record* mp4_frame_rate_probe(const std::string& path, const char* handler_type,
                                                  const char* codec) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    // Nothing found: the caller falls back to its default rate.
    std::cout << "Could not open " << path << " for input" << std::endl;
    log_warning << "mp4_frame_rate_probe - could not open " << path << log_end;
    return new mp4_frame_rate_probe_record;
  }
  return mp4_frame_rate_probe_file(file, handler_type, codec);
}

void mp4_frame_rate_probe_free(mp4_frame_rate_probe_record* record) {
  if (!record) return;
  if (record->file) std::fclose(record->file);
  delete record;
}

float mp4_probe_frame_rate(const mp4_frame_rate_probe_record& record) {
  // Avoids the division by zero; otherwise a time scale of 24000 and a duration of 1001 give about
  // 23.976.
  if (record.sample_duration == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(record.track_time_scale) / record.sample_duration);
}

}  // namespace oxel::video
