#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/notch/notch_property.h"

namespace oxel::media::fx {

class notch_block_library;

// One block document made from a loaded library: its properties and layers,
// read from the block at construction, and the calls that drive it. Every
// call first makes its document current when the block can switch documents.
class notch_instance {
 public:
  notch_instance(notch_block_library* library, std::int32_t document_handle);
  notch_instance(const notch_instance&) = delete;
  notch_instance& operator=(const notch_instance&) = delete;

  // Builds the property and layer records; false (none built) when one of the
  // getters it needs is missing.
  bool enumerate_properties();
  // The current layer's active properties, or all of them without one.
  std::vector<notch_property*> get_properties() const;
  // Makes the layer with that GUID current (the last equal one) and tells
  // the block; always true.
  bool select_layer(const std::string& guid);
  bool set_float_value(notch_property* property, const float* values, int count);
  bool set_int_value(notch_property* property, int value);
  bool set_string_value(notch_property* property, const std::string& text);
  bool set_texture_value(notch_property* property, void* texture, void* view);
  bool set_time(double time, double step);
  bool render_frame(void* texture, void* view);
  // Refreshes the property's value text from the block.
  void read_value(notch_property* property);

  notch_layer* current_layer = nullptr;
  std::vector<std::unique_ptr<notch_layer>> layers;
  std::vector<std::unique_ptr<notch_property>> properties;
  std::unique_ptr<notch_int_property> layer_list;
  std::int32_t document_handle = 0;
  notch_block_library* library = nullptr;

 private:
  void make_current() const;
};

}  // namespace oxel::media::fx
