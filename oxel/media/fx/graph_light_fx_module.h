#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The graph module that runs one effect: a picture input per input of the
// effect and one picture output. Its effect comes from the effect factory.
class graph_light_fx_module : public graph::graph_module {
 public:
  static constexpr int module_type = 86;

  // Makes the effect of that display name through the factory; without such
  // an effect the module holds none (and has no slots).
  explicit graph_light_fx_module(const std::string& fx_name);

  light_fx* get_fx() const { return fx_.get(); }
  // Sets the own effect's parameters that have the names of the given
  // effect's parameters to their values (by id, applied).
  void copy_parameters_from(const light_fx& other);

  // "<graph_light_fx_module>", the effect's name, the effect's saved form,
  // "</graph_light_fx_module>"; reading makes the effect named there.
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Lets graphs make effect modules by type (start-up does it once).
  static void register_creator();

 private:
  void set_fx(std::shared_ptr<light_fx> fx);
  std::shared_ptr<light_fx> fx_;
};

}  // namespace oxel::media::fx
