/*
 * Turns a helper command into marked-up text and back. build_message writes the fields in a fixed
 * order, while parse_message walks the text token by token and accepts the elements in whatever
 * order they come. Ids and types are read as tokens, the value line by line and the payload by its
 * byte count. Faults in the form are gathered by expect_token into one log entry instead of
 * stopping the read, and next_command_id supplies the numbers that pair replies with requests.
 */
#include "oxel/media/media_32_bits_task_manager.h"

#include <climits>
#include <cstdint>
#include <sstream>

#include "oxel/log_stream.h"

namespace oxel::media::helper_message {
namespace {

std::string open_tag(const char* name) { return std::string("<") + name + ">"; }
std::string close_tag(const char* name) { return std::string("</") + name + ">"; }

// Notes a token that is not the expected one; the message's problems are
// logged together once it has been read.
void expect_token(const std::string& token, const std::string& expected, std::string& problems) {
  if (token == expected) return;
  if (!problems.empty()) problems += ", ";
  // The quoted token is cut to 40 characters so that a long stray text does not flood the log.
  problems += "\"" + expected + "\" expected, \"" + token.substr(0, 40) + "\" found";
}

}  // namespace

std::string build_message(std::int32_t id, std::int32_t type, const std::string& value, const std::string& payload) {
  std::string text = marker;
  text += "\n<version/> 1 0\n";
  text += open_tag("command") + "\n";
  text += open_tag("command_id") + "\n" + std::to_string(id) + "\n" + close_tag("command_id") + "\n";
  text += open_tag("command_type") + "\n" + std::to_string(type) + "\n" + close_tag("command_type") + "\n";
  if (!value.empty()) text += open_tag("command_value") + "\n" + value + "\n" + close_tag("command_value") + "\n";
  // The payload "abc" is written as the lines "3" and "abc"; the count tells the reader where the
  // bytes stop, even if they contain tags or line breaks.
  if (!payload.empty())
    text += open_tag("command_bin") + "\n" + std::to_string(payload.size()) + "\n" + payload + "\n" +
            close_tag("command_bin") + "\n";
  text += "\n" + close_tag("command") + "\n";
  text += marker;
  return text;
}

int parse_message(const std::string& text, message& out) {
  std::istringstream in(text);
  std::string token;
  if (!(in >> token) || token != marker) return 0;
  int result = 0;
  std::string problems;
  std::string last = token;
  bool in_command = false;
  while (in >> token) {
    last = token;
    if (token == "<version/>") {
      int major = 0;
      int minor = 0;
      in >> major >> minor;
      if (!in) in.clear();
    } else if (token == open_tag("command")) {
      in_command = true;
    } else if (token == close_tag("command")) {
      in_command = false;
    } else if (!in_command) {
      continue;
    } else if (token == open_tag("command_id")) {
      std::int32_t id = 0;
      // A number that does not parse leaves out.id as it was; the clear that follows lets the
      // closing tag still be read.
      if (in >> id) out.id = id;
      in.clear();
      std::string closing;
      in >> closing;
      expect_token(closing, close_tag("command_id"), problems);
    } else if (token == open_tag("command_type")) {
      std::int32_t type = 0;
      if (in >> type) {
        out.type = type;
        // Only a readable type makes the message count; a missing id or value does not change the
        // result.
        result = 1;
      }
      in.clear();
      std::string closing;
      in >> closing;
      expect_token(closing, close_tag("command_type"), problems);
    } else if (token == open_tag("command_value")) {
      std::string line;
      std::getline(in, line);  // the rest of the tag's line
      std::string value;
      bool first = true;
      bool closed = false;
      while (std::getline(in, line)) {
        if (line == close_tag("command_value")) {
          closed = true;
          break;
        }
        if (!first) value += "\n";
        value += line;
        first = false;
      }
      // Without a closing line the value keeps all lines up to the end of the text.
      out.value = value;
      if (closed) last = close_tag("command_value");
      expect_token(closed ? close_tag("command_value") : std::string(), close_tag("command_value"), problems);
    } else if (token == open_tag("command_bin")) {
      long long length = 0;
      if (!(in >> length) || length < 0) length = 0;
      in.clear();
      std::string rest;
      std::getline(in, rest);
      std::string payload(static_cast<std::size_t>(0), '\0');
      // tellg gives -1 when the text ended on the length line; the payload then stays empty.
      const std::streamoff at = in.tellg();
      if (at >= 0) {
        const std::size_t start = static_cast<std::size_t>(at);
        const std::size_t available = text.size() > start ? text.size() - start : 0;
        const std::size_t take =
            static_cast<std::size_t>(length) < available ? static_cast<std::size_t>(length) : available;
        // With a length of 10 and 4 bytes left, 4 are taken, and reading resumes right behind
        // them.
        payload = text.substr(start, take);
        in.seekg(static_cast<std::streamoff>(start + take));
      }
      out.payload = payload;
      std::string closing;
      in >> closing;
      if (!closing.empty()) last = closing;
      expect_token(closing, close_tag("command_bin"), problems);
    }
  }
  expect_token(last, marker, problems);
  if (!problems.empty())
    log_error.begin_message("media") << "helper message : malformed message (" << problems << ")" << log_end;
  return result;
}

// Never returns 0, the id that the quit message carries.
std::int32_t next_command_id(std::int32_t id) {
  // Ids stay positive: after the largest id the count starts again at 1.
  if (id == -1 || id == INT32_MAX) return 1;
  return id + 1;
}

}  // namespace oxel::media::helper_message
