/*
 * Builds small QuickTime files in memory, atom inside atom, and checks which time scale and sample
 * duration the probe reports when asked for handler "vide" and codec "CFHD". The byte helpers nest
 * into tracks and movies, and the finished bytes reach the probe through a memory stream. Further
 * tests cut such files short, put broken headers in front of good tracks, and probe real clips by
 * path. Both probing helpers reduce the heap record to a plain pair of numbers.
 */
#include "oxel/video/mp4_frame_rate_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/cout_capture.h"
#include "tests/support/media_clips.h"

namespace oxel::video {
namespace {

using bytes = std::vector<std::uint8_t>;

// Appends the value big-endian, the byte order of every number in an MP4 or QuickTime header: 1001
// (0x3e9) becomes 00 00 03 e9.
void put32(bytes& b, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
// Copies exactly four characters and no terminator, so a shorter tag needs its padding written
// out, as in "url ".
void put_tag(bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The size field counts its own four bytes and the type as well as the payload, hence the 8: the
// 24-byte payload of mdhd gives an atom of size 32.
bytes atom(const char* type, const bytes& payload) {
  bytes b;
  put32(b, static_cast<std::uint32_t>(payload.size() + 8));
  put_tag(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
bytes cat(std::initializer_list<bytes> parts) {
  bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// The time scale is the fourth word, after the version and flags and the two dates; 9000 is the
// media duration, which no test expects back.
bytes mdhd(std::uint32_t time_scale) {
  bytes p;
  for (std::uint32_t v : {0u, 0u, 0u, time_scale, 9000u, 0u}) put32(p, v);
  return atom("mdhd", p);
}
bytes hdlr(const char* handler, const char* component = "mhlr") {
  bytes p;
  put32(p, 0);
  put_tag(p, component);
  put_tag(p, handler);
  put32(p, 0);
  return atom("hdlr", p);
}
bytes stsd(const char* codec) {
  bytes p;
  put32(p, 0);
  put32(p, 1);
  put32(p, 86);
  put_tag(p, codec);
  p.resize(p.size() + 70, 0);
  return atom("stsd", p);
}
// Each entry is a run: how many samples in a row share one duration, then that duration in time
// scale units.
bytes stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
  bytes p;
  put32(p, 0);
  put32(p, static_cast<std::uint32_t>(entries.size()));
  for (auto [count, delta] : entries) put32(p, count), put32(p, delta);
  return atom("stts", p);
}
// Two more hdlr atoms follow the media handler inside minf and come before the sample table. The
// matching tracks give their duration only if these do not undo the match made on the first one.
bytes track(const char* handler, std::uint32_t time_scale, const char* codec, const bytes& time_table) {
  return atom("trak", atom("mdia", cat({mdhd(time_scale), hdlr(handler),
                                        atom("minf", cat({hdlr("alis"), hdlr("url ", "dhlr"), atom("stbl", cat({stsd(codec), time_table}))}))})));
}
bytes movie(std::initializer_list<bytes> tracks) {
  return cat({atom("ftyp", {'q', 't', ' ', ' ', 0, 0, 0, 0}), atom("moov", cat(tracks))});
}

struct found {
  std::uint32_t time_scale;
  std::uint32_t duration;
};

// Runs the probe over a memory stream. An empty input still gets a one-byte buffer, so that
// fmemopen has a valid pointer, while the length passed stays 0.
found probe_bytes(const bytes& b) {
  // A copy: fmemopen wants a writable buffer.
  bytes copy = b.empty() ? bytes(1) : b;
  std::FILE* file = fmemopen(copy.data(), b.size(), "rb");
  auto* record = mp4_frame_rate_probe_file(file, "vide", "CFHD");
  // The numbers are copied out first, because the record is gone after the free.
  const found f{record->track_time_scale, record->sample_duration};
  mp4_frame_rate_probe_free(record);
  return f;
}

found probe_path(const std::string& path) {
  auto* record = mp4_frame_rate_probe(path, "vide", "CFHD");
  const found f{record->track_time_scale, record->sample_duration};
  mp4_frame_rate_probe_free(record);
  return f;
}

// 300 samples of 1001 units at 30000 units a second, which is about 29.97 frames a second.
const bytes cineform_track = track("vide", 30000, "CFHD", stts({{300, 1001}}));

TEST(mp4_frame_rate_probe, finds_the_matching_track_and_its_last_multi_sample_delta) {
  bytes big_free;  // an atom with a 64-bit size, skipped whole
  put32(big_free, 1);
  put_tag(big_free, "free");
  put32(big_free, 0);
  // The real size, as the low half of the 64-bit field: 16 bytes of header and 8 of payload make
  // 24.
  put32(big_free, 24);
  put32(big_free, 0xdeadbeef);
  put32(big_free, 0x6d6f6f76);  // "moov" inside the skipped atom must not be read
  // The time scale is reported even where no duration is. Entries that count a single sample are
  // passed over, so {5, 20}, {1, 99}, {7, 25} gives 25, and a track of another codec leaves the
  // duration at 0.
  const struct {
    const char* what;
    bytes file;
    found expected;
  } cases[] = {
      {"one CineForm track", movie({cineform_track}), {30000, 1001}},
      {"counts of 1 only", movie({track("vide", 30000, "CFHD", stts({{1, 1001}, {1, 2002}}))}), {30000, 0}},
      {"last multi-sample entry wins", movie({track("vide", 600, "CFHD", stts({{5, 20}, {1, 99}, {7, 25}}))}),
       {600, 25}},
      {"another codec clears the handler", movie({track("vide", 12800, "avc1", stts({{250, 512}}))}), {12800, 0}},
      {"sound track first, its scale replaced",
       movie({track("soun", 48000, "CFHD", stts({{1000, 1024}})), cineform_track}), {30000, 1001}},
      {"64-bit size atom skipped", cat({big_free, movie({cineform_track})}), {30000, 1001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const found f = probe_bytes(c.file);
    EXPECT_EQ(f.time_scale, c.expected.time_scale);
    EXPECT_EQ(f.duration, c.expected.duration);
  }
  mp4_frame_rate_probe_record record;
  record.track_time_scale = 30000;
  record.sample_duration = 1001;
  EXPECT_EQ(mp4_probe_frame_rate(record), static_cast<float>(30000.0 / 1001.0));
  // A duration of 0 means that none was found; the rate is then 0 and not the result of a division
  // by zero.
  record.sample_duration = 0;
  EXPECT_EQ(mp4_probe_frame_rate(record), 0.0f);
}

TEST(mp4_frame_rate_probe, impossible_headers_end_the_walk) {
  // A good movie follows each broken header. Reading on into it would give 30000 and 1001, so the
  // zeros show that the walk stopped.
  const bytes tail = movie({cineform_track});
  bytes zero_size, tiny, bad_type, tiny_64;
  put32(zero_size, 0), put_tag(zero_size, "free");  // runs to the end of the file
  put32(tiny, 4), put_tag(tiny, "free");            // smaller than its header
  put32(bad_type, 16), put_tag(bad_type, "fr\x01e");
  // A 64-bit size of 15 is one less than the 16 bytes the long header itself takes.
  put32(tiny_64, 1), put_tag(tiny_64, "free"), put32(tiny_64, 0), put32(tiny_64, 15);
  for (const auto* head : {&zero_size, &tiny, &bad_type, &tiny_64}) {
    const found f = probe_bytes(cat({*head, tail}));
    EXPECT_EQ(f.time_scale, 0u);
    EXPECT_EQ(f.duration, 0u);
  }
  // The same inside a container: the fields found before it stay.
  const bytes inner = atom("moov", cat({atom("trak", atom("mdia", cat({mdhd(25), hdlr("vide"), tiny}))),
                                        cineform_track}));
  // The time scale of 25 comes from the first track. A value of 30000 would mean that the walk had
  // left the broken container and gone on to the next track.
  EXPECT_EQ(probe_bytes(inner).time_scale, 25u);
  EXPECT_EQ(probe_bytes(inner).duration, 0u);
}

// The sound track has a run of nine samples with duration 1, so a reported 1 would mean that the
// wrong handler was matched. A number cut in half by the end of the file must not show up either,
// which is why only whole values are accepted.
TEST(mp4_frame_rate_probe, every_truncation_walks_to_a_prefix_of_the_result) {
  const bytes file = movie({track("soun", 44100, "CFHD", stts({{9, 1}})), cineform_track});
  for (std::size_t n = 0; n <= file.size(); ++n) {
    const found f = probe_bytes(bytes(file.begin(), file.begin() + static_cast<long>(n)));
    EXPECT_TRUE(f.duration == 0 || f.duration == 1001) << n;
    EXPECT_TRUE(f.time_scale == 0 || f.time_scale == 44100 || f.time_scale == 30000) << n;
  }
  EXPECT_EQ(probe_bytes(file).duration, 1001u);
}

TEST(mp4_frame_rate_probe, files_written_by_ffmpeg) {
  const std::string cineform = oxel::test::media_clip(
      "probe_cfhd.mov", "-f lavfi -i testsrc2=size=64x48:rate=30000/1001 -frames:v 3 -c:v cfhd -pix_fmt yuv422p10");
  const std::string h264 = oxel::test::media_clip(
      "probe_h264.mp4", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v libx264 -pix_fmt yuv420p");
  ASSERT_FALSE(cineform.empty());
  ASSERT_FALSE(h264.empty());
  const found f = probe_path(cineform);
  EXPECT_EQ(f.time_scale, 30000u);
  EXPECT_EQ(f.duration, 1001u);
  EXPECT_EQ(probe_path(h264).duration, 0u);
  // Every truncation of the real file walks without a fault.
  std::ifstream in(cineform, std::ios::binary);
  const bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Steps one byte at a time through the first 64 and the last 4096 bytes, and 61 at a time
  // between them to keep the run short. By default ffmpeg writes the moov atom of such a file at
  // its end, where the fine steps are.
  for (std::size_t n = 0; n < whole.size(); n += (n < 64 || n + 4096 > whole.size()) ? 1 : 61) {
    const found t = probe_bytes(bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
    ASSERT_TRUE(t.duration == 0 || t.duration == 1001) << n;
  }
}

// A file that cannot be opened still yields a record, which probe_path reads without a null check.
TEST(mp4_frame_rate_probe, missing_file_gives_an_empty_record_and_one_message) {
  oxel::test::cout_capture out;
  const found f = probe_path("/nonexistent/folder/clip.mov");
  EXPECT_EQ(f.time_scale, 0u);
  EXPECT_EQ(f.duration, 0u);
  EXPECT_NE(out.text().find("Could not open /nonexistent/folder/clip.mov for input"), std::string::npos);
  // Freeing a null record has to be harmless.
  mp4_frame_rate_probe_free(nullptr);
}

}  // namespace
}  // namespace oxel::video
