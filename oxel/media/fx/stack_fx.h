#pragma once

#include <memory>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The effect that chains several effects, held by FX Stack and Volumetric FX clips.
class stack_fx : public light_fx {
 public:
  struct entry {
    std::shared_ptr<light_fx> fx;
    int id = 0;
  };

  stack_fx() : light_fx("stack_fx") {}

  std::unique_ptr<light_fx> clone() const override { return std::make_unique<stack_fx>(*this); }

  std::vector<entry> entries;
  int selected_index = -1;
  bool volumetric = false;
};

}  // namespace oxel::media::fx
