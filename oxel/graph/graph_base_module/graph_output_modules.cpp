/*
 * Passes a texture from input 0 to output 1, substituting one shared empty texture when the input
 * has none.
 */
#include "oxel/graph/graph_base_module/graph_output_modules.h"

#include <memory>

namespace oxel::graph {

namespace {

const gl::texture_rectangle& shared_empty_texture() {
  static const gl::texture_rectangle empty;
  return empty;
}

}  // namespace

void graph_texture_output_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", false));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::texture, "", true));
}

// The is_type test is what makes the unchecked static_cast below valid. A missing slot, a null
// value or data of another type all end in the empty texture.
gl::texture_rectangle graph_texture_output_module::get_output_texture() const {
  const graph_slot* in = find_slot(0);
  if (in != nullptr && in->value && in->value->is_type(graph_data_type::texture))
    return static_cast<const graph_texture_data&>(*in->value).texture;
  return shared_empty_texture();
}

void graph_texture_output_module::process(float /*dt*/) {
  if (graph_slot* out = find_slot(1)) out->value = std::make_shared<graph_texture_data>(get_output_texture());
}

}  // namespace oxel::graph
