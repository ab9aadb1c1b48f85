// The editor's answer to value requests for its controls: the value a
// control of a primitive or of the stage-automation receiver stands for,
// read from the model instead of the widget.
#include <sstream>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

// The controls every primitive answers.
bool primitive_value(const primitive& p, int offset, oglui::event& e) {
  // Picks x, y or z by the distance from the first offset of a triple: offset 10010 with first
  // 10009 reads v[1], the y scale. The range tests below keep the index between 0 and 2. It
  // returns true so that a match is answered in a single return statement.
  const auto component = [&](const vector3& v, int first) {
    e.d_value = v[offset - first];
    return true;
  };
  if (offset >= 10006 && offset <= 10008) return component(p.get_translation(), 10006);
  if (offset >= 10009 && offset <= 10011) return component(p.get_scale(), 10009);
  if (offset >= 10012 && offset <= 10014) return component(p.get_rotation(), 10012);
  if (offset >= 10033 && offset <= 10035) return component(p.get_axis_rotation(), 10033);
  if (offset >= 10182 && offset <= 10184) return component(p.get_tco(), 10182);
  if (offset >= 10199 && offset <= 10201) return component(p.get_translation_offset(), 10199);
  if (offset >= 10202 && offset <= 10204) return component(p.get_rotation_offset(), 10202);
  switch (offset) {
    // The texture transfer corners are answered a hundred times larger than the model holds them:
    // a stored 0.25 is reported as 25.
    case 10015: e.d_value = p.get_tex_transfer_start().x() * 100.0; return true;
    case 10016: e.d_value = p.get_tex_transfer_start().y() * 100.0; return true;
    case 10017: e.d_value = p.get_tex_transfer_end().x() * 100.0; return true;
    case 10018: e.d_value = p.get_tex_transfer_end().y() * 100.0; return true;
    case 10023: e.b_value = p.get_front_face_culling(); return true;
    case 10032: e.d_value = p.get_axis_rotation_angle(); return true;
    case 10046: e.d_value = p.get_opacity(); return true;
    case 10210: e.d_value = p.get_rotation_angle_offset(); return true;
    case 10209: e.b_value = p.get_ucsx(); return true;
    case 10223: e.b_value = p.get_ucsy(); return true;
    default: return false;
  }
}

// The controls only 3D objects answer.
bool object_value(const object& o, int offset, oglui::event& e) {
  // An offset without a case leaves the event untouched, so the next group in get_control_value
  // can still answer it.
  switch (offset) {
    case 10022: e.i_value = static_cast<std::int32_t>(o.get_blend_mode()); return true;
    case 10024: e.b_value = o.get_model_culling(); return true;
    case 10028: e.i_value = static_cast<std::int32_t>(o.get_display_mode()); return true;
    case 10044: e.i_value = static_cast<std::int32_t>(o.get_hierarchy_mode()); return true;
    case 10045: e.d_value = o.convergence; return true;
    case 10056: e.b_value = o.normal_based_blending; return true;
    case 10057: e.b_value = o.get_normal_culling(); return true;
    case 10058: e.b_value = o.get_normal_invert(); return true;
    case 10207: e.b_value = o.ignore_blending; return true;
    case 10212: e.d_value = o.blending_threshold; return true;
    case 10215: e.b_value = o.shadow_check; return true;
    default: return false;
  }
}

// The receiver's settings, each read under its mutex.
bool receiver_value(const automation& a, int offset, oglui::event& e) {
  // The lock is held until the return, across the call of get_filter_parameter as well. The mutex
  // is recursive, so a thread that already holds it can ask for a value without blocking itself.
  const std::lock_guard<std::recursive_mutex> lock(a.mutex);
  switch (offset) {
    case 71: e.b_value = a.active; return true;
    case 83: e.d_value = a.latency; return true;
    case 84: e.i_value = a.extrapolation; return true;
    case 1002: e.d_value = a.pos_filter; return true;
    case 1003: e.d_value = a.pos_treshold; return true;
    case 1004: e.d_value = a.update_rate_treshold; return true;
    case 1005: e.d_value = a.update_rate; return true;
    // This setting and filter parameter 4 are numbers answered as switches: 1.0 gives true, while
    // 0.0 and 0.5 itself give false.
    case 1007: e.b_value = a.output_debug > 0.5; return true;
    case 1008: e.b_value = a.get_filter_parameter(4) > 0.5; return true;
    // This switch is answered as a number, so the caller finds 1.0 or 0.0 in d_value and nothing
    // new in b_value.
    case 1017: e.d_value = a.adaptive_filtering ? 1.0 : 0.0; return true;
    case 1018: e.d_value = a.speed_threshold; return true;
    case 1019: e.d_value = a.sigma; return true;
    case 1020: e.b_value = a.multicast_enabled; return true;
    case 1023: e.i_value = static_cast<std::int32_t>(a.network_id); return true;
    default: return false;
  }
}

// The current automation record's controls.
bool record_value(const automation_data& d, int offset, oglui::event& e) {
  // These offsets lie between the receiver's own (71, 83 and 84 are answered there), but no offset
  // has a case in both switches, so asking the receiver first hides none of the record's controls.
  switch (offset) {
    case 73: e.i_value = d.id; return true;
    case 74: e.i_value = d.axis; return true;
    case 75: e.d_value = d.src_v1; return true;
    case 76: e.d_value = d.src_v2; return true;
    case 80: e.d_value = d.axis_v1; return true;
    case 81: e.d_value = d.axis_v2; return true;
    case 82: e.b_value = d.active; return true;
    case 1015: e.b_value = d.curve_interpolation_enable; return true;
    case 2202: e.b_value = d.clamp_enable; return true;
    default: return false;
  }
}

}  // namespace

// Tries the groups from the general to the special: primitive, object, receiver, then the object's
// automation record. The first one that knows the offset fills the field of the event that fits
// its type and ends the search. False means that nothing was written to the event.
bool sg_ui::get_control_value(oglui::event& e) {
  if (e.string_id.empty() || sg_ == nullptr) return false;
  std::istringstream ids(e.string_id);
  std::int32_t id = -1;
  // The string must begin with a primitive's id: "12" looks up primitive 12. Text that is no
  // number leaves p null, which does not end the request, since the receiver's settings need no
  // primitive.
  primitive* p = ids >> id ? sg_->get_primitive(id) : nullptr;
  auto* o = p != nullptr && p->type() == default_object_type ? dynamic_cast<object*>(p) : nullptr;
  // The groups compare offsets from ui_id_base, so an event id of ui_id_base + 10046 asks for the
  // opacity.
  const int offset = e.id - ui_id_base;
  if (p != nullptr && primitive_value(*p, offset, e)) return true;
  if (o != nullptr && object_value(*o, offset, e)) return true;
  if (receiver_value(sg_->get_automation(), offset, e)) return true;
  if (o == nullptr) return false;
  // The record's id comes from the object itself, so it is answered before the record is fetched
  // and even when there is none.
  if (offset == 1013) {
    e.i_value = o->get_current_ad_id();
    return true;
  }
  // Without a current record the request stays unanswered, so that the
  // caller reads the control itself instead of keeping a stale value.
  const automation_data* record = o->get_current_automation_data();
  return record != nullptr && record_value(*record, offset, e);
}

}  // namespace oxel::sg
