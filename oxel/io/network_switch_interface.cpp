/*
 * Waits for the scan to finish before emptying the switches and states, and takes the page's base
 * id from its container.
 */
#include "oxel/io/network_switch_interface.h"

#include "oxel/gl/ui/oglui/container.h"

network_switch_interface::~network_switch_interface() {
  wait_for_scan();
  switches_.clear();
  states_.clear();
}

void network_switch_interface::build_ui(oxel::oglui::container* parent) {
  if (parent != nullptr) base_oglui_id_ = parent->get_id();
}
