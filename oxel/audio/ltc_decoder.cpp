#include "oxel/audio/ltc_decoder.h"

#include "oxel/audio/audio_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel {

ltc_decoder::ltc_decoder(int input_id) : threading::thread(thread_name), input_id_(input_id) { start(nullptr); }

ltc_decoder::~ltc_decoder() { join(); }

void ltc_decoder::run(void*) {
  if (singleton<audio::audio_device_manager>::get_instance()->is_any_device_running()) return;
  no_device_.store(true);
  singleton<log_manager>::get_instance()->add_message(
      std::string(no_device_message) + " for time code input " + std::to_string(input_id_), INFO,
      "io.audio.ltc_decoder");
}

}  // namespace oxel
