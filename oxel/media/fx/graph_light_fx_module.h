#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/graph/graph_base_module/graph_image_processing_module_impl.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/timing/time.h"

namespace oxel::media::fx {

// "Light Fx" (86): one effect inside a graph. Its inputs take the effect's
// pictures (and blob lists) by the effect's input order, input 1000000 a
// Time for the effect's clock; output 1000001 carries what it renders, and
// 1000002 the blobs of an effect that tracks them. Each effect parameter k
// is the module's parameter 400 + k, so links, keyframes and the editor
// drive the effect through them.
class graph_light_fx_module : public graph::graph_image_processing_module {
 public:
  static constexpr int module_type = 86;
  static constexpr std::int32_t time_input_slot = 1000000;
  static constexpr std::int32_t blob_output_slot = 1000002;
  static constexpr int first_fx_parameter_id = 400;
  static constexpr int last_fx_parameter_id = 499;

  // Makes the effect of that display name through the factory; a name it
  // does not know leaves the module without an effect. A generator (no
  // input) renders at the custom size.
  explicit graph_light_fx_module(const std::string& fx_name);

  int get_type() const override { return module_type; }
  bool is_type(int type_id) const override { return type_id == module_type || type_id == 0; }
  // Refreshes the effect's choice lists, then every parameter from the effect.
  void update_editable_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  // The effect frees its GL objects, the slots drop their values, the
  // picture gives its storage back and the clock returns to 0.
  void release() override;

  // "<graph_light_fx_module>", the effect in "<fx_root>" (its name, then its
  // own element in "<fx>"), the image-processing element and the module base
  // in "<base_v2>". Reading makes the effect named there before the saved
  // parameter values are applied; the older "<fx_graph_light_fx_processing_module>"
  // with a bare "<base>" is read too.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  light_fx* get_fx() const { return fx_.get(); }
  const timing::time& get_fx_time() const { return fx_time_; }
  // A module without an effect adopts `fx`; one with an effect takes the
  // values of its parameters of the same names. Then every parameter is
  // refreshed from the effect.
  void set_fx(std::shared_ptr<light_fx> fx);

  // Lets graphs make effect modules by type (start-up does it once).
  static void register_creator();

 private:
  // The parameters and slots made again for the present effect.
  void rebuild_from_fx();
  std::shared_ptr<light_fx> fx_;
  timing::time fx_time_;
};

}  // namespace oxel::media::fx
