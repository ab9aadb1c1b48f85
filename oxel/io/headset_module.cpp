#include "oxel/io/headset_module.h"

#include "oxel/log_stream.h"

bool headset_module::init() {
  if (device_.is_active()) return true;
  if (device_.init()) return true;
  oxel::log_warning.begin_message(channel_) << failure_text() << " (" << device_.get_error() << ")" << oxel::log_end;
  return false;
}
