#pragma once

#include <memory>
#include <string>

#include "oxel/media/fx/fx_placeholder.h"

namespace oxel::media::fx {

// The "blob_tracking" effect; it draws nothing yet and keeps its saved settings.
class blob_tracking_fx : public fx_placeholder {
 public:
  blob_tracking_fx() : fx_placeholder(get_display_name(), "blob_tracking_fx", 1) {}
  static std::string get_display_name() { return "blob_tracking"; }
  // A picture holder for its input and a blob holder for its output.
  void init() override {
    free_data();
    input_data_.push_back(std::make_unique<texture_fx_data>());
    output_data_ = std::make_unique<blob_fx_data>();
  }
};

}  // namespace oxel::media::fx
