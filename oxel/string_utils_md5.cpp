/*
 * Feeds the whole text to a local md5_digest, sharing no state between calls.
 */
#include "oxel/md5_digest.h"
#include "oxel/string_utils.h"

namespace oxel::string_utils {

std::string md5_hex(const std::string& text) {
  md5_digest digest;
  digest.update(text);
  return digest.hex_digest();
}

}  // namespace oxel::string_utils
