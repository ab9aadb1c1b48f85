// The preview canvas: the shown clip's transform, handle picking, the motion
// path and window-to-canvas coordinates.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Turns the selected clip's position keyframes into path items, finds which handle lies under the
// pointer, and converts window points to canvas points. The path items and their keyframes sit in
// two lists with matching indexes. Picking encodes an item's index and the kind of point into one
// handle id, and the group and index methods decode the window's active_handle_id the same way, so
// the numbering must agree in all of them. The rest switches two preview options and maps panel
// items to clip parameters in both directions.
constexpr int first_item_group = 1000;
// Eleven groups start at 1000, 11000 and so on up to 101000; the last one ends at 101000 + 9999 =
// 110999. Another group means raising this limit.
constexpr int last_item_handle = 110999;
// An item index has to stay below this size: index 10000 in the first group would give 11000,
// which is already the first id of the second group.
constexpr int group_size = 10000;
// Measured in the units of the points passed in, and exclusive: a handle at exactly this distance
// is not picked.
constexpr double pick_radius = 0.1;
// Items of a preview window, by offset from the manager's id base.
constexpr int window_container_offset = 37;
constexpr int checkerboard_offset = 50643089;
constexpr int uv_preview_offset = 50643090;
constexpr int blend_value_offset = 50643091;

// Parameter ids of the clip transform.
constexpr std::int64_t position_x_id = 0;
constexpr std::int64_t position_y_id = 1;
constexpr std::int64_t size_x_id = 2;
constexpr std::int64_t size_y_id = 3;

using point = std::array<double, 2>;

point add(const point& a, const point& b) { return {a[0] + b[0], a[1] + b[1]}; }

// Takes a time relative to the clip's start and adds the start before asking for the value: 10
// frames into a clip starting at 100 is looked up at 110. The default is loaded first, so it is
// the result wherever the lookup writes nothing.
double keyed_value(layer_container& clip, std::int64_t id, const timing::time& relative) {
  double value = clip.get_default_value(id);
  clip.get_keyframed_value(clip.start + relative, id, value);
  return value;
}

}  // namespace

// The canvas follows either the composition or the master clock. Without show data it returns a
// default-constructed time.
timing::time preview_window_manager::get_canvas_time() const {
  const show_data* data = get_show_data();
  if (data == nullptr) return {};
  if (data->sequence_iface.follow_composition) return data->sequence_iface.get_composition_time();
  return data->master_clock.get_current_time();
}

// Returns false without touching the output when there is no show, sequence, single selected clip
// or source clip. Although the method is const, it refreshes the values stored in the clips it
// looks at.
bool preview_window_manager::get_current_clip_transform(clip_transform& out) const {
  const show_data* data = get_show_data();
  if (data == nullptr) return false;
  const sequence* current = data->sequence_iface.get_current_sequence(true);
  if (current == nullptr) return false;
  std::shared_ptr<layer_container> clip = current->get_single_selected_container();
  if (!clip) return false;
  const timing::time now = get_canvas_time();
  const int kind = clip->state.mm;
  if (kind == clip_kind_fx_stack || kind == clip_kind_fx_graph) {
    // The values must be brought to the current time before snap_to_source is read from them just
    // below.
    clip->apply_keyframed_values(now);
    if (clip->values.snap_to_source) {
      layer* source = nullptr;
      if (kind == clip_kind_fx_graph) {
        // The set drops repeated layers and visits the ids in ascending order: sources 7, 3, 7 are
        // tried as 3, then 7. The first id that resolves to a layer wins.
        std::set<int> sources;
        for (const auto& [slot, layer_id] : clip->state.fxts.fxtsrcs) sources.insert(layer_id);
        for (const int layer_id : sources)
          if ((source = current->find_layer(layer_id)) != nullptr) break;
      } else {
        source = current->find_layer(clip->state.fs1);
      }
      // From here on the transform is that of the source layer's clip at this time, which can be
      // none, hence the second null test. If no source layer was found, the effect clip itself is
      // kept.
      if (source != nullptr) clip = source->find_container_at(now, data->max_show_time);
    }
  }
  if (!clip) return false;
  // Needed again because the clip may have been replaced, and the new one has not been evaluated
  // for this time yet.
  clip->apply_keyframed_values(now);
  const parameter_values& v = clip->values;
  out.position = {v.position_x, v.position_y, v.translate_z};
  out.size = {v.size_x, v.size_y};
  out.rotation = {v.rotation_x, v.rotation_y, v.angle};
  out.center = {v.center_x, v.center_y};
  return true;
}

// Collects the position of each handle that can be picked, then returns the id of the one nearest
// to the pointer. 0 means that nothing was close enough or that the window index was invalid, so 0
// must not be used as a handle id.
int preview_window_manager::pick_canvas_handle(const point& box_origin, const point& box_size,
                                               const point& center_offset, const point& item_pointer,
                                               const point& box_pointer, int window_index) const {
  if (window_index < 0 || window_index >= static_cast<int>(preview_windows.size())) return 0;
  const preview_window& window = preview_windows[static_cast<std::size_t>(window_index)];
  std::map<int, point> handles;
  // A locked transform removes handles 1 to 9 only; the path items below can still be picked.
  if (!is_transform_locked(window_index)) {
    const double x0 = box_origin[0];
    const double y0 = box_origin[1];
    const double w = box_size[0];
    const double h = box_size[1];
    // Corners are 1 to 4 and edge midpoints 5 to 8. With origin (0.2, 0.3) and size (0.4, 0.2),
    // handle 1 is at (0.2, 0.5), handle 3 at (0.6, 0.3) and handle 6 at (0.4, 0.3).
    handles[1] = {x0, y0 + h};
    handles[2] = {x0, y0};
    handles[3] = {x0 + w, y0};
    handles[4] = {x0 + w, y0 + h};
    handles[5] = {x0, y0 + h / 2};
    handles[6] = {x0 + w / 2, y0};
    handles[7] = {x0 + w, y0 + h / 2};
    handles[8] = {x0 + w / 2, y0 + h};
    // The centre handle is the only one of the nine that is moved by center_offset, and it is
    // compared with the item pointer like the path items.
    handles[9] = add({x0 + w / 2, y0 + h / 2}, center_offset);
  }
  for (std::size_t k = 0; k < canvas_items.size(); ++k) {
    const canvas_item& it = canvas_items[k];
    const int n = static_cast<int>(k);
    const point c = add(it.position, center_offset);
    handles[1000 + n] = c;
    if (window.show_item_points && it.has_extra_points != 0) {
      handles[11000 + n] = add(it.second_point, center_offset);
      handles[21000 + n] = add(it.third_point, center_offset);
    }
    if (window.show_item_boxes) {
      const double dx = it.width / 2;
      const double dy = it.height / 2;
      // These eight groups repeat the order of handles 1 to 8, corners first and then midpoints,
      // around the item's own centre.
      handles[31000 + n] = add(c, {-dx, dy});
      handles[41000 + n] = add(c, {-dx, -dy});
      handles[51000 + n] = add(c, {dx, -dy});
      handles[61000 + n] = add(c, {dx, dy});
      handles[71000 + n] = add(c, {-dx, 0});
      handles[81000 + n] = add(c, {0, -dy});
      handles[91000 + n] = add(c, {dx, 0});
      handles[101000 + n] = add(c, {0, dy});
    }
  }
  int taken = 0;
  double best = 1000.0;
  // The map runs in ascending id order and the comparison is strict, so on equal distance the
  // lower id wins. A path point at 1000 is therefore preferred to its extra point at 11000 when
  // the two coincide.
  for (const auto& [id, at] : handles) {
    // The box handles and the rest are given in different coordinates, so each kind is measured
    // against its own pointer.
    const point& pointer = id <= 8 ? box_pointer : item_pointer;
    const double distance = std::hypot(at[0] - pointer[0], at[1] - pointer[1]);
    if (distance < pick_radius && distance < best) {
      best = distance;
      taken = id;
    }
  }
  return taken;
}

// Gives the first id of the active handle's group, or -1 for a box handle, the centre handle, no
// handle or an invalid window.
int preview_window_manager::get_handle_group(int window_index) const {
  if (window_index < 0 || window_index >= static_cast<int>(preview_windows.size())) return -1;
  const int a = preview_windows[static_cast<std::size_t>(window_index)].active_handle_id;
  if (a < first_item_group || a > last_item_handle) return -1;
  // Integer division drops the item index: for 21005, 20005 / 10000 is 2, which gives 1000 + 20000
  // = 21000.
  return first_item_group + (a - first_item_group) / group_size * group_size;
}

// Subtracting the group leaves the index: 21005 - 21000 = 5. It refers to the item list used when
// the handle was picked, so rebuilding that list can make it point to another item.
int preview_window_manager::get_handle_item_index(int window_index) const {
  const int group = get_handle_group(window_index);
  if (group < 0) return -1;
  return preview_windows[static_cast<std::size_t>(window_index)].active_handle_id - group;
}

int preview_window_manager::find_window_index(int base_container_id) const {
  for (std::size_t i = 0; i < preview_windows.size(); ++i)
    if (preview_windows[i].base_container_id == base_container_id) return static_cast<int>(i);
  return -1;
}

// The pointer refers to the stored window, so changes made through it take effect directly;
// callers have to test for null.
preview_window* preview_window_manager::get_window(int index) {
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return nullptr;
  return &preview_windows[static_cast<std::size_t>(index)];
}

int preview_window_manager::get_preview_mode(int index) const {
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return -1;
  return preview_windows[static_cast<std::size_t>(index)].preview_mode;
}

// Expects a point in window pixels and returns fractions of the canvas, 0 to 1 inside it. An
// invalid window index returns the point unchanged, still in pixels. Width, height, both fit
// factors and the zoom are divisors and must not be zero.
std::array<double, 2> preview_window_manager::window_to_canvas(const point& p, double width, double height,
                                                               bool into_clip_space, int window_index) const {
  if (window_index < 0 || window_index >= static_cast<int>(preview_windows.size())) return p;
  const preview_window& w = preview_windows[static_cast<std::size_t>(window_index)];
  const double zx = w.fit_x;
  const double zy = w.fit_y;
  const double e = w.zoom;
  // Removes the fit margin, the zoom margin and the pan. With width 800, fit 0.5, zoom 1 and no
  // pan, the canvas covers pixels 200 to 600: 200 gives 400 - 400 = 0, and 600 gives 1200 - 400 =
  // 800, which becomes 1 after the division by the width.
  const double gx = p[0] / zx - ((1 - zx) / 2 / zx + (1 - e) / 2 + e * w.pan_x / 2) * width;
  const double gy = p[1] / zy - ((1 - zy) / 2 / zy + (1 - e) / 2 + e * w.pan_y / 2) * height;
  if (!into_clip_space) return {gx / e / width, gy / e / height};
  // The rotation is done in pixels rather than fractions, because on a canvas that is not square
  // equal fractions of x and y are different lengths and angles would be distorted.
  const point canvas_size{zx * width, zy * height};
  double x = gx * zx / e;
  double y = gy * zy / e;
  clip_transform t;
  // Without a clip transform the point is left unrotated, and the result equals that of the plain
  // branch above.
  if (get_current_clip_transform(t)) {
    // The pivot is the clip's position plus its centre offset, scaled to canvas pixels.
    const double cx = (t.position[0] + t.center[0]) * canvas_size[0];
    const double cy = (t.position[1] + t.center[1]) * canvas_size[1];
    constexpr double to_radians = 2.0 * 3.141592653589793 / 360.0;
    double px = x - cx;
    double py = y - cy;
    double pz = 0.0;
    // About x, then y, then z, each by the negated angle.
    const double ax = -t.rotation[0] * to_radians;
    const double ay = -t.rotation[1] * to_radians;
    const double az = -t.rotation[2] * to_radians;
    // The new y is held back because the next line still needs the old one; the same applies to
    // the new x further down.
    double ny = py * std::cos(ax) - pz * std::sin(ax);
    pz = py * std::sin(ax) + pz * std::cos(ax);
    py = ny;
    double nx = px * std::cos(ay) + pz * std::sin(ay);
    pz = -px * std::sin(ay) + pz * std::cos(ay);
    px = nx;
    // With a z angle of 90 degrees the point (10, 0) relative to the pivot turns by -90 degrees
    // and becomes (0, -10). The depth left from the first two turns is dropped, so there is no
    // perspective.
    nx = px * std::cos(az) - py * std::sin(az);
    ny = px * std::sin(az) + py * std::cos(az);
    x = nx + cx;
    y = ny + cy;
  }
  return {x / canvas_size[0], y / canvas_size[1]};
}

// Merges the x and y keyframes into one list of path items. Both inputs must be in ascending time
// order. A null clip leaves the previous items in place.
void preview_window_manager::build_canvas_items(layer_container* clip, const std::vector<container_keyframe*>& xs,
                                                const std::vector<container_keyframe*>& ys, const point& offset) {
  if (clip == nullptr) return;
  // Both lists are cleared before the checks below, so a clip whose position is not animated in
  // both x and y ends up with no path instead of the old one.
  canvas_items.clear();
  canvas_keyframes.clear();
  if (!clip->has_default_keyframe(position_x_id) || !clip->has_default_keyframe(position_y_id) ||
      !clip->is_keyframes_enabled(position_x_id) || !clip->is_keyframes_enabled(position_y_id))
    return;
  std::size_t i = 0;
  std::size_t j = 0;
  // Each pass takes the earlier key, or both when they fall on the same frame: x keys at 0 and 10
  // with y keys at 10 and 20 give three items, at 0, 10 and 20.
  while (i < xs.size() || j < ys.size()) {
    const container_keyframe* kx = i < xs.size() ? xs[i] : nullptr;
    const container_keyframe* ky = j < ys.size() ? ys[j] : nullptr;
    canvas_item item;
    point in_point;
    point out_point;
    const container_keyframe* from = nullptr;
    if (ky == nullptr || (kx != nullptr && kx->time.to_frames() < ky->time.to_frames())) {
      const double x = kx->d_value;
      // The missing coordinate is the animated value at the key's time, so the item lies on the
      // path. The extra points then differ from it in x only.
      const double y = keyed_value(*clip, position_y_id, kx->time);
      item.position = {x, y};
      in_point = {x + kx->ease_in.second, y};
      out_point = {x + kx->ease_out.second, y};
      item.selected = kx->selected;
      from = kx;
      ++i;
    } else if (kx == nullptr || ky->time.to_frames() < kx->time.to_frames()) {
      const double x = keyed_value(*clip, position_x_id, ky->time);
      const double y = ky->d_value;
      item.position = {x, y};
      in_point = {x, y + ky->ease_in.second};
      out_point = {x, y + ky->ease_out.second};
      item.selected = ky->selected;
      from = ky;
      ++j;
    } else {
      const double x = kx->d_value;
      const double y = ky->d_value;
      item.position = {x, y};
      in_point = {x + kx->ease_in.second, y + ky->ease_in.second};
      out_point = {x + kx->ease_out.second, y + ky->ease_out.second};
      item.selected = kx->selected || ky->selected;
      // When two keys share a frame, the y key stands for the pair: it supplies the interpolation
      // type and is the one recorded.
      from = ky;
      ++i;
      ++j;
    }
    item.position = add(offset, item.position);
    item.second_point = add(offset, in_point);
    item.third_point = add(offset, out_point);
    item.interpolation_type = from->interpolation_type;
    item.has_extra_points = 1;
    item.width = keyed_value(*clip, size_x_id, from->time);
    item.height = keyed_value(*clip, size_y_id, from->time);
    canvas_items.push_back(item);
    // Pushed together with the item so that the same index serves both lists. The pointers are
    // borrowed, and the list has to be rebuilt once the clip's keyframes are removed. The cast
    // only undoes the const added by the local variable, since the inputs are not const.
    canvas_keyframes.push_back(const_cast<container_keyframe*>(from));
  }
}

namespace {

// The window's container and its switch item, when both exist.
oglui::toggle* find_switch(int ui_id_base, int window_index, int offset) {
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  // The dynamic cast also yields null for an item of another type, so callers need only one test.
  return dynamic_cast<oglui::toggle*>(
      ui->get_item_in_container(ui_id_base + window_container_offset + window_index, ui_id_base + offset, 0));
}

}  // namespace

void preview_window_manager::toggle_checkerboard(int window_index) {
  preview_window* window = get_window(window_index);
  oglui::toggle* item = window != nullptr ? find_switch(ui_id_base, window_index, checkerboard_offset) : nullptr;
  // Without the switch the flag is left alone too, which keeps the window's state and its display
  // the same.
  if (item == nullptr) return;
  window->checkerboard = !window->checkerboard;
  item->set_value(window->checkerboard);
}

void preview_window_manager::toggle_uv_preview(int window_index) {
  preview_window* window = get_window(window_index);
  oglui::toggle* item = window != nullptr ? find_switch(ui_id_base, window_index, uv_preview_offset) : nullptr;
  if (item == nullptr) return;
  window->uv_preview = !window->uv_preview;
  item->set_value(window->uv_preview);
  // No existence test is needed here, because the switch could only be found through an existing
  // interface.
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  // The blend slider is visible only while the preview is on; if it is missing, the toggle has
  // still taken effect.
  if (oglui::item* slider = ui->get_item_in_container(ui_id_base + window_container_offset + window_index,
                                                      ui_id_base + blend_value_offset, 0))
    slider->set_visible(window->uv_preview);
}

namespace {

// The clip properties panel's items (offsets from its id base) and the clip
// parameters each edits; the 2D sliders list their x parameter first.
struct item_parameters {
  int offset;
  std::vector<std::int64_t> ids;
};
// Built on the first call and shared afterwards. Both lookups below scan it from the top and stop
// at the first match, so an offset or parameter listed twice would only ever give its first row.
const std::vector<item_parameters>& get_item_parameter_table() {
  static const std::vector<item_parameters> table = {
      {107, {4}},        {140, {5}},        {148, {0, 1}},     {150, {2, 3}},     {50643004, {121}},
      {50643005, {122}}, {50643006, {123}}, {50643007, {124}}, {50643008, {125}}, {50643009, {131}},
      {50643010, {132}}, {50643011, {133}}, {50643013, {126}}, {50643014, {127}}, {50643015, {128}},
      {50643016, {129}}, {50643017, {130}}, {50643019, {134}}, {50643020, {135}}, {50643021, {136}},
      {50643022, {137}}, {50643023, {138}}, {50643024, {139}}, {50643025, {140}}, {50643026, {141}},
      {50643045, {142}}, {50643046, {143}}};
  return table;
}

}  // namespace

// An unknown offset gives an empty list. Callers use the length to tell the cases apart: 148
// returns two ids, 107 one.
std::vector<std::int64_t> layer_interface::get_item_parameter_ids(int item_offset) {
  for (const item_parameters& row : get_item_parameter_table())
    if (row.offset == item_offset) return row.ids;
  return {};
}

// The reverse lookup: parameters 0 and 1 both give 148. An unlisted parameter gives a large
// negative number, which must be tested for before an id base is added.
int get_parameter_item_offset(std::int64_t parameter_id) {
  for (const item_parameters& row : get_item_parameter_table())
    for (const std::int64_t id : row.ids)
      if (id == parameter_id) return row.offset;
  return -999999999;
}

}  // namespace oxel::show
