// The colour-correction panel: the current target's correction as sliders
// and its four tone curves in the curve editor, the preview picture's
// histogram and the picture itself; every change goes through
// `route_parameter_event` (sliders) or into the curves of every target.
#include <GL/glew.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "oxel/gl/splines/editor/curve_editor_widget_impl.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/color_correction_slot_parameters.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel {

namespace {

// The panel's sliders: the correction setting (auto parameter slot), its
// label and range, in the order shown.
struct slot_slider {
  // Added to `slot_item_offset` and the base id, this gives the slider's item id, so it must stay
  // below `auto_parameter_slot_count` or `oglui_callback` will not route the slider's events.
  int slot;
  const char* label;
  double minimum;
  double maximum;
};
// Rows are matched to their sliders by slot and not by position, so reordering them changes only
// the layout. Hue, slot 0, stands between the gammas and the gains for that reason.
constexpr slot_slider slot_sliders[] = {
    {3, "Brightness", -1.0, 1.0}, {4, "Contrast", -1.0, 1.0}, {5, "Gamma R", 0.0, 2.0}, {6, "Gamma G", 0.0, 2.0},
    {7, "Gamma B", 0.0, 2.0},     {0, "Hue", 0.0, 360.0},     {8, "Gain R", 0.0, 2.0},  {9, "Gain G", 0.0, 2.0},
    {10, "Gain B", 0.0, 2.0}};

// Indexed by channel number, like `curve_colours` and the curves of a correction; the three orders
// have to agree.
constexpr const char* curve_names[color_curves::count] = {"Red", "Green", "Blue", "Master"};
constexpr std::array<double, 4> curve_colours[color_curves::count] = {
    {{1.0, 0.3, 0.3, 1.0}}, {{0.3, 1.0, 0.3, 1.0}}, {{0.4, 0.5, 1.0, 1.0}}, {{1.0, 1.0, 1.0, 1.0}}};

// Null while no toolkit exists. Both callers test for it, so corrections can change without a
// panel.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// A tone curve as the curve editor edits it: its points, joined smoothly.
gl::splines::curve_entry curve_entry_of(const color_curves::curve& points, int channel) {
  // Expects points in ascending x, as `apply_curve_event` stores them; an empty curve gives an
  // entry without control points.
  gl::splines::curve_entry entry;
  entry.active = 1;
  entry.id = channel;
  entry.name = curve_names[channel];
  entry.color = curve_colours[channel];
  // The handles lie on the line through the neighbours, a third of the way
  // to each, so that a straight curve is drawn straight.
  for (std::size_t i = 0; i < points.size(); ++i) {
    // An end point stands in for its own missing neighbour, so its slope is that of the one
    // segment it touches.
    const color_curves::point& before = points[i > 0 ? i - 1 : i];
    const color_curves::point& after = points[i + 1 < points.size() ? i + 1 : i];
    const double dx = after[0] - before[0];
    // A lone point, or neighbours at the same x, would divide by zero; such a point gets level
    // handles.
    const double slope = dx > 0.0 ? (after[1] - before[1]) / dx : 0.0;
    // With the points (0, 0), (0.3, 0.6) and (1, 1), the middle one has slope 1, `in` 0.1 and
    // `out` about 0.233, so its handles are at (0.2, 0.5) and (0.533, 0.833). The first point has
    // slope 2, no inward handle length and an outward handle at (0.1, 0.2).
    const double in = i > 0 ? (points[i][0] - points[i - 1][0]) / 3.0 : 0.0;
    const double out = i + 1 < points.size() ? (points[i + 1][0] - points[i][0]) / 3.0 : 0.0;
    gl::splines::control_point point;
    point.position = gl::splines::vector2d(points[i][0], points[i][1]);
    point.ease_in = gl::splines::vector2d(points[i][0] - in, points[i][1] - slope * in);
    point.ease_out = gl::splines::vector2d(points[i][0] + out, points[i][1] + slope * out);
    // The editor keeps moved points smooth, and their handles' slopes.
    point.interpolation = 1;
    entry.curve.add_control_point(point);
  }
  return entry;
}

}  // namespace

std::int32_t color_correction_interface::event_int_value(const oglui::event& e) {
  switch (e.value_type) {
    // The cast drops the fraction: 2.9 becomes 2.
    case oglui::value_type::real: return static_cast<std::int32_t>(e.d_value);
    case oglui::value_type::boolean: return e.b_value ? 1 : 0;
    default: return e.i_value;
  }
}

void color_correction_interface::fill_oglui(int id_base) {
  // Kept even when the method returns early below, because `oglui_callback` and `update_oglui`
  // work out their item ids from it.
  base_id_ = id_base;
  oglui::oglui_interface* ui = toolkit();
  // A window already registered under this id is left as it is, so a repeated call builds no
  // second one.
  if (ui == nullptr || ui->get_container(base_id_, oglui::type_widget) != nullptr) return;
  auto* window = new oglui::widget("Color Correction", base_id_, true, true, false);
  window->set_layout_mode(1);
  window->set_margin(8);
  window->set_spacing(8);
  window->set_layout_alignment(1, 0);

  auto* settings = new oglui::widget("", oglui::invalid_id, true, false, true);
  settings->set_layout_alignment(1, 0);
  auto* target = new oglui::label("No target", base_id_ + target_label_offset);
  target->set_size(200, oglui::default_item_height);
  settings->add_item(target);
  for (const slot_slider& s : slot_sliders) {
    // The slot is part of the id: Hue gets base + 100 and Gain B base + 110.
    // `route_parameter_event` subtracts the same offsets to get the slot back.
    auto* item = new oglui::slider(s.label, base_id_ + slot_item_offset + s.slot, 0.0, s.minimum, s.maximum);
    item->set_size(200, oglui::default_item_height);
    settings->add_item(item);
  }
  window->add_item(settings);

  auto* curves = new oglui::widget("", oglui::invalid_id, true, false, true);
  curves->set_layout_alignment(1, 0);
  auto* channel = new oglui::combo("Curve", base_id_ + curve_channel_offset);
  // Entries are added in channel order, so that an entry's index is its channel number, which the
  // selection below relies on.
  for (int k = 0; k < color_curves::count; ++k) channel->add_item(oglui::combo_item(curve_names[k], k));
  channel->set_selected_index(curve_channel_);
  channel->set_width(256);
  curves->add_item(channel);
  auto* editor = new gl::splines::curve_editor_widget("Curves", base_id_ + curve_editor_offset);
  editor->set_size(256, 256);
  curves->add_item(editor);
  window->add_item(curves);

  // The luminance histogram of the preview, counted again each time the
  // window draws it (only while the window is shown).
  auto* histogram = new oglui::custom_item("Histogram", base_id_ + histogram_offset);
  histogram->set_size(256, 64);
  // The callback holds a bare `this`, so this object has to outlive the drawing of the window. The
  // pass runs first because `draw_histogram` reads the host bins and peaks it leaves behind.
  histogram->set_draw_callback([this](int, const std::string&, int x, int y, int w, int h, float alpha) {
    run_histogram_pass();
    draw_histogram(x, y, w, h, alpha);
  });
  window->add_item(histogram);
  // The preview picture, refreshed with the panel (every frame while the
  // selected clips are previewed) and only while the window is displayed.
  auto* preview = new oglui::icon("Preview", base_id_ + preview_icon_offset);
  preview->set_size(preview_icon_side, preview_icon_side);
  preview->set_keep_aspect_ratio(true);
  window->add_item(preview);

  // The window must be registered before `update_oglui` runs, since that method finds it through
  // the toolkit.
  ui->add_container(window);
  // Forgetting the last curve makes the update below hand a non-empty curve to the new editor,
  // even when the correction and channel are the ones shown last.
  shown_curve_ = {};
  update_oglui();
}

void color_correction_interface::draw_histogram(int x, int y, int width, int height, float alpha) const {
  const std::uint32_t* bins = histogram_.buffers[0].get();
  const std::uint32_t peak = histogram_peaks_[0];
  // The peak is a divisor below, so a histogram without counts draws nothing.
  if (bins == nullptr || peak == 0 || width <= 0 || height <= 0) return;
  glColor4f(1.0f, 1.0f, 1.0f, 0.8f * alpha);
  glBegin(GL_LINES);
  for (int k = 0; k < color_histogram::bin_count; ++k) {
    // At a width of 256 neighbouring bins are one pixel apart; at 512 bin 128 stands 256 pixels
    // from the left edge.
    const float bx = static_cast<float>(x) + static_cast<float>(k) * static_cast<float>(width) / 256.0f;
    // With a height of 64 and a peak of 200, a bin of 50 gives a bar 16 pixels tall. The bar rises
    // from y + height, so its height is subtracted.
    const float top = static_cast<float>(height) * static_cast<float>(bins[k]) / static_cast<float>(peak);
    glVertex2f(bx, static_cast<float>(y + height));
    glVertex2f(bx, static_cast<float>(y + height) - top);
  }
  glEnd();
}

void color_correction_interface::refresh_preview_icon(oglui::container& window) {
  if (preview_source_ == nullptr || !window.is_displayed()) return;
  if (auto* preview = dynamic_cast<oglui::icon*>(window.find_item(base_id_ + preview_icon_offset, oglui::type_icon)))
    set_icon_texture(*preview, *preview_source_, textures_[preview_icon_texture]);
}

void color_correction_interface::set_icon_texture(oglui::icon& icon, const gl::texture& source,
                                                  gl::texture_rectangle& destination) {
  if (!source.is_valid() || source.get_width() <= 0 || source.get_height() <= 0) return;
  // Scales the longer side to 1: a 1920 x 1080 picture in a 128 x 128 icon becomes 128 x 72.
  const double scale = 1.0 / std::max(source.get_width(), source.get_height());
  const int width = static_cast<int>(source.get_width() * scale * icon.get_width());
  // Truncation can reach 0 for very flat pictures: 1920 x 10 in a 128-pixel icon gives 0.67, hence
  // 0, and the method stops below before allocating.
  const int height = static_cast<int>(source.get_height() * scale * icon.get_height());
  // An icon too small for one pixel on a side keeps what it shows.
  if (width <= 0 || height <= 0) return;
  destination.allocate(width, height, source.get_format());
  gl::copy_texture(framebuffer_, const_cast<gl::texture&>(source), destination, true);
  icon.set_texture(destination, false);
}

void color_correction_interface::update_oglui() {
  // Counted before the early returns, so the revision rises with each call, even without a toolkit
  // or window.
  ++panel_revision_;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || base_id_ == 0) return;
  auto* window = dynamic_cast<oglui::container*>(ui->get_container(base_id_, oglui::type_widget));
  if (window == nullptr) return;
  if (auto* target = dynamic_cast<oglui::label*>(window->find_item(base_id_ + target_label_offset, oglui::type_label))) {
    const std::string& name = get_target_name(current_target_);
    // The current correction decides, not the name: a named target without one still reads "No
    // target", and an unnamed target with one reads "Target".
    target->set_label(!current_ ? std::string("No target") : name.empty() ? std::string("Target") : name);
  }
  std::vector<std::string> ids;
  for (const int id : get_target_ids(current_target_)) ids.push_back(std::to_string(id));
  // Targets 12 and 15 give "12 15", the form `parse_id_list` takes apart again when a slider's
  // event comes back.
  const std::string id_list = string_utils::join(ids, ' ');
  for (const slot_slider& s : slot_sliders) {
    auto* item = dynamic_cast<oglui::slider*>(window->find_item(base_id_ + slot_item_offset + s.slot, oglui::type_slider));
    if (item == nullptr) continue;
    item->set_string_id(id_list);
    // Stays 0 without a current correction, so the disabled slider shows 0 and not the previous
    // target's value.
    double value = 0.0;
    if (current_) read_auto_parameter(*current_, s.slot, value);
    item->set_enabled(current_ != nullptr);
    if (item->get_value() != value) item->set_value(value, true);
  }
  // The curve editor keeps its own copy while the operator edits it: it is
  // given the correction's curve only when the correction, the channel or
  // the curve itself changed.
  auto* editor = dynamic_cast<gl::splines::curve_editor_widget*>(
      window->find_item(base_id_ + curve_editor_offset, oglui::type_color_curves_editor));
  // Done before the editor test, so the picture is refreshed even in a window without a curve
  // editor.
  refresh_preview_icon(*window);
  if (editor == nullptr) return;
  editor->set_enabled(current_ != nullptr);
  const color_curves::curve shown = current_ ? current_->curves.curves[static_cast<std::size_t>(curve_channel_)]
                                             : color_curves::curve{};
  // The remembered pointer is only compared, never followed, and does not keep the correction
  // alive. Comparing the points as well catches curves changed from elsewhere, and a new
  // correction that happens to have a former one's address.
  if (shown_correction_ != current_.get() || shown_channel_ != curve_channel_ || shown_curve_ != shown) {
    editor->set_curve(curve_entry_of(shown, curve_channel_));
    editor->update_handles();
    shown_correction_ = current_.get();
    shown_channel_ = curve_channel_;
    shown_curve_ = shown;
  }
}

bool color_correction_interface::oglui_callback(const oglui::event& e) {
  // Ids without a branch below also count as handled; with base 1000 the range is 1000 to 2999.
  if (e.id < base_id_ || e.id > base_id_ + panel_id_count - 1) return false;
  const int offset = e.id - base_id_;
  if (offset == preview_source_offset) {
    preview_source_mode_ = event_int_value(e);
  } else if (offset == curve_channel_offset) {
    // The channel indexes the curve and name arrays, so an out-of-range event value is pulled to
    // the nearest channel.
    curve_channel_ = std::clamp(event_int_value(e), 0, color_curves::count - 1);
  } else if (offset == curve_editor_offset) {
    apply_curve_event(e);
  } else if (offset >= slot_item_offset && offset < slot_item_offset + auto_parameter_slot_count) {
    route_parameter_event(e);
  }
  // Runs after each kind of event: a newly chosen channel reaches the curve editor here, and the
  // sliders take the values now stored.
  update_oglui();
  return true;
}

std::vector<std::int32_t> color_correction_interface::parse_id_list(const std::string& text) {
  std::vector<std::int32_t> ids;
  for (const std::string& piece : string_utils::split(text, ' ', false))
    ids.push_back(string_utils::from_string<std::int32_t>(piece));
  return ids;
}

bool color_correction_interface::route_parameter_event(const oglui::event& e) {
  const int parameter_id = e.id - base_id_ - slot_item_offset;
  std::vector<std::int32_t> ids = parse_id_list(e.string_id);
  // A correction without an owner (id -1) reaches every target anyway.
  if (ids.empty() || std::find(ids.begin(), ids.end(), -1) != ids.end()) ids = {-1};
  bool taken = false;
  std::vector<std::int32_t> applied;
  for (const std::int32_t id : ids) {
    if (std::find(applied.begin(), applied.end(), id) != applied.end()) continue;
    applied.push_back(id);
    // The call stands left of `||` on purpose: the other way round, the first success would skip
    // the remaining ids.
    taken = apply_parameter_event(id, parameter_id, e, true, 0) || taken;
  }
  return taken;
}

// Builds a temporary parameter for the slot, lets it take the event, and stores the result back
// before `apply_correction` refreshes the look from the changed correction.
bool color_correction_interface::apply_parameter_event(int correction_id, int parameter_id, const oglui::event& e,
                                                       bool, int) {
  if (parameter_id < 0 || parameter_id >= auto_parameter_slot_count) return false;
  // A slider sends its value as a real whatever type the event names; the
  // slot's kind reads the field of its own type.
  const double value = e.value_type == oglui::value_type::integer || e.value_type == oglui::value_type::boolean
                           ? event_int_value(e)
                           : e.d_value;
  // Works on a copy, leaving the caller's event untouched. A real 0.7 becomes integer 0 and
  // boolean true; a boolean true becomes 1.0 and 1.
  oglui::event slot_event = e;
  slot_event.d_value = value;
  slot_event.i_value = static_cast<int>(value);
  slot_event.b_value = value > 0.5;
  bool taken = false;
  for (const std::shared_ptr<color_correction>& c : targets_of(correction_id)) {
    const std::unique_ptr<auto_parameter> slot = make_color_slot_parameter(*c, parameter_id);
    if (!slot) continue;
    apply_auto_parameter_event(slot.get(), parameter_id, slot_event);
    store_color_slot_parameter(*c, *slot);
    apply_correction(*c);
    taken = true;
  }
  return taken;
}

void color_correction_interface::read_parameter_event(const color_correction& correction, int parameter_id,
                                                      oglui::event& e) const {
  const std::unique_ptr<auto_parameter> slot = make_color_slot_parameter(correction, parameter_id);
  if (!slot) return;
  // The filler writes into a scratch event, so the id, type and other fields of `e` stay as the
  // caller set them.
  oglui::event read;
  auto_parameter_event_filler filler(parameter_id, read);
  slot->accept(filler);
  // Every value field carries the value, whichever one the slot's kind fills.
  const double value = slot->type() == "auto_parameter_bool" ? (read.b_value ? 1.0 : 0.0) : read.d_value;
  e.d_value = value;
  e.i_value = static_cast<int>(value);
  e.b_value = value > 0.5;
}

void color_correction_interface::apply_curve_event(const oglui::event& e) {
  std::istringstream text(e.s_value);
  // Text that does not open with this tag leaves the curves unchanged. The test consumes the tag,
  // hence the rewind before `read_xml`.
  if (!xml_utils::read_open_tag(text, "curve_interface")) return;
  text.seekg(0);
  gl::splines::curve_interface edited;
  edited.read_xml(text);
  color_curves::curve points;
  // Only positions are kept; `curve_entry_of` derives the handles anew. A point dragged to (1.2,
  // -0.1) is stored as (1, 0).
  for (const gl::splines::control_point& p : edited.control_points)
    points.push_back({std::clamp(p.position.x(), 0.0, 1.0), std::clamp(p.position.y(), 0.0, 1.0)});
  std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  for (const std::shared_ptr<color_correction>& c : targets_of(-1)) {
    c->curves.curves[static_cast<std::size_t>(curve_channel_)] = points;
    // The flag must match the new points before `apply_correction` copies the correction into its
    // look.
    c->curves.update_identity_flag();
    apply_correction(*c);
  }
  // The editor already shows what it made.
  if (current_) shown_curve_ = current_->curves.curves[static_cast<std::size_t>(curve_channel_)];
}

// With id -1, current A and clips A and B, the result is A, B: the current correction comes first
// and a clip sharing it is not edited twice. With B's id it is B alone. The returned shared
// pointers keep the corrections alive while the caller edits them.
std::vector<std::shared_ptr<color_correction>> color_correction_interface::targets_of(int correction_id) const {
  std::vector<std::shared_ptr<color_correction>> out;
  const auto add = [&](const std::shared_ptr<color_correction>& c) {
    if (c && (correction_id < 0 || c->id == correction_id) && std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  };
  add(current_);
  if (const auto found = target_clips_.find(current_target_); found != target_clips_.end())
    for (const auto& c : found->second) add(c);
  return out;
}

}  // namespace oxel
