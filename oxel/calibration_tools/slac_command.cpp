/*
 * Writes and reads the text datagrams that carry a run's position and its stop.
 * format_slac_position builds the message, and parse_slac_command walks the tokens in one forward
 * pass, keeping one token of lookahead so that an absent group costs nothing. Damage inside a
 * datagram doesn't reject it: the result lists the closing tags not found.
 */
#include "oxel/calibration_tools/slac_command.h"

#include <cctype>
#include <charconv>
#include <cstddef>

namespace oxel::calibration {

namespace {

// Hands out the datagram's tokens one by one; an empty one once they are used up.
class token_reader {
 public:
  explicit token_reader(const std::string& text) : text_(text) {}

  std::string next() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  // Held by reference, so the text must outlive the reader.
  const std::string& text_;
  std::size_t at_ = 0;
};

std::optional<std::int32_t> to_integer(const std::string& token) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // std::from_chars takes a leading minus but no plus, so the plus is skipped here.
  if (first != last && *first == '+') ++first;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // An empty token or a lone "+" leaves nothing to read, "12a" stops before its end, and
  // 2147483648 is out of range; each gives no value.
  if (first == last || error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

std::string format_slac_position(std::int32_t view, std::int32_t output, std::int32_t frame) {
  return std::string(" <SLAC> ") + " <spd> " + std::to_string(view) + " </spd> " + " <out> " +
         std::to_string(output) + " </out> " + " <iter> " + std::to_string(frame) + " </iter> " + " </SLAC> ";
}

std::optional<slac_command> parse_slac_command(const std::string& datagram) {
  token_reader tokens(datagram);
  if (tokens.next() != "<SLAC>") return std::nullopt;
  slac_command command;
  std::string token = tokens.next();
  // One "<tag> value </tag>" group when the token opens it; afterwards the
  // token is the one that follows the group.
  const auto value_group = [&](const char* open, const char* close, std::optional<std::int32_t>& value) {
    if (token != open) return;
    value = to_integer(tokens.next());
    // In "<SLAC> <spd> 5 <out> 2 </out> </SLAC>" the "<out>" is used up here, so spd is 5, out
    // stays unset, and both "</spd>" and "</SLAC>" are reported missing.
    if (tokens.next() != close) command.missing_tags.emplace_back(close);
    token = tokens.next();
  };
  value_group("<spd>", "</spd>", command.spd);
  value_group("<out>", "</out>", command.out);
  value_group("<iter>", "</iter>", command.iter);
  if (token == "<stop/>") {
    command.stop = true;
    token = tokens.next();
  }
  if (token != "</SLAC>") command.missing_tags.emplace_back("</SLAC>");
  return command;
}

}  // namespace oxel::calibration
