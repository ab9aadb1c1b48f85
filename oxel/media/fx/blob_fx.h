#pragma once

#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/vision/blob.h"

namespace oxel::media::fx {

// The base of the effects that follow blobs: it holds the current blob list.
// Also called blob_driven_fx.
class blob_fx : public light_fx {
 public:
  using light_fx::light_fx;
  int get_kind() const override { return 5; }
  // A picture holder per input, a blob holder as a further input, and a
  // picture holder for the output.
  void init() override;

  std::vector<vision::blob> blobs;
  // The list comes from outside (a graph) rather than from the live tracker.
  bool external_blobs = false;
};

}  // namespace oxel::media::fx
