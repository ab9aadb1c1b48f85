#pragma once

#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/vision/blob.h"

namespace oxel::media::fx {

// The holder of one input or output of an effect, through which node graphs
// learn what the effect takes and gives.
class fx_data {
 public:
  virtual ~fx_data() = default;
  // The holder's kind (its `kind` constant); also called get_type.
  virtual int get_kind() const = 0;
};

// A picture (kind 2, also called texture_fx_data_type): the holder of every
// texture input and output.
class texture_fx_data : public fx_data {
 public:
  static constexpr int kind = 2;
  int get_kind() const override { return kind; }
  gl::texture_rectangle texture;
};

// A list of blobs (kind 0, also called blob_fx_data_type): the blob tracker's
// output and the extra input of the effects that follow blobs.
class blob_fx_data : public fx_data {
 public:
  static constexpr int kind = 0;
  int get_kind() const override { return kind; }
  std::vector<vision::blob> blobs;
};

}  // namespace oxel::media::fx
