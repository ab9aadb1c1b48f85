/*
 * Writes and reads the tagged texts exchanged with the network assistant. Both directions share
 * one layout, tags separated by whitespace between two copies of the marker, so a change in the
 * builder has to be matched in the parser. The parser goes token by token through a stream and
 * turns to raw positions in the message only for the counted data block.
 */
#include "oxel/socket/network_assistant_defs.h"

#include <sstream>

#include "oxel/log_stream.h"

namespace oxel::socket {

std::string build_network_assistant_message(int type, const std::string& value, const std::string& data) {
  std::string text(network_assistant_marker);
  text += "\n<version/> 1 0\n";
  std::ostringstream body;
  body << "<command>\n";
  body << "<type>\n" << type << "\n</type>\n";
  // An empty value writes no block at all, so the reader's out value stays as it was.
  if (!value.empty()) body << "<value>\n" << value << "\n</value>\n";
  // The byte count goes ahead of the data, so the data may hold newlines and tags of its own: the
  // letter a, a newline and "</bin>" are announced as 8 and read back whole.
  if (!data.empty()) body << "<bin>\n" << static_cast<std::uint64_t>(data.size()) << "\n" << data << "\n</bin>\n";
  body << "\n</command>\n";
  text += body.str();
  text += network_assistant_marker;
  return text;
}

namespace {

// A datagram from the network that breaks the message form: dropped with a
// log line (it is outside input, not a fault of this program).
bool refuse_assistant_message(const char* why) {
  log_error.begin_message("") << "Network Assistant message dropped: " << why << log_end;
  return false;
}

}  // namespace

// The out values are written block by block, so a call that returns false may already have changed
// some of them.
bool parse_network_assistant_message(const std::string& message, int& type, std::string& value, std::string& data) {
  std::istringstream in(message);
  std::string token;
  if (!(in >> token) || token != network_assistant_marker) return false;
  bool result = false;
  std::string last = token;
  while (in >> token) {
    last = token;
    if (token == "<version/>") {
      int major = 0;
      int minor = 0;
      in >> major >> minor;
      // A version line without its two numbers is tolerated; clearing the failure lets the search
      // for the command go on.
      if (!in) in.clear();
      continue;
    }
    if (token != "<command>") continue;
    while (in >> token && token != "</command>") {
      if (token == "<type>") {
        int read_type = -1;
        if (!(in >> read_type)) {
          // Without the clear every later read would fail too; `type` is left untouched.
          in.clear();
          continue;
        }
        type = read_type;
        std::string closing;
        in >> closing;
        if (closing != "</type>") return refuse_assistant_message("its type is not closed");
        result = true;
      } else if (token == "<value>") {
        if (in.peek() == '\n') in.get();
        std::string line;
        std::string joined;
        bool first = true;
        // The value ends at the first line that is exactly the closing tag; the newlines getline
        // strips are put back between lines.
        while (std::getline(in, line) && line != "</value>") {
          if (!first) joined += "\n";
          joined += line;
          first = false;
        }
        value = joined;
        // The lines ran out before a closing tag: with eofbit set the next token read fails, and
        // the command is refused as not closed.
        if (!in) in.clear(std::ios::eofbit);
      } else if (token == "<bin>") {
        std::uint64_t length = 0;
        if (!(in >> length)) return false;
        std::string rest;
        // A datagram cut right after the length has no data block and no
        // ending: the stream is spent and has no position to read from.
        if (!std::getline(in, rest) || in.eof()) {
          log_error.begin_message("") << "Network Assistant message dropped: it ends before its data block"
                                      << log_end;
          return false;
        }
        // The length comes from the sender: never read past the message.
        const std::streamoff at = in.tellg();
        // With a message of 100 bytes and a block starting at 80, 20 bytes are left: an announced
        // 20 passes, 21 is refused.
        const std::uint64_t left = at < 0 ? 0 : static_cast<std::uint64_t>(message.size()) - static_cast<std::uint64_t>(at);
        if (length > left) {
          log_error.begin_message("") << "Network Assistant message dropped: its data block announces " << length
                                      << " bytes, " << left << " are left" << log_end;
          return false;
        }
        data.assign(message, static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        in.seekg(at + static_cast<std::streamoff>(length));
        std::string closing;
        in >> closing;
        if (closing != "</bin>") return refuse_assistant_message("its data block is not closed");
      }
    }
    if (token != "</command>") return refuse_assistant_message("its command is not closed");
    last = token;
    if (!in) {
      in.clear();
      break;
    }
  }
  // `last` is the last token read outside a command, so text after the closing marker refuses the
  // message as well.
  if (last != network_assistant_marker) return refuse_assistant_message("it does not end with the identity marker");
  return result;
}

}  // namespace oxel::socket
