#include "platform/os/report.h"

#include <atomic>
#include <cstdio>

namespace platform::os {

namespace {

std::atomic<report_hook> installed_hook{nullptr};

}  // namespace

report_hook set_report_hook(report_hook hook) { return installed_hook.exchange(hook); }

void report(report_level level, const std::string& channel, const std::string& text) {
  if (const report_hook hook = installed_hook.load()) {
    hook(level, channel, text);
    return;
  }
  std::fprintf(stderr, "%s [%s] %s\n", level == report_level::warning ? "warning" : "info",
               channel.c_str(), text.c_str());
}

}  // namespace platform::os
