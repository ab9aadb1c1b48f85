#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include <algorithm>

#include "oxel/system/packed_text.h"

namespace oxel::system {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  using namespace boost::archive::iterators;
  using decoder = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;

  std::string characters(text);
  std::replace(characters.begin(), characters.end(), '-', '/');
  std::replace(characters.begin(), characters.end(), '=', 'A');

  // Whole bytes only: bits that do not fill a byte are dropped. Counting the
  // bytes, rather than comparing with an end iterator, keeps every read of the
  // decoder inside the text, since each byte reads only the characters it needs.
  const std::size_t byte_count = characters.size() * 6 / 8;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(byte_count);
  try {
    decoder it(characters.cbegin());
    for (std::size_t i = 0; i < byte_count; ++i, ++it) bytes.push_back(static_cast<std::uint8_t>(*it));
    // A last character whose bits make no byte is still checked against the alphabet.
    for (std::size_t i = (byte_count * 8 + 5) / 6; i < characters.size(); ++i)
      static_cast<void>(
          *binary_from_base64<std::string::const_iterator>(characters.cbegin() + static_cast<std::ptrdiff_t>(i)));
  } catch (const dataflow_exception&) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace oxel::system
