#pragma once

#include <string>

#include "source/tools/demo_maker/demo_project.h"

namespace demo {

// The files that switch the simulated devices on for the demo, every
// address on this machine: the tracking camera's script (one camera that
// watches projector 1), the MIDI controller's replayed control changes
// (also in MIDI slot 1 of the project's I/O file), the devices' settings for the run command
// (simulated/devices.env), the cluster settings (this machine alone, on
// 127.0.0.1) and the Art-Net node bound to the loopback interface in the
// project's I/O file. False, with the reason in `error`, when one could not
// be written.
bool write_demo_devices(const std::string& project, const made_stage& stage, std::string& error);

}  // namespace demo
