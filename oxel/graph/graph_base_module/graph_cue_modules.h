#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_module.h"
#include "oxel/notification_listener.h"

namespace oxel::graph {

// "Cue" (13): starts the cue chosen in parameter 0 "Cue" each time input 0
// rises above 0.5 (0.5 itself is low); an input that goes empty re-arms it.
// Listens to the cue system so that "Cue" lists the cues it holds now.
class graph_cue_module : public graph_module, public notification_listener {
 public:
  static constexpr int type = 13;
  static constexpr const char* cue_sender_name = "CUE_INTERFACE";

  explicit graph_cue_module(std::string name);
  ~graph_cue_module() override;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override { write_base(out, "graph_cue_module"); }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  void on_notification_object(const notifier* /*sender*/,
                              const std::shared_ptr<notification_object>& /*payload*/) override {}
  // "DIRTY_NOTIFICATION_MESSAGE": the cue list changed; "Cue" gets the new
  // choices and keeps its selected value, even one whose cue is gone.
  void on_notification(const notifier* sender, const std::string& text) override;

 private:
  // "No Cue" (-1), then the cues of the cue system's list -1 by name and id.
  static std::vector<auto_parameter_selection::item> cue_choices();

  bool trigger_high_ = false;
};

void register_cue_module_type();

}  // namespace oxel::graph
