#include "header/time_readout_seam.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "header/varelo_model.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"

void install_time_readout_test_seam(oxel::varelo_model& model) {
  const char* path = std::getenv("VARELO_TEST_TIME_READOUT");
  if (path == nullptr || *path == '\0') return;
  auto out = std::make_shared<std::ofstream>(path, std::ios::app);
  // The show is attached after the seams are installed: its step hook is set on the first frame.
  model.add_timer_update_hook([&model, out, installed = false]() mutable {
    oxel::show::show_interface* show = model.get_show();
    if (installed || show == nullptr) return;
    installed = true;
    show->step_hook = [show, out](const std::string& step) {
      // The timeline has just taken the clock's time for this frame.
      if (step != "sequence_interface().render") return;
      const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
      *out << stamp << ' ' << show->get_time_line().time_current.to_frames() << '\n' << std::flush;
    };
  });
}
