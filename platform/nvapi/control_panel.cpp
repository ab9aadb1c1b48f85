/*
 * Answers null to both calls without looking at their arguments, so callers need a fallback.
 */
#include "platform/nvapi/control_panel.h"

namespace platform::nvapi {

control_panel_library* load_control_panel(const std::string&) { return nullptr; }

control_panel_entry find_control_panel_entry(control_panel_library*, const std::string&) { return nullptr; }

}  // namespace platform::nvapi
