#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the command line asks of the start-up, with the defaults of a plain start.
struct startup_settings {
  bool show_splash = true;
  bool hide_taskbar = true;
  bool disable_composition = true;
  bool start_hidden = false;
  bool check_single_instance = true;
  bool report_second_instance = true;
  std::uint32_t subnet = 0;
  bool show_help = false;

  // Settings of process-wide services, applied by whoever owns them.
  std::optional<int> tolerated_exceptions;  // of the crash handling
  std::optional<int> affinity_core;         // the main thread's processor core
  bool use_camera_library = true;
  // This server publishes the free-run synchronisation of playback (one
  // server of a group; off by default).
  bool free_run_master = false;
  // The computer name this server goes by in its cluster and its station
  // map (empty: the machine's host name); lets several servers share a machine.
  std::string computer_name;
  // The port of the first media task helper (its default otherwise); servers
  // sharing a machine give each their own.
  std::optional<int> helper_port;
};
