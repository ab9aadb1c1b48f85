#pragma once

#include <functional>
#include <string>
#include <vector>

// The light sensor modules' API as the program calls it: the modules are
// reached over USB and through network hubs, their analog inputs
// ("anButton" functions) report calibrated values 0 to 1000 through value
// callbacks delivered by handle_events. This build simulates the modules
// from a script (tests, or the VARELO_SIMULATED_LIGHT_SENSORS setting);
// nothing scripted, no module.
namespace platform::yocto {

constexpr int detect_usb = 1;
constexpr int detect_net = 2;
constexpr int success = 0;
constexpr int error_not_initialised = -1;
constexpr int error_io = -8;

using log_callback = std::function<void(const std::string& line)>;
// Called with the module's serial number.
using device_callback = std::function<void(const std::string& serial)>;
// Called with the input's hardware id and its value as text.
using value_callback = std::function<void(const std::string& hardware_id, const std::string& value)>;

int init_api(int mode, std::string& error);
void free_api();
void register_log_function(log_callback callback);
void register_device_arrival_callback(device_callback callback);
void register_device_removal_callback(device_callback callback);
void disable_exceptions();
int register_hub(const std::string& url, std::string& error);
void unregister_hub(const std::string& url);
// Calls the arrival and removal callbacks of what changed since the last list.
int update_device_list(std::string& error);
// Delivers pending log lines and value changes.
int handle_events(std::string& error);

// A module: its function count and each function's id ("anButton1", ...).
int get_function_count(const std::string& serial);
std::string get_function_id(const std::string& serial, int index);
// Whether the hardware id ("serial.function") names a present analog input.
bool find_an_button(const std::string& hardware_id);
// Writes one attribute of a module ("persistentSettings") or of an input
// ("sensitivity", "calibrationMin", ...); false when there is no such device.
bool set_attribute(const std::string& device_id, const std::string& name, const std::string& value);
// The input's value callback (one per input; an empty one removes it).
void register_value_callback(const std::string& hardware_id, value_callback callback);

// The script the simulation plays.
namespace simulation {

// The setting that scripts modules for the program: modules separated by
// ";", each a serial number, "=", and the calibrated values of its analog
// inputs separated by "," ("LIGHTMK1-1A2B3=120,500").
constexpr const char* modules_variable = "VARELO_SIMULATED_LIGHT_SENSORS";

struct attribute_write {
  std::string device_id;
  std::string name;
  std::string value;
};

// Forgets every module, failure, callback and recorded write.
void reset();
// Plugs a module with `inputs` analog inputs at the given calibrated values
// (anButton1 ... anButtonN); it is listed by the next device list update.
void plug(const std::string& serial, const std::vector<int>& values);
void unplug(const std::string& serial);
// A new calibrated value for an input, delivered by the next handle_events.
void set_value(const std::string& hardware_id, int calibrated);
// The next registrations of `url` fail with this message (empty: succeed again).
void fail_hub(const std::string& url, const std::string& message);
// A line the API logs at the next handle_events.
void log(const std::string& line);
std::vector<attribute_write> attribute_writes();
// Reads the setting's script; true when it named at least one module.
bool load_setting();

}  // namespace simulation
}  // namespace platform::yocto
