// A number read by text_section::read_number is what the stream's own
// extraction gives: the same value (or the value left as it was), the same
// state of the stream and the same place after it, in a string stream, in a
// view of one, in a view of a view and in a view read in chunks.
#include "oxel/stream_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/text_section.h"

namespace oxel::text_section {
namespace {

template <typename T>
struct number_read {
  bool read = false;
  T value{};
  std::ios::iostate state = std::ios::goodbit;
  std::istream::pos_type at = -1;
  std::string next;
  bool operator==(const number_read& other) const {
    const auto bits = [](T v) {
      if constexpr (sizeof(T) == 8) return std::bit_cast<std::uint64_t>(v);
      else if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(v);
      else return std::bit_cast<std::uint16_t>(v);
    };
    return read == other.read && bits(value) == bits(other.value) && state == other.state && at == other.at &&
           next == other.next;
  }
};

template <typename T>
std::ostream& operator<<(std::ostream& out, const number_read<T>& r) {
  return out << "read " << r.read << " value " << +r.value << " state " << r.state << " at "
             << static_cast<std::streamoff>(r.at) << " next \"" << r.next << '"';
}

// Reads two numbers from `in` with `read_one`, each over a value of 7 (what
// a failed read leaves), and after each where the stream stands and the word
// that follows (the stream's state put back before it is read).
template <typename T, typename Read>
std::vector<number_read<T>> two_numbers(std::istream& in, Read read_one) {
  std::vector<number_read<T>> seen;
  for (int i = 0; i < 2; ++i) {
    number_read<T> r;
    r.value = T(7);
    r.read = read_one(in, r.value);
    r.state = in.rdstate();
    in.clear();
    r.at = in.tellg();
    in.seekg(r.at);
    in.setstate(r.state);
    // The word after it, read without moving the stream.
    if (in.good()) {
      const auto here = in.tellg();
      in >> r.next;
      in.clear();
      in.seekg(here);
      in.setstate(r.state);
    }
    seen.push_back(r);
  }
  return seen;
}

// A string buffer that is not one to the views: they read it in chunks.
class chunked_buffer : public std::stringbuf {
 public:
  explicit chunked_buffer(const std::string& text) : std::stringbuf(text, std::ios::in) {}
};

template <typename T>
void expect_read_as_the_stream_reads(const std::string& text) {
  const auto own = [](std::istream& in, T& v) { return static_cast<bool>(in >> v); };
  const auto fast = [](std::istream& in, T& v) { return read_number(in, v); };
  std::istringstream plain(text);
  const auto expected = two_numbers<T>(plain, own);
  std::istringstream again(text);
  EXPECT_EQ(two_numbers<T>(again, fast), expected) << '"' << text << "\" in a string stream";
  // In views that end where the text does, over a longer text.
  const std::string longer = text + " 5 past the view";
  const auto view_end = static_cast<std::streamoff>(text.size());
  std::istringstream under_own(longer);
  bounded_stream own_view(under_own, view_end);
  const auto expected_in_view = two_numbers<T>(own_view, own);
  std::istringstream under(longer);
  bounded_stream view(under, view_end);
  EXPECT_EQ(two_numbers<T>(view, fast), expected_in_view) << '"' << text << "\" in a view";
  std::istringstream under_outer(longer);
  bounded_stream outer(under_outer, view_end);
  bounded_stream inner(outer, view_end);
  EXPECT_EQ(two_numbers<T>(inner, fast), expected_in_view) << '"' << text << "\" in a view of a view";
  chunked_buffer chunks(longer);
  std::istream chunked(&chunks);
  bounded_stream chunked_view(chunked, view_end);
  EXPECT_EQ(two_numbers<T>(chunked_view, fast), expected_in_view) << '"' << text << "\" in a view read in chunks";
}

TEST(stream_numbers, a_number_is_read_as_the_streams_own_extraction_reads_it) {
  const char* const texts[] = {
      "12 34", " \t\n-5 x", "+5 6", "007 8", "5</a> 6", "<a>5 6", "5.5 6", "1e5 6", "1.5e-3 2", "-.5 6",
      ". 6", "- 6", "-- 5", "5- 6", "1e 6", "1e+ 6", "1e+5 6", "1.e5 6", "00.5e1 6", "5.. 6", "1e5.5 6",
      "inf 6", "nan 6", "0x1A 6", "99999999999 6", "-2147483649 6", "2147483648 6", "4294967296 6",
      "18446744073709551616 6", "-9223372036854775809 6", "1e400 6", "-1e400 6", "1e-400 6", "4.9e-324 6",
      "1e-310 6", "3.5e38 6", "1e-40 6", "1.17549435e-38 6", "-0 6", "-0.0 6", "0.1 0.2", "0e5 6",
      "0.000 6", "42", "  42", "", "   ", "abc 5", "5", "7 8 ",
  };
  for (const char* text : texts) {
    expect_read_as_the_stream_reads<int>(text);
    expect_read_as_the_stream_reads<unsigned>(text);
    expect_read_as_the_stream_reads<short>(text);
    expect_read_as_the_stream_reads<std::int64_t>(text);
    expect_read_as_the_stream_reads<std::uint64_t>(text);
    expect_read_as_the_stream_reads<double>(text);
    expect_read_as_the_stream_reads<float>(text);
  }
}

TEST(stream_numbers, numbers_across_the_chunks_of_a_view_read_as_the_stream_reads_them) {
  // Numbers of every length, so that some stand across each chunk's end.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 100003) + (i % 5 == 0 ? ".25 " : "\n");
  const auto read_all = [&text](auto read_one) {
    chunked_buffer chunks(text + " past");
    std::istream chunked(&chunks);
    bounded_stream view(chunked, static_cast<std::streamoff>(text.size()));
    std::vector<double> values;
    double value = 0;
    while (read_one(view, value)) values.push_back(value);
    return std::make_pair(values, view.rdstate());
  };
  const auto own = read_all([](std::istream& in, double& v) { return static_cast<bool>(in >> v); });
  const auto fast = read_all([](std::istream& in, double& v) { return read_number(in, v); });
  ASSERT_EQ(own.first.size(), 3000u);
  EXPECT_EQ(fast, own);
}

TEST(stream_numbers, a_stream_that_reads_numbers_its_own_way_is_left_to_its_extraction) {
  // Hexadecimal, a failed stream and a decimal comma each give what the
  // stream's extraction gives.
  std::istringstream under("10 1,5 ");
  bounded_stream hex(under, 8);
  hex >> std::hex;
  int value = 0;
  EXPECT_TRUE(read_number(hex, value));
  EXPECT_EQ(value, 16);
  std::istringstream failed_under("10 ");
  bounded_stream failed(failed_under, 3);
  failed.setstate(std::ios::failbit);
  value = 3;
  EXPECT_FALSE(read_number(failed, value));
  EXPECT_EQ(value, 3);
  struct comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // Where the decimal point is a comma, a point ends the number.
  std::istringstream comma_under("1.5 ");
  bounded_stream commas(comma_under, 4);
  commas.imbue(std::locale(std::locale::classic(), new comma));
  double number = 0;
  EXPECT_TRUE(read_number(commas, number));
  EXPECT_EQ(number, 1.0);
  std::string rest;
  commas >> rest;
  EXPECT_EQ(rest, ".5");
}

}  // namespace
}  // namespace oxel::text_section
