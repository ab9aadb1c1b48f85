// Fuzz entry point of what another server sends over the cluster links: the
// frame reader, then the media network manager's reading of the message the
// frame carries (library copies, progress, tasks for a manager without a
// media system). Any bytes must read without a crash; a frame read must
// build back into the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/socket/network_communication.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(cluster_frame)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string sender, text;
  std::int32_t id = 0;
  if (!oxel::socket::network_communication::parse_frame(bytes, sender, id, text)) return 0;
  if (sender.empty() || sender.size() > 255) fail("a sender outside 1..255 bytes was read");
  if (oxel::socket::network_communication::build_frame(sender, id, text) != bytes) fail("the frame changed on the way back");
  static oxel::media::media_network_manager& manager =
      *oxel::fuzz::keep(std::make_unique<oxel::media::media_network_manager>());
  manager.on_network_message(text, sender);
  manager.update();
  if (const oxel::media::media_library* copy = manager.find_client_library(sender))
    for (const std::string& name : copy->get_media_names())
      if (name.empty()) fail("a media without a name joined a library copy");
  return 0;
}
