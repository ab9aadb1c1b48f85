/*
 * Reads a tagged calibration block from a text stream, picks the mode and the activity bits out of
 * it and keeps the block's own text, which write puts out again unchanged. A refused read puts the
 * stream back, so that another reader can try the same place. Changing the mode or the bits
 * afterwards does not alter the kept text.
 */
#include "oxel/calibration/calibration_3d_interface.h"

#include <algorithm>

#include "oxel/log_stream.h"

namespace oxel::calibration {

namespace {

const char* const open_tag = "<calibration_3d_interface>";
const char* const close_tag = "</calibration_3d_interface>";

void check_close(std::istream& in, const std::string& expected) {
  std::string token;
  in >> token;
  if (token == expected) return;
  log_error.begin_message("calibration")
      << "calibration_3d_interface::read : expected " << expected << " but found "
      << (token.empty() ? std::string("the end of the text") : "\"" + token + "\"") << log_end;
}

}  // namespace

bool calibration_3d_interface::has_enough_active_points() const {
  return calibration_mode == 0 && std::count(is_active.begin(), is_active.end(), true) > 3;
}

bool calibration_3d_interface::read(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  if (!(in >> token) || token != open_tag) {
    // A failed stream ignores seekg, so its state is cleared before going back.
    in.clear();
    in.seekg(start);
    return false;
  }
  long long count = 0;
  int mode = calibration_mode;
  std::vector<bool> bits;
  // A value that does not parse fails the stream, which ends the loop before the closing tag is
  // met; the block then counts as not closed.
  while (in.good() && token != close_tag) {
    token.clear();
    in >> token;
    if (token == "<points_3d_size>") {
      if (in >> count) check_close(in, "</points_3d_size>");
    } else if (token == "<calibration_mode>") {
      if (in >> mode) check_close(in, "</calibration_mode>");
    } else if (token == "<is_active_list>") {
      // As many bits as the size announced before the list; each bit is a token.
      for (long long i = 0; i < count && in.good(); ++i) {
        int bit = 0;
        if (in >> bit) bits.push_back(bit != 0);
      }
      if (in.good()) check_close(in, "</is_active_list>");
    }
  }
  const bool closed = token == close_tag;
  if (!closed) {
    log_error.begin_message("calibration")
        << "calibration_3d_interface::read : the block ends without " << close_tag << "; what was read is kept"
        << log_end;
  }
  // The bits are replaced whole: a block without a list empties them, while a block without a mode
  // keeps the current one.
  calibration_mode = mode;
  is_active = std::move(bits);
  // The block as it stands, from its opening tag to where reading stopped.
  const auto end = in.tellg();
  if (start != std::streampos(-1) && end != std::streampos(-1) && end > start) {
    const auto state = in.rdstate();
    in.clear();
    in.seekg(start);
    std::string block(static_cast<std::size_t>(end - start), '\0');
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    block.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    const auto first = block.find(open_tag);
    // Whitespace that the first extraction skipped ahead of the opening tag is cut off here.
    text = first == std::string::npos ? block : block.substr(first);
    in.clear();
    in.seekg(end);
    in.setstate(state);
  }
  return closed;
}

void calibration_3d_interface::write(std::ostream& out) const { out << text; }

}  // namespace oxel::calibration
