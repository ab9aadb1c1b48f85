/*
 * Plays scripted modules from memory behind one process-wide state, which the API calls and the
 * simulation calls both reach under the same mutex. Data moves in steps: a plugged module becomes
 * visible when update_device_list puts its serial on the list, and its values go out when
 * handle_events finds a changed input with a callback. For that to happen init_api must have
 * succeeded and a hub named "usb" must be registered. Both delivery calls gather their callbacks
 * under the lock and run them after it, on the caller's thread.
 */
#include "platform/yocto/yocto.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

namespace platform::yocto {
namespace {

struct input {
  std::string function_id;
  int value = 0;
  bool changed = true;  // a first value is reported once a callback is there
};

struct module {
  std::string serial;
  std::vector<input> inputs;
};

struct state {
  // Recursive because init_api holds it while load_setting calls plug, which locks it again; a
  // plain mutex would deadlock there.
  std::recursive_mutex mutex;
  bool initialised = false;
  // The program's script is read at the first start; a test's reset skips it.
  bool setting_read = false;
  // Changes at once with plug and unplug, while `listed` catches up at the next
  // update_device_list; the difference between the two is what gets reported.
  std::vector<module> plugged;
  std::vector<std::string> listed;  // serials the arrival callback was told of
  std::map<std::string, std::string> hub_failures;
  std::vector<std::string> hubs;
  std::vector<std::string> pending_log;
  std::vector<simulation::attribute_write> writes;
  log_callback on_log;
  device_callback on_arrival;
  device_callback on_removal;
  std::map<std::string, value_callback> value_callbacks;
};

state& the_state() {
  static state s;
  return s;
}

// The pointer leads into the `plugged` vector, so it is good only while the lock is held and
// nothing is plugged or unplugged. Of two modules with one serial the first is found.
module* find_module(state& s, const std::string& serial) {
  for (module& m : s.plugged)
    if (m.serial == serial) return &m;
  return nullptr;
}

// Splits at the first dot: "LIGHTMK1-1A2B3.anButton2" looks for input "anButton2" in module
// "LIGHTMK1-1A2B3". An id without a dot finds nothing.
input* find_input(state& s, const std::string& hardware_id) {
  const std::size_t dot = hardware_id.find('.');
  if (dot == std::string::npos) return nullptr;
  module* m = find_module(s, hardware_id.substr(0, dot));
  if (m == nullptr) return nullptr;
  for (input& i : m->inputs)
    if (i.function_id == hardware_id.substr(dot + 1)) return &i;
  return nullptr;
}

}  // namespace

int init_api(int mode, std::string& error) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  if ((mode & (detect_usb | detect_net)) == 0) {
    error = "no detection mode";
    return error_io;
  }
  // Reading the script again after free_api would plug its modules a second time, since free_api
  // leaves them plugged.
  if (!s.setting_read) {
    s.setting_read = true;
    simulation::load_setting();
  }
  s.initialised = true;
  return success;
}

// Modules, their values and the log, arrival and removal callbacks survive this call. Hubs and
// value callbacks have to be registered again after the next init_api, and the modules are then
// reported as new arrivals.
void free_api() {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  s.initialised = false;
  s.listed.clear();
  s.hubs.clear();
  s.value_callbacks.clear();
}

void register_log_function(log_callback callback) {
  std::lock_guard lock(the_state().mutex);
  the_state().on_log = std::move(callback);
}

void register_device_arrival_callback(device_callback callback) {
  std::lock_guard lock(the_state().mutex);
  the_state().on_arrival = std::move(callback);
}

void register_device_removal_callback(device_callback callback) {
  std::lock_guard lock(the_state().mutex);
  the_state().on_removal = std::move(callback);
}

void disable_exceptions() {}

int register_hub(const std::string& url, std::string& error) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  if (!s.initialised) {
    error = "API not initialized";
    return error_not_initialised;
  }
  // A scripted failure repeats at each registration until fail_hub gets an empty message for the
  // url or the simulation is reset.
  const auto failure = s.hub_failures.find(url);
  if (failure != s.hub_failures.end()) {
    error = failure->second;
    return error_io;
  }
  // A url is kept once however often it is registered, so a single unregister_hub removes it.
  if (std::find(s.hubs.begin(), s.hubs.end(), url) == s.hubs.end()) s.hubs.push_back(url);
  return success;
}

void unregister_hub(const std::string& url) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  s.hubs.erase(std::remove(s.hubs.begin(), s.hubs.end(), url), s.hubs.end());
  // Without any hub the list is emptied with no removal callback. If "usb" goes while another hub
  // stays, the next update_device_list reports the removals instead.
  if (s.hubs.empty()) s.listed.clear();
}

int update_device_list(std::string& error) {
  // The callbacks run after the lock is given back: they call the API again
  // and take their own locks.
  std::vector<std::function<void()>> calls;
  {
    state& s = the_state();
    std::lock_guard lock(s.mutex);
    if (!s.initialised) {
      error = "API not initialized";
      return error_not_initialised;
    }
    // Only the hubs registered see modules: all of them sit on "usb" here.
    const bool reachable = std::find(s.hubs.begin(), s.hubs.end(), "usb") != s.hubs.end();
    // Collected first, because erasing from `listed` inside the loop over it would invalidate the
    // loop's iterators.
    std::vector<std::string> gone;
    for (const std::string& serial : s.listed)
      if (!reachable || find_module(s, serial) == nullptr) gone.push_back(serial);
    for (const std::string& serial : gone) {
      s.listed.erase(std::remove(s.listed.begin(), s.listed.end(), serial), s.listed.end());
      // The callback and the serial are copied, since by the time the call runs another thread may
      // have replaced the one or erased the other.
      if (s.on_removal) calls.push_back([callback = s.on_removal, serial] { callback(serial); });
    }
    if (reachable)
      for (const module& m : s.plugged)
        if (std::find(s.listed.begin(), s.listed.end(), m.serial) == s.listed.end()) {
          // Listed even when no arrival callback is set; one registered later is not told of this
          // module.
          s.listed.push_back(m.serial);
          if (s.on_arrival) calls.push_back([callback = s.on_arrival, serial = m.serial] { callback(serial); });
        }
  }
  // Removals run before arrivals. A module unplugged and plugged again between two updates causes
  // neither, as only serials are compared.
  for (const auto& call : calls) call();
  return success;
}

int handle_events(std::string& error) {
  std::vector<std::function<void()>> calls;
  {
    state& s = the_state();
    std::lock_guard lock(s.mutex);
    if (!s.initialised) {
      error = "API not initialized";
      return error_not_initialised;
    }
    for (const std::string& line : s.pending_log)
      if (s.on_log) calls.push_back([callback = s.on_log, line] { callback(line); });
    // Lines are dropped here even when no log callback was there to take them.
    s.pending_log.clear();
    for (const std::string& serial : s.listed) {
      module* m = find_module(s, serial);
      if (m == nullptr) continue;
      for (input& i : m->inputs) {
        const std::string id = serial + "." + i.function_id;
        const auto callback = s.value_callbacks.find(id);
        // An input without a usable callback keeps its flag, so its value waits until one is
        // registered.
        if (!i.changed || callback == s.value_callbacks.end() || !callback->second) continue;
        i.changed = false;
        // The value becomes text now, under the lock. Setting 120 and then 500 between two calls
        // delivers only "500".
        calls.push_back([callback = callback->second, id, value = std::to_string(i.value)] { callback(id, value); });
      }
    }
  }
  for (const auto& call : calls) call();
  return success;
}

int get_function_count(const std::string& serial) {
  std::lock_guard lock(the_state().mutex);
  const module* m = find_module(the_state(), serial);
  return m == nullptr ? 0 : static_cast<int>(m->inputs.size());
}

std::string get_function_id(const std::string& serial, int index) {
  std::lock_guard lock(the_state().mutex);
  const module* m = find_module(the_state(), serial);
  if (m == nullptr || index < 0 || index >= static_cast<int>(m->inputs.size())) return {};
  return m->inputs[static_cast<std::size_t>(index)].function_id;
}

bool find_an_button(const std::string& hardware_id) {
  std::lock_guard lock(the_state().mutex);
  return hardware_id.find(".anButton") != std::string::npos && find_input(the_state(), hardware_id) != nullptr;
}

bool set_attribute(const std::string& device_id, const std::string& name, const std::string& value) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  // The dot decides what must exist: "LIGHTMK1-1A2B3" needs the module, "LIGHTMK1-1A2B3.anButton1"
  // needs that input too. The write is only recorded; it changes no input value.
  const bool present = device_id.find('.') == std::string::npos ? find_module(s, device_id) != nullptr
                                                                 : find_input(s, device_id) != nullptr;
  if (!present) return false;
  s.writes.push_back({device_id, name, value});
  return true;
}

void register_value_callback(const std::string& hardware_id, value_callback callback) {
  std::lock_guard lock(the_state().mutex);
  the_state().value_callbacks[hardware_id] = std::move(callback);
  // Makes the new callback receive the present value even if an earlier one already got it. The
  // input may also be plugged later, as the callback is stored by id alone.
  if (input* i = find_input(the_state(), hardware_id)) i->changed = true;
}

namespace simulation {

void reset() {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  s.initialised = false;
  // Marked as read so that a following init_api does not add modules from the environment.
  s.setting_read = true;
  s.plugged.clear();
  s.listed.clear();
  s.hub_failures.clear();
  s.hubs.clear();
  s.pending_log.clear();
  s.writes.clear();
  s.on_log = nullptr;
  s.on_arrival = nullptr;
  s.on_removal = nullptr;
  s.value_callbacks.clear();
}

void plug(const std::string& serial, const std::vector<int>& values) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  module m;
  m.serial = serial;
  // Ids count from 1 while the vector counts from 0: values {120, 500} become anButton1 = 120 and
  // anButton2 = 500.
  for (std::size_t i = 0; i < values.size(); ++i) m.inputs.push_back({"anButton" + std::to_string(i + 1), values[i], true});
  s.plugged.push_back(std::move(m));
}

// The serial stays in `listed`, which is how the next update_device_list notices the removal.
void unplug(const std::string& serial) {
  state& s = the_state();
  std::lock_guard lock(s.mutex);
  s.plugged.erase(std::remove_if(s.plugged.begin(), s.plugged.end(), [&](const module& m) { return m.serial == serial; }),
                  s.plugged.end());
}

void set_value(const std::string& hardware_id, int calibrated) {
  std::lock_guard lock(the_state().mutex);
  if (input* i = find_input(the_state(), hardware_id)) {
    i->value = calibrated;
    // Set even when the value is the same as before, so it is delivered again.
    i->changed = true;
  }
}

void fail_hub(const std::string& url, const std::string& message) {
  std::lock_guard lock(the_state().mutex);
  if (message.empty())
    the_state().hub_failures.erase(url);
  else
    the_state().hub_failures[url] = message;
}

void log(const std::string& line) {
  std::lock_guard lock(the_state().mutex);
  the_state().pending_log.push_back(line);
}

std::vector<attribute_write> attribute_writes() {
  std::lock_guard lock(the_state().mutex);
  return the_state().writes;
}

// With "A=120,1500;=5;B=" module A gets 120 and 1000, the entry without a serial is skipped, and B
// is plugged with no inputs. Text that is not a number reads as 0.
bool load_setting() {
  const char* text = std::getenv(modules_variable);
  if (text == nullptr) return false;
  bool any = false;
  std::istringstream modules(text);
  std::string entry;
  while (std::getline(modules, entry, ';')) {
    const std::size_t equal = entry.find('=');
    if (equal == std::string::npos || equal == 0) continue;
    std::vector<int> values;
    std::istringstream numbers(entry.substr(equal + 1));
    std::string number;
    while (std::getline(numbers, number, ','))
      values.push_back(std::clamp(std::atoi(number.c_str()), 0, 1000));
    plug(entry.substr(0, equal), values);
    any = true;
  }
  return any;
}

}  // namespace simulation
}  // namespace platform::yocto
