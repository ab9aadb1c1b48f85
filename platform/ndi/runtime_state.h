#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ndi/receive.h"
#include "platform/ndi/runtime.h"

// The simulated runtime's state, shared by the sending and the receiving side.
namespace platform::ndi::detail {

struct source_record {
  std::string name;
};

// One frame waiting in a receiver, or captured and not freed yet.
struct pending_frame {
  video_frame header;
  std::vector<std::uint8_t> bytes;
};

struct receiver_record {
  std::string source;
  bool program = false;
  bool preview = false;
  std::vector<std::string> metadata;
  std::deque<pending_frame> queue;
  // Captured frames by their data address, until freed.
  std::map<const std::uint8_t*, std::unique_ptr<pending_frame>> captured;
  int captures = 0;
};

struct finder_record {
  std::uint64_t seen_generation = 0;
  find_settings settings;
};

struct scripted_record {
  simulation::scripted_source source;
  std::int64_t next_number = 0;
};

struct state {
  std::mutex mutex;
  bool fails = false;
  bool initialised = false;
  bool script_loaded = false;
  std::uint64_t next_handle = 1;
  std::map<sender_handle, source_record> senders;
  std::vector<std::string> order;  // live sources, creation order
  std::map<std::string, std::vector<simulation::sent_frame>> frames;
  std::deque<std::string> withdrawn;  // sources no longer published, oldest first
  std::deque<simulation::event> events;
  std::vector<scripted_record> scripted;
  // Bumped whenever the list of sources on the network changes.
  std::uint64_t generation = 1;
  std::map<finder_handle, finder_record> finders;
  std::map<receiver_handle, receiver_record> receivers;
  // The real-time frame clock of the scripted sources.
  bool clock_on = false;
  std::thread clock;
  std::condition_variable clock_wake;
};

state& runtime_state();
void record(state& s, simulation::event e);
// Hands a frame to every receiver of that source (the oldest waiting frame
// goes when a receiver already holds a few). Under the state mutex.
void deliver(state& s, const std::string& source, const pending_frame& frame);
// A frame this process sent, as its receivers get it in the fastest format:
// BGRA as UYVA, BGRX as UYVY. Under the state mutex.
void deliver_sent_frame(state& s, const std::string& source, const simulation::sent_frame& frame);
// Puts the sources the setting names on the network and starts their clock.
void load_scripted_sources_from_environment();

}  // namespace platform::ndi::detail
