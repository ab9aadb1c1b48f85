/*
 * Keeps the begin, text and end of an entry in one call.
 */
#include "oxel/log_stream.h"
#include "oxel/picture/picture_codec_internal.h"

namespace oxel::detail {

void log_picture_error(const std::string& text) {
  log_error.begin_message("picture") << text << log_end;
}

}  // namespace oxel::detail
