#pragma once

#include "oxel/io/headset_module.h"

// The OpenVR headset module, reached through its singleton.
class htc_vive : public headset_module {
 public:
  htc_vive() : headset_module("io.htc_vive") {}
  int get_type() const override { return 13; }
  // Resolves the eye's picture into the eye texture.
  void resolve_eye(int eye) { finish_eye(eye); }

 protected:
  const char* failure_text() const override { return "HTC Vive HMD - failed to initialize OpenVR runtime"; }
};
