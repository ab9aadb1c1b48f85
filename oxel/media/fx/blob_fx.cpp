/*
 * Rebuilds an effect's data holders from its input count, dropping the old ones first and adding
 * the blob holder last.
 */
#include "oxel/media/fx/blob_fx.h"

namespace oxel::media::fx {

void blob_fx::init() {
  free_data();
  for (int i = 0; i < get_input_count(); ++i) input_data_.push_back(std::make_unique<texture_fx_data>());
  input_data_.push_back(std::make_unique<blob_fx_data>());
  output_data_ = std::make_unique<texture_fx_data>();
}

}  // namespace oxel::media::fx
