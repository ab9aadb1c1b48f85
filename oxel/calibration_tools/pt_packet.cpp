// The text of the real-time calibration's pose datagrams.
#include "oxel/calibration_tools/pt_packet.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "oxel/math/matrix_io.h"
#include "oxel/xml_utils.h"

namespace oxel::calibration {

namespace {

// Whitespace-separated tokens of the datagram, in order.
class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}

  // The next token; false at the end of the text.
  bool next(std::string_view& token) {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    token = text_.substr(start, pos_ - start);
    return true;
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A 32-bit id written signed or unsigned: 4294967295 reads back as -1. A
// token that is no whole number leaves the value.
void read_id(std::string_view token, std::int32_t& value) {
  long long number = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (error != std::errc() || end != token.data() + token.size()) return;
  if (number < -2147483648LL || number > 4294967295LL) return;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

void read_double(std::string_view token, double& value) {
  double number = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (error != std::errc() || end != token.data() + token.size()) return;
  value = number;
}

// A closing tag checked by the tagged text's one rule (`token` empty: the
// text ended first); reading goes on.
void expect_close(std::string_view token, std::string_view close) {
  xml_utils::record_closes(std::string(token), std::string(close));
}

}  // namespace

std::string write_pt_packet(const pt_packet& packet) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  using math::operator<<;
  out << "<pt_packet>\n";
  out << "<sg_id> " << packet.sg_id << " </sg_id>\n";
  out << "<pak_id> " << static_cast<std::uint32_t>(packet.pak_id) << " </pak_id>\n";
  out << "<vc_ref_id> " << static_cast<std::uint32_t>(packet.vc_ref_id) << " </vc_ref_id>\n";
  out << "<pt_m> " << packet.pt_m << " </pt_m>\n";
  out << "<pe> " << packet.pe << " </pe>\n";
  out << "</pt_packet>\n";
  return out.str();
}

bool parse_pt_packet(std::string_view text, pt_packet& packet) {
  token_reader tokens(text);
  std::string_view token;
  if (!tokens.next(token) || token != "<pt_packet>") return false;
  pt_packet read;
  // A closing tag out of place is bad input: one warning names the
  // datagram, and reading goes on.
  const xml_utils::record_scope record([] { return std::string("pose datagram <pt_packet>"); }, "calibration");
  // Each field: its value, then its closing tag (the token after the value,
  // empty at the end of the text).
  const auto value_then_close = [&](std::string_view close, auto&& store) {
    std::string_view value;
    if (!tokens.next(value)) value = {};
    store(value);
    if (!tokens.next(token)) token = {};
    expect_close(token, close);
  };
  bool closed = false;
  while (tokens.next(token)) {
    if (token == "<sg_id>") {
      value_then_close("</sg_id>", [&](std::string_view v) { read_id(v, read.sg_id); });
    } else if (token == "<pak_id>") {
      value_then_close("</pak_id>", [&](std::string_view v) { read_id(v, read.pak_id); });
    } else if (token == "<vc_ref_id>") {
      value_then_close("</vc_ref_id>", [&](std::string_view v) { read_id(v, read.vc_ref_id); });
    } else if (token == "<pt_m>") {
      for (int i = 0; i < 16; ++i) {
        std::string_view value;
        if (!tokens.next(value)) break;
        read_double(value, read.pt_m(i / 4, i % 4));
      }
      if (!tokens.next(token)) token = {};
      expect_close(token, "</pt_m>");
    } else if (token == "<pe>") {
      value_then_close("</pe>", [&](std::string_view v) { read_double(v, read.pe); });
    }
    // A field whose closing tag is missing may have taken the packet's.
    if (token == "</pt_packet>") {
      closed = true;
      break;
    }
  }
  if (!closed) expect_close({}, "</pt_packet>");
  packet = read;
  return true;
}

bool is_applicable_pose(const pt_packet& packet) {
  // The text keeps six significant digits: a written rotation is orthonormal
  // to about 1e-6.
  constexpr double tolerance = 1e-4;
  const math::matrix<4, 4, double>& m = packet.pt_m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) return false;
  if (!std::isfinite(packet.pe)) return false;
  for (int c = 0; c < 4; ++c)
    if (std::fabs(m(3, c) - (c == 3 ? 1.0 : 0.0)) > tolerance) return false;
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      double dot = 0.0;
      for (int r = 0; r < 3; ++r) dot += m(r, a) * m(r, b);
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > tolerance) return false;
    }
  const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                     m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                     m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
  return det > 0.0;
}

}  // namespace oxel::calibration
