#include "header/frame_count_seam.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "header/varelo_dialog.h"
#include "oxel/log_stream.h"

void install_frame_count_test_seam() {
  const char* path = std::getenv("VARELO_TEST_FRAME_COUNT");
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    oxel::log_error.begin_message("test") << "Frame count file not opened: " << path << oxel::log_end;
    return;
  }
  // Only the window with the toolkit counts: the input the tests send goes
  // there, and the outputs' windows swap in the same turn of the loop.
  varelo_dialog::add_shown_hook([fd, shown = std::uint64_t{0}](const varelo_dialog& window) mutable {
    if (window.get_view() == nullptr) return;
    ++shown;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%020llu\n", static_cast<unsigned long long>(shown));
    // One small write in place per frame; a failed one is made good by the next.
    if (::pwrite(fd, text, static_cast<std::size_t>(length), 0) < 0) return;
  });
}
