#include "platform/nvcodec/decoder.h"

#include <mutex>
#include <utility>

namespace platform::nvcodec {
namespace {

struct factory_slot {
  std::mutex mutex;
  decoder_factory factory;
};

factory_slot& slot() {
  static factory_slot s;
  return s;
}

}  // namespace

decoder_factory set_decoder_factory(decoder_factory factory) {
  factory_slot& s = slot();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.factory, std::move(factory));
}

std::unique_ptr<video_decoder> create_decoder(const decoder_create_info& info) {
  decoder_factory factory;
  {
    factory_slot& s = slot();
    std::lock_guard lock(s.mutex);
    factory = s.factory;
  }
  return factory ? factory(info) : nullptr;
}

}  // namespace platform::nvcodec
