// Fuzz entry point of the media task records: any bytes read as a "task"
// message must rebuild a task or nothing, without a crash or a hang, a
// rebuilt task, written and read back, must keep its excluded addresses, and
// from then on write the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "oxel/media/media_task.h"
#include "oxel/xml_stream.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::shared_ptr<oxel::media::media_task> rebuild(const std::string& text) {
  const oxel::xml_stream_ptr message = oxel::xml_stream::make_shared(text, true);
  int type = -1;
  if (!message || !message->get_value("type", type)) return nullptr;
  return oxel::media::create_media_task(type, *message);
}

std::string written(const oxel::media::media_task& task) {
  return oxel::media::make_task_message(task)->to_string();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(media_task_record)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::shared_ptr<oxel::media::media_task> task = rebuild(text);
  if (!task) return 0;
  // The first write drops what cannot be stored and rounds the doubles; from
  // then on the record must be stable.
  const std::shared_ptr<oxel::media::media_task> second = rebuild(written(*task));
  if (!second) std::abort();
  // Every address, whatever its text, reads back as it was read.
  if (second->get_excluded_ip_addresses() != task->get_excluded_ip_addresses() ||
      second->get_system_excluded_ip_addresses() != task->get_system_excluded_ip_addresses())
    std::abort();
  const std::string second_text = written(*second);
  const std::shared_ptr<oxel::media::media_task> third = rebuild(second_text);
  if (!third || written(*third) != second_text) std::abort();
  return 0;
}
