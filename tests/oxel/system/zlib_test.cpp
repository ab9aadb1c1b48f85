// Inflation of a whole compressed text.
#include "oxel/system/zlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// `text` deflated; raw without the zlib header, optionally with a preset dictionary.
std::string deflate_text(const std::string& text, bool raw, const std::string& dictionary = {}) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
  if (!dictionary.empty())
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A text that inflates to many 64-byte chunks and does not compress to nothing.
std::string sample_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "<line> " + std::to_string(i * 7919 % 1000) + " </line>\n";
  return text;
}

TEST(zlib_decompress, inflates_chunk_by_chunk_and_appends) {
  const std::string text = sample_text();
  for (const bool raw : {false, true}) {
    const std::string packed = deflate_text(text, raw);
    std::string out = "kept:";
    std::uint8_t buffer[64];
    EXPECT_EQ(oxel::zlib::decompress(packed, out, buffer, sizeof buffer, raw), 0) << raw;
    EXPECT_EQ(out, "kept:" + text) << raw;
    std::string own;
    EXPECT_EQ(oxel::zlib::decompress(packed, own, nullptr, 16384, raw), 0);
    EXPECT_EQ(own, text);
  }
}

TEST(zlib_decompress, faults_are_errors_and_keep_what_was_inflated) {
  const std::string text = sample_text();
  const std::string packed = deflate_text(text, false);
  std::string damaged = packed;
  for (std::size_t i = packed.size() / 3; i < packed.size() / 3 + 8; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  struct row {
    const char* name;
    std::string input;
    std::size_t limit;
    int code;
  };
  for (const row& r : std::vector<row>{{"damaged", damaged, oxel::zlib::max_inflated_size, Z_DATA_ERROR},
                                       {"cut short", packed.substr(0, packed.size() / 2),
                                        oxel::zlib::max_inflated_size, Z_DATA_ERROR},
                                       {"empty", "", oxel::zlib::max_inflated_size, Z_DATA_ERROR},
                                       {"not compressed", text, oxel::zlib::max_inflated_size, Z_DATA_ERROR},
                                       {"past the size limit", packed, 1000, Z_MEM_ERROR},
                                       {"preset dictionary", deflate_text(text, false, "<line>"),
                                        oxel::zlib::max_inflated_size, Z_DATA_ERROR}}) {
    std::string out;
    EXPECT_EQ(oxel::zlib::decompress(r.input, out, nullptr, 64, false, r.limit), r.code) << r.name;
    // Whatever came out of sound data is the start of the text (damaged
    // data may inflate wrong bytes before the fault shows).
    if (r.input != damaged) {
      EXPECT_EQ(text.compare(0, out.size(), out), 0) << r.name;
    }
    EXPECT_LE(out.size(), r.limit) << r.name;
  }
}

}  // namespace
