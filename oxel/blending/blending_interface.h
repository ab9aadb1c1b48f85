#pragma once

#include <istream>
#include <memory>

#include "oxel/blending/blending_cache.h"
#include "oxel/blending/blending_tools.h"

namespace oxel::sg {
class scene_graph;
class scene_state_key;
}  // namespace oxel::sg

namespace oxel::blending {

class mask_blending;

// The blending part of the scene presets: its options, the mask computation
// and the flag saying that a computation's masks wait to be handed out.
class blending_interface {
 public:
  blending_tools options;

  blending_interface();
  ~blending_interface();
  blending_interface(const blending_interface&) = delete;
  blending_interface& operator=(const blending_interface&) = delete;

  // One computation of the blending type for the preset, on the main thread
  // with the GL context current: the types 7 and 8 rebuild the blending
  // cache; 2 to 6 compute the masks (2 and 3 finish on the worker thread)
  // and set the computed flag. A type that cannot be computed (0, 1, or one
  // unknown, from a file) is logged and computed in the previous mode.
  // Nothing without a scene.
  void compute_masks(sg::scene_graph* scene, sg::scene_state_key* preset);
  // Masks were computed and the worker is done with them.
  bool is_compute_finished() const;
  bool is_computed() const { return computed_; }
  // Clears the computed flag. Each projector that blends (type other than
  // 7) with an entry in the preset gets the entry's mask made from its
  // computed mask (one float channel, GL_RGBA32F) and shares it; every
  // other projector's mask texture is reset.
  void distribute_masks(sg::scene_graph& scene, sg::scene_state_key* preset);

  // A loaded <bi> section asks for a computation, which the next scene
  // update runs (it needs the GL context); true once, then cleared.
  bool take_compute_request() {
    const bool requested = compute_requested_;
    compute_requested_ = false;
    return requested;
  }
  bool is_compute_requested() const { return compute_requested_; }

  mask_blending& get_mask_blending() { return *mask_blending_; }
  const mask_blending& get_mask_blending() const { return *mask_blending_; }

  // What a projector's output weighs the projectors covering an object
  // with: the real-time cache for the types 7 and 8 (blending while it is
  // enabled; kind = the type), an empty cache for every other type, whose
  // cache would be one left from an earlier choice.
  const blending_cache& get_output_cache() const;
  blending_cache_info get_output_cache_info() const;

  // Reads the <bi> block: clears the blending cache, reads its options and
  // asks for a computation; the stream goes back when the next token does
  // not open it.
  void read_bi(std::istream& in);

 private:
  bool computed_ = false;
  bool compute_requested_ = false;
  std::unique_ptr<mask_blending> mask_blending_;
};

}  // namespace oxel::blending
