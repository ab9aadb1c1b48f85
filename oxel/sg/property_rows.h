#pragma once
// The rows of the editor's property panels, by table: each function applies
// the row `id` to one target and answers whether `id` is a row of its table
// (also when the target is of a kind the row leaves alone).

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::sg {

class object;
class primitive;
class projector_animation_key;
class sg_ui;

namespace property_rows {

// Rows of any primitive (resets, culling, opacity, vertex tracking, ...).
bool apply_primitive_row(sg_ui& editor, primitive& p, int id, const oglui::event& e);
// Rows of the camera family: the view, the lens, arrays, priors, tracking.
bool apply_view_row(sg_ui& editor, primitive& p, int id, const oglui::event& e);
// Rows of the cameras' rendering and of any primitive's names and links.
bool apply_render_row(sg_ui& editor, primitive& p, int id, const oglui::event& e);
// Rows of the current 3D object.
bool is_object_row(int id);
void apply_object_row(sg_ui& editor, object& o, int id, const oglui::event& e);
// The second phase: devices, twister, camera capture settings.
bool apply_device_row(sg_ui& editor, primitive& p, int id, const oglui::event& e);
// "Set Reference": a device's current key takes its fixture home from its
// first view (`projector::refresh_fixture_home`), a moving light's
// calibration solved from its points first; nothing for other primitives.
void take_fixture_reference(primitive& p);
// Rows that act on the first target only.
bool is_first_target_row(int id);

}  // namespace property_rows
}  // namespace oxel::sg
