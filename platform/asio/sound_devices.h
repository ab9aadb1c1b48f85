#pragma once

#include <string>
#include <vector>

// The machine's sound devices as RtAudio finds them, over each sound API the
// library was built with (Debian's: JACK, PulseAudio and ALSA). Listing never
// throws: an API that cannot be asked adds a text to the errors and the
// others are still listed, so a machine without sound hardware lists nothing.
namespace platform::asio {

struct sound_device {
  // RtAudio's short name of the API ("alsa", "pulse", "jack") and the one it shows.
  std::string api;
  std::string api_display_name;
  // Its place in the API's list when it was listed; RtAudio numbers devices
  // afresh on every listing, so opening checks the name at that place.
  unsigned index = 0;
  std::string name;
  int output_channels = 0;
  int input_channels = 0;
  std::vector<int> sample_rates;
  int preferred_sample_rate = 0;
};

struct sound_device_listing {
  // Only devices with output channels: the program plays to them.
  std::vector<sound_device> devices;
  // One text per API that failed ("pulse: ...").
  std::vector<std::string> errors;
};

// The short names of the APIs this RtAudio was built with.
std::vector<std::string> compiled_sound_apis();
sound_device_listing list_sound_devices();
// The APIs named; a name this RtAudio does not know is an error of the listing.
sound_device_listing list_sound_devices(const std::vector<std::string>& apis);

}  // namespace platform::asio
