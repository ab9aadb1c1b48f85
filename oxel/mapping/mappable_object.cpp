/*
 * Ties a source's registration with the mapping manager to its lifetime and forwards its events
 * there under the name from get_name(). The optional hooks default to doing nothing, so a source
 * overrides just those it needs.
 */
#include "oxel/mapping/mappable_object.h"

#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel {

// The derived part is not constructed yet, so registration must not call get_name(), which is pure
// virtual here.
mappable_object::mappable_object() { singleton<mapping::mapping_manager>::get_instance()->register_mappable_object(this); }

mappable_object::~mappable_object() {
  // At tear-down the manager may already be gone; it is not built again for this.
  if (singleton<mapping::mapping_manager>::exists())
    singleton<mapping::mapping_manager>::get_instance()->unregister_mappable_object(this);
}

void mappable_object::send_feedback(const mapping::external_event_data&, double) {}

mapping::external_event_data mappable_object::get_default_external_event() const { return {}; }

bool mappable_object::update_parameter_states(mapping::external_event_data&) { return false; }

void mappable_object::convert_legacy_tags(mapping::external_event_data&) {}

void mappable_object::send_external_event(const std::function<bool(mapping::external_event_data&)>& matches) const {
  // Without a manager the event is dropped and `matches` never runs, so callers cannot rely on its
  // side effects.
  if (!singleton<mapping::mapping_manager>::exists()) return;
  singleton<mapping::mapping_manager>::get_instance()->match_external_event(get_name(), matches);
}

void mappable_object::capture_external_event(const mapping::external_event_data& event) const {
  if (!singleton<mapping::mapping_manager>::exists()) return;
  singleton<mapping::mapping_manager>::get_instance()->queue_external_event(get_name(), event);
}

}  // namespace oxel
