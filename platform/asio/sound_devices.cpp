/*
 * Asks RtAudio about one sound API after another and gathers the devices that can play into a
 * listing. Each API gets an RtAudio instance of its own, so a failure ends that API's turn alone
 * and leaves a text among the errors.
 */
#include "platform/asio/sound_devices.h"

#include <RtAudio.h>

#include <exception>

#include "platform/asio/quiet_alsa.h"

namespace platform::asio {

std::vector<std::string> compiled_sound_apis() {
  std::vector<RtAudio::Api> apis;
  RtAudio::getCompiledApi(apis);
  std::vector<std::string> names;
  for (const RtAudio::Api api : apis) names.push_back(RtAudio::getApiName(api));
  return names;
}

sound_device_listing list_sound_devices() { return list_sound_devices(compiled_sound_apis()); }

sound_device_listing list_sound_devices(const std::vector<std::string>& apis) {
  const quiet_alsa quiet;
  sound_device_listing listing;
  for (const std::string& name : apis) {
    const RtAudio::Api api = RtAudio::getCompiledApiByName(name);
    if (api == RtAudio::UNSPECIFIED) {
      listing.errors.push_back(name + ": no such sound API in this RtAudio");
      continue;
    }
    try {
      RtAudio audio(api);
      // Its warnings go to the console; what matters comes back as errors here.
      audio.showWarnings(false);
      const unsigned count = audio.getDeviceCount();
      for (unsigned index = 0; index < count; ++index) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(index);
        // RtAudio clears `probed` when it could not query the device, and the other fields then
        // mean nothing.
        if (!info.probed || info.outputChannels == 0) continue;
        sound_device device;
        device.api = name;
        device.api_display_name = RtAudio::getApiDisplayName(api);
        // RtAudio's own number, which counts the devices skipped above: with an input-only device
        // at 0, the first one listed has index 1.
        device.index = index;
        device.name = info.name;
        device.output_channels = static_cast<int>(info.outputChannels);
        device.input_channels = static_cast<int>(info.inputChannels);
        for (const unsigned rate : info.sampleRates) device.sample_rates.push_back(static_cast<int>(rate));
        device.preferred_sample_rate = static_cast<int>(info.preferredSampleRate);
        listing.devices.push_back(std::move(device));
      }
    } catch (const RtAudioError& error) {
      // Devices of this API listed before the error stay in the listing.
      listing.errors.push_back(name + ": " + error.getMessage());
    } catch (const std::exception& error) {
      listing.errors.push_back(name + ": " + error.what());
    }
  }
  return listing;
}

}  // namespace platform::asio
