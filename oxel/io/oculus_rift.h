#pragma once

#include "oxel/io/headset_module.h"

// The LibOVR headset module, reached through its singleton.
class oculus_rift : public headset_module {
 public:
  oculus_rift() : headset_module("io.oculus_rift") {}
  int get_type() const override { return 12; }
  // Commits the eye's swap-chain picture.
  void commit_eye(int eye) { finish_eye(eye); }
  // Asks the runtime to recentre its tracking origin.
  void recentre() { get_device().recentre(); }

 protected:
  const char* failure_text() const override { return "Oculus VR HMD - failed to initialize OVR library"; }
};
