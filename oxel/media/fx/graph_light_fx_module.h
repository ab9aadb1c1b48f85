#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The graph module that runs one effect: a picture input per input of the
// effect (slot ids 0, 1, ...) and one picture output (slot 1000001). Its
// effect comes from the effect factory.
class graph_light_fx_module : public graph::graph_module {
 public:
  static constexpr int module_type = 86;
  static constexpr std::int32_t texture_output_slot = 1000001;

  // Makes the effect of that display name through the factory; without such
  // an effect the module holds none (and has no slots).
  explicit graph_light_fx_module(const std::string& fx_name);

  int get_type() const override { return module_type; }
  bool is_type(int type_id) const override { return type_id == module_type || type_id == 0; }
  void create_slots() override;
  // The effect frees its GL objects; the slots drop their values.
  void release() override;

  light_fx* get_fx() const { return fx_.get(); }
  // Sets the own effect's parameters that have the names of the given
  // effect's parameters to their values (by id, applied).
  void copy_parameters_from(const light_fx& other);

  // "<graph_light_fx_module>", the effect's name, the effect's saved form,
  // the module base in "<base>", "</graph_light_fx_module>"; reading makes
  // the effect named there.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Lets graphs make effect modules by type (start-up does it once).
  static void register_creator();

 private:
  void set_fx(std::shared_ptr<light_fx> fx);
  std::shared_ptr<light_fx> fx_;
};

}  // namespace oxel::media::fx
