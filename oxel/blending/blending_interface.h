#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "oxel/blending/blending_tools.h"

namespace oxel::sg {
class scene_graph;
class primitive;
class scene_state_key;
}  // namespace oxel::sg

namespace oxel::blending {

class mask_blending;

// One projector's computed mask: one float per pixel, rows from the bottom.
struct projector_mask {
  std::int32_t primitive_id = -1;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::vector<float> values{1.0f};
};

// The blending part of the scene presets: its options, the masks the last
// computation left and the flag that says they are new.
class blending_interface {
 public:
  blending_tools options;

  // New masks wait to be handed to the projectors (and none is computing).
  bool is_result_ready() const;
  void set_result_ready(bool ready);
  void set_computing(bool computing);
  // Replaces the stored masks (the computation's result).
  void set_masks(std::vector<projector_mask> masks);
  // A copy of the first stored mask of the primitive, or a 1 x 1 mask of 1.0.
  projector_mask find_mask(std::int32_t primitive_id) const;
  // Empties the stored masks.
  void reset_masks();

  blending_interface();
  ~blending_interface();
  blending_interface(const blending_interface&) = delete;
  blending_interface& operator=(const blending_interface&) = delete;

  // Computes the masks of the blending type, on the main thread with the GL
  // context current: the GPU types 5 and 6 hand the mask size, blur, zone
  // and "Blending Debug" (masks also written to "config/") to the mask
  // engine, which computes every blending projector's mask, and the stored
  // masks become the engine's, ready to be handed to the projectors. The
  // other types are not computed here (7 and 8 keep a cache instead). A
  // function installed with set_compute_function runs in its place.
  using compute_function = std::function<void(blending_interface&, sg::scene_graph&, sg::scene_state_key*)>;
  void set_compute_function(compute_function compute) { compute_ = std::move(compute); }
  void compute(sg::scene_graph& scene, sg::scene_state_key* preset);
  // The GPU mask engine.
  mask_blending& get_mask_blending() { return *engine_; }

  // Gives each blended projector the preset entry's mask (a float texture
  // made from the stored mask) and releases the others'; clears the ready
  // flag. With blending type 7 every projector's mask is released.
  void upload_masks(sg::scene_graph& scene, sg::scene_state_key* preset);

  // Reads the <bi> block: clears the blending cache and reads its options;
  // the stream goes back when the next token does not open it.
  void read_bi(std::istream& in);

 private:
  mutable std::mutex mutex_;
  bool ready_ = false;
  bool computing_ = false;
  std::vector<projector_mask> masks_;
  compute_function compute_;
  std::unique_ptr<mask_blending> engine_;
};

// True when the projector's current projector key sees (not as a blocker)
// at least one 3D object that takes part in the blending (blend mode 0, 2
// or 4): the fixture preset's list when the key has a fixture, else its views'.
bool is_projector_blended(sg::scene_graph& scene, sg::primitive& projector);

}  // namespace oxel::blending
