#pragma once

#include <cstdint>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A volumetric model (beams, haze) drawn by the scene renderer.
class volumetric_model : public primitive {
 public:
  explicit volumetric_model(const std::string& name) : primitive(name) {}
  volumetric_model(const volumetric_model&) = default;

  std::int32_t type() const override { return volumetric_model_type; }
  bool is_type_of(std::int32_t t) const override { return t == volumetric_model_type; }
  bool is_mapping_surface() const override { return false; }
  // Lays each active volumetric effect over the current view (through the
  // installed hook; none installed: nothing): the view is copied, cleared
  // to black, the effect runs at the view's size, then the copy is drawn
  // back and the effect's output blended over it by its mode and alpha.
  // The GL states it changes are put back.
  void render(const render_options& options) override;
  // The <volumetric_model> block around the <primitive> block.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

  // The copy of the view the pass draws back; not saved.
  gl::texture_rectangle view_copy;
};

}  // namespace oxel::sg
