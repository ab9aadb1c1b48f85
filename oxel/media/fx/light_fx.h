#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::media::fx {

// An effect that renders into its own output texture. Only the part the
// show model holds so far: its name and its copy.
class light_fx {
 public:
  explicit light_fx(std::string name = {}) : name_(std::move(name)) {}
  virtual ~light_fx() = default;

  // A copy of the display name (such as "countdown_fx").
  std::string get_name() const { return name_; }
  // An equal new effect owned by the caller.
  virtual std::unique_ptr<light_fx> clone() const { return std::make_unique<light_fx>(*this); }
  // The ids of the effect's parameters, in their order.
  virtual std::vector<int> get_parameter_ids() const { return {}; }
  // The effect's own saved settings; an effect without settings saves nothing.
  virtual void write(std::ostream& /*out*/) const {}
  virtual void read(std::istream& /*in*/) {}

 private:
  std::string name_;
};

// Makes effects by name. No effect is available yet: every request gives none.
class light_fx_factory {
 public:
  std::shared_ptr<light_fx> create_fx(const std::string& /*name*/) { return nullptr; }
  // Registers every effect: the built-in ones, the effect descriptor files of
  // the fx folder and the plug-in effect lists, adding their names to `names`.
  // None exists yet, so the list stays as it is.
  void register_all(const std::string& fx_folder, std::vector<std::string>& /*names*/,
                    const std::string& plugin_folder) {
    fx_folder_ = fx_folder;
    plugin_folder_ = plugin_folder;
    registered_ = true;
  }
  bool is_registered() const { return registered_; }
  int get_current_screen_id() const { return current_screen_id_; }
  void set_current_screen_id(int id) { current_screen_id_ = id; }
  int get_current_output_id() const { return current_output_id_; }
  void set_current_output_id(int id) { current_output_id_ = id; }

 private:
  int current_screen_id_ = -1;
  std::string fx_folder_;
  std::string plugin_folder_;
  bool registered_ = false;
  int current_output_id_ = -1;
};

}  // namespace oxel::media::fx
