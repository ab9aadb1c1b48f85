#include "oxel/io/matrix_switcher/gv_native_protocol.h"

#include <cstdio>

#include "oxel/assert.h"

namespace oxel::io::matrix_switcher::gv_native_protocol {

namespace {

constexpr char soh = 0x01;
constexpr char eot = 0x04;
constexpr char tab = 0x09;

int checksum_of(const std::string& bytes) {
  int sum = 0;
  for (const char c : bytes) sum += static_cast<signed char>(c);
  return (256 - (sum & 0xFF)) % 256;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool take(token_queue& tokens, std::string& out) {
  if (tokens.empty()) return false;
  out = std::move(tokens.front());
  tokens.pop_front();
  return true;
}

struct checked_frame {
  bool accepted = false;
  bool digit_read = false;
  int digit = 0;
  std::string payload;
};

checked_frame check_frame(const std::string& text) {
  checked_frame frame;
  if (text.size() <= 5 || text[0] != soh || text[1] != 'N' || text.back() != eot) return frame;
  frame.digit_read = true;
  frame.digit = text[2] >= '0' && text[2] <= '9' ? text[2] - '0' : 0;
  const std::size_t checksum_at = text.size() - 3;
  int extracted_checksum = 0;
  for (std::size_t i = checksum_at; i < checksum_at + 2; ++i) {
    const int d = hex_digit(text[i]);
    if (d < 0) break;
    extracted_checksum = extracted_checksum * 16 + d;
  }
  if (checksum_at > 3) frame.payload = text.substr(3, checksum_at - 3);
  const int computed_checksum = checksum_of(std::string("N") + text[2] + frame.payload);
  frame.accepted = OXEL_ASSERT(computed_checksum == extracted_checksum, "Mismatched checksums");
  return frame;
}

// Entries of `width` tokens while fewer than `count` were read and a whole
// entry remains; the number read.
template <typename F>
int read_entries(token_queue& tokens, int count, std::size_t width, F read_one) {
  int i = 0;
  while (i < count && tokens.size() >= width) {
    read_one();
    ++i;
  }
  return i;
}

}  // namespace

message::message(std::string code, std::string parameters)
    : command_code_(std::move(code)), parameters_(std::move(parameters)) {
  OXEL_ASSERT(command_code_.length() == 2, "Invalid command code");
}

void response_body::parse(token_queue) {}

int read_hex(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size(); ++i) {
    const int d = hex_digit(text[i]);
    if (d < 0) break;
    if (value < 0x7FFFFFFF) value = value * 16 + d;
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

void names_body::parse(token_queue tokens) {
  std::string type, text;
  if (!take(tokens, type)) return;
  const bool valid_param = type == "S" || type == "D" || type == "L";
  if (!OXEL_ASSERT(valid_param, (type + " : Unsupported parameter type for NQ response").c_str())) return;
  const int count = take(tokens, text) ? read_hex(text) : 0;
  if (type == "L") {
    num_levels = count;
    const int i = read_entries(tokens, count, 3, [&] {
      take(tokens, text);
      level_names.push_back(text);
      tokens.pop_front();
      tokens.pop_front();
    });
    OXEL_ASSERT(i == num_levels, "Mismatched number of level parameters.");
    return;
  }
  const bool sources = type == "S";
  (sources ? num_sources : num_destinations) = count;
  std::vector<std::string>& names = sources ? source_names : destination_names;
  std::vector<int>& numbers = sources ? source_numbers : destination_numbers;
  const int i = read_entries(tokens, count, 4, [&] {
    take(tokens, text);
    names.push_back(text);
    take(tokens, text);
    numbers.push_back(read_hex(text));
    tokens.pop_front();
    tokens.pop_front();
  });
  if (sources)
    OXEL_ASSERT(i == num_sources, "Mismatched number of source parameters.");
  else
    OXEL_ASSERT(i == num_destinations, "Mismatched number of destination parameters.");
}

void destination_status_body::parse(token_queue tokens) {
  std::string text;
  if (!take(tokens, destination_name)) return;
  if (take(tokens, text)) num_sources = read_hex(text);
  int i = 0;
  while (i < num_sources && tokens.size() >= 4) {
    std::string protect, chop, name, level;
    take(tokens, protect);
    take(tokens, chop);
    take(tokens, name);
    take(tokens, level);
    source_names.push_back(name);
    if (protect == "P" && !tokens.empty()) tokens.pop_front();
    if (chop == "C" && !tokens.empty()) tokens.pop_front();
    ++i;
  }
  OXEL_ASSERT(i == num_sources, "Mismatched number of source parameters for DQ response");
}

void background_body::parse(token_queue tokens) {
  std::string sub;
  if (!OXEL_ASSERT(!tokens.empty())) return;
  take(tokens, sub);
  if (sub != "N") return;
  if (!OXEL_ASSERT(!tokens.empty())) return;
  take(tokens, device_name);
}

std::vector<std::pair<std::string, int>> response::get_destination_numbers() const {
  std::vector<std::pair<std::string, int>> pairs;
  const auto* names = dynamic_cast<const names_body*>(body.get());
  if (names == nullptr || parameters_ != "D") return pairs;
  for (std::size_t i = 0; i < names->destination_names.size() && i < names->destination_numbers.size(); ++i)
    pairs.emplace_back(names->destination_names[i], names->destination_numbers[i]);
  return pairs;
}

std::vector<std::pair<std::string, int>> response::get_source_numbers() const {
  std::vector<std::pair<std::string, int>> pairs;
  const auto* names = dynamic_cast<const names_body*>(body.get());
  if (names == nullptr || parameters_ != "S") return pairs;
  for (std::size_t i = 0; i < names->source_names.size() && i < names->source_numbers.size(); ++i)
    pairs.emplace_back(names->source_names[i], names->source_numbers[i]);
  return pairs;
}

std::pair<std::string, std::vector<std::string>> response::get_destination_status() const {
  const auto* status = dynamic_cast<const destination_status_body*>(body.get());
  if (command_code_ != "DQ" || status == nullptr) return {};
  return {status->destination_name, status->source_names};
}

std::string response::get_device_name() const {
  const auto* background = dynamic_cast<const background_body*>(body.get());
  if (command_code_ != "KB" || background == nullptr) return {};
  return background->device_name;
}

std::string encode(const message& m) {
  const std::string frame = "N0" + m.command_code_ + tab + m.parameters_;
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02x", checksum_of(frame));
  return soh + frame + digits + eot;
}

void add_parameter(message& m, const std::string& value) {
  m.parameters_ = m.parameters_.empty() ? value : m.parameters_ + tab + value;
}

std::unique_ptr<response_body> make_body(const std::string& code) {
  if (code == "NQ") return std::make_unique<names_body>();
  if (code == "DQ") return std::make_unique<destination_status_body>();
  if (code == "KB") return std::make_unique<background_body>();
  return nullptr;
}

void decode(const std::string& received, response& out) {
  const checked_frame frame = check_frame(received);
  if (frame.digit_read) out.sequence_digit = frame.digit;
  if (!frame.accepted) return;
  token_queue tokens;
  std::size_t from = 0;
  while (from <= frame.payload.size()) {
    const std::size_t at = frame.payload.find(tab, from);
    const std::size_t end = at == std::string::npos ? frame.payload.size() : at;
    if (end > from) tokens.push_back(frame.payload.substr(from, end - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (tokens.empty()) return;
  std::unique_ptr<response_body> body = make_body(tokens.front());
  out.command_code_ = tokens.front();
  tokens.pop_front();
  out.parameters_ = tokens.empty() ? std::string() : tokens.front();
  if (body) {
    body->parse(tokens);
    out.parsed = true;
    out.body = std::move(body);
  }
}

}  // namespace oxel::io::matrix_switcher::gv_native_protocol
