// The Clip Editor window: built once from the show's id base inside the
// Timeline window (or as a window of its own), with the shared clip
// properties page, the embedded preview, the page area of the clip kinds, the
// two parameter menus and the key shortcuts that move, show or reset a clip.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

using namespace clip_editor_ids;

// Hands the singleton out by reference, so a caller has to make sure that it exists. has_window()
// tests exists() earlier in the same function, and build_oglui_interface() returns before reaching
// this call when there is no toolkit.
oglui::oglui_interface& toolkit_ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

// A box of the shared page: titled, fixed, margin 6, 205 wide.
oglui::widget* make_box(const std::string& title, int id) {
  auto* box = new oglui::widget(title, id, true, true, true);
  box->set_margin(6);
  box->set_min_size(205, 0);
  // The least and the greatest width are both 205, which fixes the width. The height may grow from
  // 0 up to the largest 32-bit int, so in effect the content decides it.
  box->set_max_size(205, 2147483647);
  return box;
}

// An anonymous row: children side by side, no margin.
oglui::widget* make_row(int spacing = 2) {
  // Built with invalid_id because the refreshes look up the controls inside a row by their own
  // ids, not the row itself.
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(1);
  row->set_margin(0);
  row->set_spacing(spacing);
  return row;
}

// The default width is the 185 that w185() gives the controls, so a separator is as wide as the
// sliders and buttons around it. Two lines of the Alpha Transfer box pass a width of their own.
oglui::line* make_line(int width = 185, int height = 8) {
  return new oglui::line(width, height, 1.0f, false, oglui::invalid_id);
}

// Width 185, the height kept.
template <typename T>
T* w185(T* it) {
  // The pointer comes back with its own type, so the call can wrap a `new` expression directly
  // inside add_item() or an assignment.
  it->set_size(185, it->get_height());
  return it;
}

// A slider of a clip parameter: its name, its item, its range and default as shown.
oglui::slider* make_parameter_slider(int base, std::int64_t parameter_id) {
  // The id has to be one that find_clip_parameter() knows, as its result is used without a test.
  // The item id is the base plus the parameter's offset, the same sum by which
  // update_shared_properties_w() finds the slider again. Default, minimum and maximum go through
  // to_display(), so the slider works in display units and not in the units the clip stores.
  const clip_parameter* p = find_clip_parameter(parameter_id);
  auto* s = new oglui::slider(p->name, base + get_parameter_item_offset(parameter_id),
                              p->to_display(p->default_value), p->to_display(p->minimum),
                              p->to_display(p->maximum));
  return w185(s);
}

// The Curves box: the curve choice over the editor of the clip's four tone
// curves. The user may make it taller by its corner; its resize events size
// the editor (event handler), as here.
oglui::widget* make_curves_box(int base) {
  auto* box = new oglui::widget("Curves", base + curves_container_offset, true, true, true);
  box->set_margin(2);
  // The least and greatest widths are the same constant, so dragging the corner can change just
  // the height, and never below curves_box_height.
  box->set_min_size(curves_box_width, curves_box_height);
  box->set_max_size(curves_box_width, 2147483647);
  box->set_resizable(true);
  auto* choice = new oglui::combo("Curve", base + curve_choice_offset);
  // The choice's value is the curve's number, the master curve's 0.
  for (const auto& [name, id] : {std::pair<const char*, int>{"Master", 0}, {"Red", 1}, {"Green", 2}, {"Blue", 3}})
    choice->add_item(oglui::combo_item(name, id));
  // Index 0 is "Master" because it was added first. For these four entries the index and the id
  // are the same number.
  choice->set_selected_index(0);
  choice->set_size(curves_box_width - curves_editor_width_margin, choice->get_height());
  box->add_item(choice);
  auto* editor = new oglui::color_curves_editor_widget("Color Curves", base + curves_editor_offset);
  // The box, not the editor's own least size, bounds the plot.
  editor->set_min_size(curves_box_width - curves_editor_width_margin, curves_box_height - curves_editor_height_margin);
  editor->set_size(curves_box_width - curves_editor_width_margin, curves_box_height - curves_editor_height_margin);
  box->add_item(editor);
  return box;
}

}  // namespace

// The order is part of the contract: the "Blend Func" combo uses a name's index plus one as its
// id, so "Mix" is 1, "Mix Alpha" is 7 and "Luminosity" is 25. A name inserted in the middle would
// shift the ids of those after it; a new one belongs at the end. The list is built at the first
// call, and later calls return the same object.
const std::vector<std::string>& get_blend_function_names() {
  static const std::vector<std::string> names = {
      "Mix",          "Add",         "Sub",        "Sub Reverse", "Maximum",  "Minimum",
      "Mix Alpha",    "Multiply",    "Screen",     "Overlay",     "Soft-Light", "Hard-Light",
      "Multiply + Mix Alpha",        "Multiply + Mix Alpha 2",    "Color",    "Color Dodge",
      "Color Burn",   "Linear Burn", "Divide",     "Difference",  "Screen Alpha", "Exclusion",
      "Hue",          "Saturation",  "Luminosity"};
  return names;
}

// Null means that no page is stored under this key yet, which build_kind_page() takes as the sign
// to build one. The key is a kind already folded by page_key(), or the multiple selection's own
// number; a raw Volumetric FX kind finds nothing, as its page is stored under FX Stack.
oglui::container* layer_interface::get_kind_page(int kind) const {
  const auto found = kind_pages_.find(kind);
  return found != kind_pages_.end() ? found->second : nullptr;
}

// Drops the pointers and frees nothing. build_oglui_interface() therefore removes the old window
// from its holder first, while clip_editor_w_ still names it, and calls this afterwards. The id
// base, the parent and the two menus are left as they are.
void layer_interface::forget_window() {
  clip_editor_w_ = nullptr;
  empty_label_w_ = nullptr;
  clip_properties_w_ = nullptr;
  shared_page_w_ = nullptr;
  preview_container_w_ = nullptr;
  page_area_w_ = nullptr;
  // The map holds raw pointers to pages inside the old page area. An entry left here would make
  // build_kind_page() return a page of the window that is gone instead of building a new one.
  kind_pages_.clear();
  curves_shown_for_ = nullptr;
  fresh_build_ = false;
  // The next page area shows no page yet, whatever the last one showed.
  last_kind_ = -1;
  multiple_shown_ = false;
}

// A stored pointer alone does not prove that the window is still there, so it is looked for among
// the toolkit's top containers and inside them. The search uses the pointer as a value to compare
// and calls nothing through it.
bool layer_interface::has_window() const {
  if (clip_editor_w_ == nullptr || !singleton<oglui::oglui_interface>::exists()) return false;
  // From the build until the next update() the flag answers without the search. The window then
  // counts as present even if the parent it was put in cannot yet be reached from the top
  // containers.
  if (fresh_build_) return true;
  for (const oglui::container* top : toolkit_ui().get_top_containers())
    if (top == clip_editor_w_ || top->contains(clip_editor_w_)) return true;
  return false;
}

// Builds the window from nothing, replacing one built before. Item ids are id_base plus a fixed
// offset, so the refreshes can find an item from ui_id_base alone, which is why the base is stored
// before anything else. With a null parent the window becomes a top container itself and gets no
// key shortcuts.
void layer_interface::build_oglui_interface(int id_base, oglui::container* parent) {
  // 1. The base and the parent.
  ui_id_base = id_base;
  parent_container_ = parent;
  // The base and the parent are already stored at this point, but without a toolkit no window is
  // made and the old pointers stay untouched.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface& ui = toolkit_ui();

  // 2. The window built before goes.
  if (has_window()) {
    // The old window is asked for its own holder, because that may be another container than the
    // parent passed this time. With no holder it was a top container, and the toolkit itself
    // removes it.
    oglui::container* holder = clip_editor_w_->get_parent();
    if (holder != nullptr)
      holder->remove_item(clip_editor_w_, true);
    else
      ui.remove_container(clip_editor_w_, true);
  }
  forget_window();

  // 3. The window.
  auto* window = new oglui::widget("Clip Editor", id_base + window_offset, true, true, true,
                                   oglui::vector2i(160, 0));
  window->set_margin(8);
  window->set_spacing(8);
  window->set_close_button(false);
  window->set_close_button_style(12);
  window->set_minimize_button(true);
  clip_editor_w_ = window;
  if (parent != nullptr)
    parent->add_item(window);
  else
    ui.add_container(window);
  // Has to be set before step 7: build_shared_properties_w() returns at once unless has_window()
  // is true, and the search could still fail for a parent that is not on show.
  fresh_build_ = true;

  // 4. The empty-selection label, never shown here.
  empty_label_w_ = new oglui::label("No clip is currently selected.", oglui::invalid_id);
  // The label and the title bar together are 400 high; with a bar of 20 the label gets 380.
  empty_label_w_->set_size(790, 400 - window->get_bar_size().y());
  empty_label_w_->set_visible(false);
  window->add_item(empty_label_w_);

  // 5. "Clip Properties": the shared page, the preview and the page area side by side.
  auto* properties = new oglui::widget("Clip Properties", oglui::invalid_id, true, false, true,
                                       oglui::vector2i(0, 0));
  properties->set_margin(0);
  properties->set_spacing(8);
  properties->set_layout_mode(1);
  window->add_item(properties);
  // build_shared_properties_w() adds the page, the preview and the page area through this pointer
  // and does nothing while it is null.
  clip_properties_w_ = properties;

  // 6. The menus of the parameter items.
  animate_menu = std::make_shared<oglui::contextual_menu>("", id_base + animate_menu_offset);
  // Both menus are shared pointers because one menu object serves many items. The refreshes attach
  // animate_menu to an item whose parameter has no active keyframes and animation_menu to one that
  // has, so a new entry here shows up on all items carrying that menu.
  animate_menu->add_button(oglui::menu_button("Animate", id_base + animate_offset));
  animate_menu->add_separator();
  animate_menu->insert_item(new oglui::contextual_menu("I/O Mapping", id_base + io_mapping_menu_offset));
  animation_menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
  animation_menu->add_button(oglui::menu_button("Disable animation", id_base + disable_animation_offset));
  animation_menu->add_button(oglui::menu_button("Delete animation", id_base + delete_animation_offset));
  animation_menu->add_button(oglui::menu_button("Reset animation", id_base + reset_animation_offset));

  // 7. The shared page.
  build_shared_properties_w();

  // 8. The key shortcuts, only inside a parent.
  if (parent == nullptr) return;
  // One row of the shortcut table. target is an offset that is added to id_base to name the item
  // the key acts on. on_parent picks the container the shortcut is registered for, the parent or
  // the Clip Editor window itself, and with it the mask.
  struct binding {
    const char* action;
    int key;
    bool shift;
    int target;
    bool on_parent;
  };
  // For the four move directions the plain key goes to the 10x item and the key with shift to the
  // single step: key 38 alone targets move_up_10_offset, with shift move_up_offset. Both rows of a
  // pair share the key code, so the shift flag is what tells them apart.
  static const binding bindings[] = {
      {"Preview 2D Mode", 49, false, preview_2d_mode_offset, true},
      {"Layer Mode", 50, false, layer_mode_offset, true},
      {"Preview 3D Mode", 51, false, preview_3d_mode_offset, true},
      {"Show / Hide Clip", 72, false, show_hide_clip_offset, true},
      {"Reset Canevas View", 80, false, geometry_reset_offset, true},
      {"Set Original Size", 79, false, set_original_size_offset, true},
      {"Set Original Length", 73, false, set_original_length_offset, true},
      {"Move Clip Up", 38, true, move_up_offset, false},
      {"Move Clip Up (10x)", 38, false, move_up_10_offset, false},
      {"Move Clip Right", 39, true, move_right_offset, false},
      {"Move Clip Right (10x)", 39, false, move_right_10_offset, false},
      {"Move Clip Down", 40, true, move_down_offset, false},
      {"Move Clip down (10x)", 40, false, move_down_10_offset, false},
      {"Move Clip Left", 37, true, move_left_offset, false},
      {"Move Clip Left (10x)", 37, false, move_left_10_offset, false},
  };
  for (const binding& b : bindings) {
    const bit_field<std::uint32_t> mask(b.on_parent ? 2u : 6u);
    ui.add_key_shortcut(b.on_parent ? parent->get_id() : window->get_id(),
                        oglui::key_shortcut(b.action, "Timeline", b.key, false, false, b.shift, id_base + b.target,
                                            mask, false));
  }
}

// Builds the whole page with default values; the clip's own values arrive with the next refresh.
// index is the page's place among the items of clip_properties_w_, frames the upper limit of the
// three time sliders. The function serves the first build and show_as_a_new_project(), so it has
// to work with the window's other parts already in place.
void layer_interface::build_shared_page(int index, double frames) {
  const int base = ui_id_base;
  // 1. The page and its two columns.
  auto* page = new oglui::widget("Shared Clip Properties", oglui::invalid_id, true, true, true);
  // This height holds until a refresh finds a preview container; from then on
  // update_shared_properties_w() sets both limits to the preview's height.
  page->set_min_size(225, 420);
  page->set_max_size(225, 420);
  auto* left = new oglui::widget("", oglui::invalid_id, true, false, true);
  auto* right = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->add_item(left);
  page->add_item(right);
  // At the first build the index equals the item count, which appends the page. On a later rebuild
  // it is the place of the page just removed, so the page stays ahead of the preview and the page
  // area.
  clip_properties_w_->insert_item(index, page);
  shared_page_w_ = page;

  // 2. Left column. Clip Type.
  oglui::widget* type_box = make_box("Clip Type", base + clip_type_box_offset);
  auto* kinds = w185(new oglui::combo("Clip Type", base + clip_type_offset));
  // The kind's number is the item's id, so the refresh can select the clip's kind by id whatever
  // order the selectable kinds come in.
  for (const int kind : get_selectable_clip_kinds()) kinds->add_item(oglui::combo_item(get_clip_kind_name(kind), kind));
  type_box->add_item(kinds);
  left->add_item(type_box);

  // In - Out.
  oglui::widget* times = make_box("In - Out", base + in_out_box_offset);
  times->set_layout_mode(1);
  auto* inner = new oglui::widget("", oglui::invalid_id, true, false, true);
  inner->set_margin(0);
  // One line of the box: a head 30 wide, a gap of 2 and a slider 135 wide, 167 in all. That leaves
  // the rest of the 205 wide box free for the lock at its right edge.
  const auto time_row = [&](oglui::item* head, oglui::slider_ltc* slider) {
    oglui::widget* row = make_row();
    head->set_size(30, 16);
    slider->set_show_value(false);
    slider->set_size(135, 16);
    row->add_item(head);
    row->add_item(slider);
    inner->add_item(row);
  };
  auto* in_button = new oglui::button("In ", base + in_button_offset);
  in_button->set_style(15);
  auto* in_slider = new oglui::slider_ltc("In", base + in_slider_offset, 0.0, 0.0, frames);
  // A starting value taken from current_time. Once a clip is selected and the box is open, the
  // refresh replaces it with the start of the clip's span.
  in_slider->set_time(current_time, true);
  time_row(in_button, in_slider);
  auto* out_button = new oglui::button("Out", base + out_button_offset);
  out_button->set_style(15);
  time_row(out_button, new oglui::slider_ltc("Out", base + out_slider_offset, 0.0, 0.0, frames));
  auto* duration_label = new oglui::label("Dur", base + duration_label_offset);
  duration_label->set_style(15);
  auto* duration = new oglui::slider_ltc("duration", base + duration_slider_offset, 0.0, 0.0, frames);
  // The slider and the lock toggle below both start from duration_lock. The refresh applies the
  // same rule to the slider again, so it follows the field when that changes later.
  duration->set_enabled(!duration_lock);
  time_row(duration_label, duration);
  times->add_item(inner);
  auto* lock = new oglui::toggle("lock", base + lock_offset, duration_lock);
  lock->set_style(39);
  lock->stretchable_flag() = false;
  times->add_item(lock);
  lock->set_position_policy(0);
  // The lock is placed by hand in the lower right corner, after both items are in the box, because
  // the sum needs the box's height with the time rows inside. With a width of 205, a spacing of 4
  // and a lock 16 wide, x is 205 - 4 - 16 - 2 = 183.
  lock->set_position(times->get_width() - times->get_spacing() - lock->get_width() - 2,
                     times->get_height() - lock->get_height() - times->get_margin() - 3);
  left->add_item(times);

  // Geometry.
  oglui::widget* geometry = make_box("Geometry", base + geometry_box_offset);
  oglui::widget* units = make_row(2);
  // Two toggles show one flag: this one starts as percent_scaling and "Pixels" as its opposite, so
  // one of them is on at the start. The refresh reads the field and not the toggles.
  auto* percent = new oglui::toggle("Percent", base + percent_offset, percent_scaling);
  percent->set_size(92, percent->get_height());
  percent->set_tooltip("Percentage Scaling");
  auto* pixels = new oglui::toggle("Pixels", base + pixels_offset, !percent_scaling);
  pixels->set_size(92, pixels->get_height());
  pixels->set_tooltip("Pixel Scaling");
  units->add_item(percent);
  units->add_item(pixels);
  geometry->add_item(units);
  geometry->add_item(make_line());
  geometry->add_item(w185(new oglui::toggle("Downscaling HQ", base + downscaling_hq_offset, true)));
  geometry->add_item(make_line());
  // The anchor grid: three rows of toggles joined by lines.
  auto* grid = new oglui::widget("", oglui::invalid_id, true, false, true);
  grid->set_margin(0);
  grid->set_spacing(0);
  // All grid rows come out 84 wide. The outer rows hold three toggles of 16, two lines of 14 and
  // four gaps of 2: 48 + 28 + 8 = 84. The joining rows hold two lines of 14, a gap of 54 and a
  // margin of 1 on both sides: 28 + 54 + 2 = 84. Changing one of these sizes means working out the
  // others again.
  const auto grid_row = [&](int margin, int spacing) {
    oglui::widget* row = make_row(spacing);
    row->set_margin(margin);
    row->set_min_size(84, 8);
    row->set_max_size(84, 8);
    row->set_size(84, 8);
    grid->add_item(row);
    return row;
  };
  // Anchors are numbered row by row from 0 at the top left to 8 at the bottom right, and 4, the
  // centre, starts switched on. The refresh reads anchor_index with the same numbering. Inside
  // this lambda, index is the anchor's number and hides the page index of the function.
  const auto anchor = [&](int index) {
    auto* t = new oglui::toggle("", base + anchor_first_offset + index, index == 4);
    t->set_size(16, 8);
    return t;
  };
  const auto joins = [&](oglui::widget* row) {
    row->add_item(new oglui::line(14, 6, 1.0f, true, oglui::invalid_id));
    row->add_item(new oglui::line(14, 6, 1.0f, true, oglui::invalid_id));
  };
  for (int r = 0; r < 3; ++r) {
    // The middle row has no lines between its toggles, so its gap of 18 stands in for a line of 14
    // and two gaps of 2. Its width is 3 x 16 + 2 x 18 = 84, and the three columns stay in line.
    oglui::widget* row = grid_row(0, r == 1 ? 18 : 2);
    for (int c = 0; c < 3; ++c) {
      row->add_item(anchor(3 * r + c));
      if (r != 1 && c < 2) row->add_item(new oglui::line(14, 8, 1.0f, false, oglui::invalid_id));
    }
    if (r < 2) joins(grid_row(1, 54));
  }
  geometry->add_item(grid);
  geometry->add_item(make_line());
  const clip_parameter* position_x = find_clip_parameter(0);
  const clip_parameter* size_x = find_clip_parameter(2);
  oglui::widget* sliders = make_row(10);
  // One parameter definition supplies the default and the range of both axes, so x and y start out
  // alike. These limits are in percent terms; the refresh replaces them when the sliders show
  // pixels.
  const auto slider_2d = [&](const char* text, int id, const clip_parameter* p) {
    auto* s = new oglui::slider_2d(
        text, id, oglui::vector2d(p->to_display(p->default_value), p->to_display(p->default_value)),
        oglui::vector2d(p->to_display(p->minimum), p->to_display(p->minimum)),
        oglui::vector2d(p->to_display(p->maximum), p->to_display(p->maximum)));
    s->set_size(87, s->get_height());
    sliders->add_item(s);
  };
  slider_2d("position", base + position_offset, position_x);
  slider_2d("size", base + size_offset, size_x);
  geometry->add_item(sliders);
  geometry->add_item(make_line());
  auto* reset_row = new oglui::widget("", base + geometry_reset_row_offset, true, false, true);
  reset_row->add_item(w185(new oglui::button("Reset", base + geometry_reset_offset)));
  geometry->add_item(reset_row);
  left->add_item(geometry);

  // Blending.
  oglui::widget* blending = make_box("Blending", base + blending_box_offset);
  auto* blend = w185(new oglui::combo("Blend Func", base + blend_func_offset));
  const std::vector<std::string>& blend_names = get_blend_function_names();
  // Ids start at 1, which leaves 0 without an entry in this combo.
  for (std::size_t i = 0; i < blend_names.size(); ++i)
    blend->add_item(oglui::combo_item(blend_names[i], static_cast<int>(i) + 1));
  blending->add_item(blend);
  blending->add_item(make_parameter_slider(base, 5));
  // The slider was built with the name from the parameter table. back() reaches the item added
  // last, so this line has to follow directly after that add_item().
  blending->get_items().back()->set_label("opacity");
  left->add_item(blending);

  // 3. Right column: minimised sections.
  oglui::widget* transitions = make_box("Transitions", base + transitions_box_offset);
  // These sliders stand for plain fields of the clip's state and not for keyframed parameters.
  // They take a literal id offset and range, and the refresh gives them no animation menu.
  const auto add_slider = [](oglui::widget* box, const char* text, int id, double max) {
    box->add_item(w185(new oglui::slider(text, id, 0.0, 0.0, max)));
  };
  add_slider(transitions, "preload time (s)", base + preload_time_offset, 5.0);
  add_slider(transitions, "auto fade in", base + auto_fade_in_offset, 20.0);
  add_slider(transitions, "auto fade out", base + auto_fade_out_offset, 20.0);
  add_slider(transitions, "auto cross mix", base + auto_cross_mix_offset, 20.0);
  add_slider(transitions, "slide-show", base + slide_show_offset, 100.0);
  transitions->add_item(make_line());
  transitions->add_item(w185(new oglui::button("Reset", base + transitions_reset_offset)));

  oglui::widget* rotation = make_box("Rotation", base + rotation_box_offset);
  // The order of the numbers is the order on screen. update_shared_properties_w() has the same
  // three numbers in its own list, so a slider added here stays at its default unless it is added
  // there too.
  for (const std::int64_t p : {142, 143, 123}) rotation->add_item(make_parameter_slider(base, p));
  rotation->add_item(make_line());
  rotation->add_item(w185(new oglui::button("Reset", base + rotation_reset_offset)));

  oglui::widget* cropping = make_box("Cropping", base + cropping_box_offset);
  for (const std::int64_t p : {134, 135, 136, 137, 138, 139, 140}) cropping->add_item(make_parameter_slider(base, p));
  const clip_parameter* resize = find_clip_parameter(141);
  // Parameter 141 is shown as a toggle, unlike 134 to 140. The refresh looks it up by that item
  // type, so another kind of control here would no longer be found.
  cropping->add_item(w185(new oglui::toggle(resize->name, base + get_parameter_item_offset(141),
                                            resize->default_value > 0.5)));
  cropping->add_item(make_line());
  cropping->add_item(w185(new oglui::button("Reset", base + cropping_reset_offset)));

  oglui::widget* color = make_box("Color", base + color_box_offset);
  // This row has to be the single first item of the Color box.
  // update_color_correction_properties_w() takes the item count less one as the number of colour
  // panels, which makes it 0 for the box as built here.
  oglui::widget* color_row = make_row();
  color_row->add_item(w185(new oglui::button("Edit Color Corrections", base + edit_color_offset)));
  color_row->add_item(w185(new oglui::button("Reset Color Corrections", base + reset_color_offset)));
  color->add_item(color_row);

  oglui::widget* curves = make_curves_box(base);

  oglui::widget* alpha = make_box("Alpha Transfer", base + alpha_transfer_box_offset);
  auto* source = w185(new oglui::combo("source layer", base + alpha_source_offset));
  // The combo is left empty on purpose. Its item count less one is then -1, which no list of
  // candidates can match, so the first refresh with the box open fills it, even if "no source"
  // turns out to be its sole entry.
  alpha->add_item(source);
  alpha->add_item(make_line(alpha->get_width() - 30));
  alpha->add_item(w185(new oglui::slider("brightness", base + alpha_brightness_offset, 0.0, -1.0, 1.0)));
  alpha->add_item(w185(new oglui::slider("contrast", base + alpha_contrast_offset, 1.0, -1.0, 2.0)));
  alpha->add_item(w185(new oglui::slider("gamma", base + alpha_gamma_offset, 1.0, 0.0, 2.0)));
  alpha->add_item(make_line(alpha->get_width() - 30));
  alpha->add_item(w185(new oglui::toggle("alpha from intensity", base + alpha_from_intensity_offset, false)));
  alpha->add_item(w185(new oglui::toggle("alpha invert", base + alpha_invert_offset, false)));
  alpha->add_item(w185(new oglui::toggle("show alpha", base + show_alpha_offset, false)));
  alpha->add_item(w185(new oglui::toggle("disable alpha transfer", base + disable_alpha_offset, false)));
  alpha->add_item(make_line());
  alpha->add_item(w185(new oglui::button("Reset", base + alpha_reset_offset)));

  // These six boxes start minimised, and the refresh skips a minimised box. They keep the defaults
  // from this build until the user opens them and the next refresh fills them in. The order of the
  // list is their order in the column.
  for (oglui::widget* box : {transitions, rotation, cropping, color, curves, alpha}) {
    box->set_minimize_button(true);
    right->add_item(box);
    box->minimize();
  }
}

// Gives up without a change when the window, the page, the data or a current sequence is missing,
// or when the page is no longer among the items. Nothing is removed before these tests have
// passed, so the window is not left without its page.
void layer_interface::show_as_a_new_project() {
  if (!has_window() || clip_properties_w_ == nullptr || shared_page_w_ == nullptr || data_ == nullptr) return;
  const sequence* current = data_->sequence_iface.get_current_sequence(true);
  if (current == nullptr) return;
  // A copy of the list, not a reference: the page's index is worked out from it further down,
  // after the page has been taken out of the container.
  const std::vector<oglui::item*> items = clip_properties_w_->get_items();
  const auto at = std::find(items.begin(), items.end(), shared_page_w_);
  if (at == items.end()) return;
  // Built again rather than emptied: its values, its open boxes and its
  // title are those of the window a new project opens with.
  clip_properties_w_->remove_item(shared_page_w_, true);
  shared_page_w_ = nullptr;
  curves_shown_for_ = nullptr;
  // A refresh with one selected clip puts that clip's name in this title, so the plain title has
  // to be set back by hand.
  clip_properties_w_->set_label("Clip Properties");
  // A new project's show stands at its start: the "In" slider is built there.
  current_time = timing::time();
  build_shared_page(static_cast<int>(at - items.begin()), static_cast<double>(current->duration.to_frames()));
  // Fills the new page from the selection, or disables it when nothing is selected.
  refresh_selected_clips();
}

// Adds the three parts in the order in which they stand side by side: the page, the preview if
// there is one, then the page area. Without a current sequence none of them is built, and
// shared_page_w_ and page_area_w_ stay null after forget_window(), which the refreshes test for.
void layer_interface::build_shared_properties_w() {
  if (!has_window() || clip_properties_w_ == nullptr || data_ == nullptr) return;
  sequence* current = data_->sequence_iface.get_current_sequence(true);
  if (current == nullptr) return;
  const int base = ui_id_base;
  const double frames = static_cast<double>(current->duration.to_frames());

  // 1. to 3. The shared page.
  build_shared_page(static_cast<int>(clip_properties_w_->get_items().size()), frames);

  // 4. The preview beside the page.
  if (preview_windows_ != nullptr) {
    // The preview is owned by the parent's id when the editor sits inside one, otherwise by the
    // editor window's own.
    preview_owner_id_ = parent_container_ != nullptr ? parent_container_->get_id() : clip_editor_w_->get_id();
    preview_container_w_ = preview_windows_->build_oglui_interface(clip_properties_w_, preview_owner_id_);
    if (preview_container_w_ != nullptr)
      if (oglui::item* canvas = preview_container_w_->find_item(base + preview_canvas_offset, oglui::type_widget_gl)) {
        // The embedded canvas is smaller than a preview window's least size.
        canvas->set_min_size(560, 340);
        canvas->set_size(560, 380);
      }
  }

  // 5. The page area of the clip kinds.
  auto* area = new oglui::widget("", oglui::invalid_id, true, true, true);
  // The area starts empty. build_kind_page() puts a page into it the first time a clip of that
  // kind, or a multiple selection, is shown. Its height of 420 gives way to the preview's at the
  // next refresh if there is a preview.
  area->set_margin(8);
  area->set_min_size(460, 420);
  area->set_max_size(460, 420);
  clip_properties_w_->add_item(area);
  page_area_w_ = area;

  // 6. The time sliders reach the sequence's last frame.
  for (const int offset : {in_slider_offset, duration_slider_offset, out_slider_offset})
    if (auto* slider = static_cast<oglui::slider_ltc*>(
            clip_properties_w_->find_item(base + offset, oglui::type_slider_ltc)))
      slider->set_max_value(frames);
}

}  // namespace oxel::show
