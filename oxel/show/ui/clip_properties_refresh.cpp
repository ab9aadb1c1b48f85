// The Clip Editor follows the selection: the shared page shows the selected
// clips' values at the show time (animated parameters disabled, with the
// animation menu), the Color box one panel per exposed colour setting, and
// the page area the page of the selected clip's kind or of a multiple
// selection. Refreshes write values without clamping and build nothing but
// what changed in count or kind.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/color_correction_slot_parameters.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

using namespace clip_editor_ids;

using clip_list = std::vector<std::shared_ptr<layer_container>>;

// A key of its own next to the clip kinds. It is not -1, because that already stands for "no
// single clip" in the functions below. build_kind_page(), update_kind_page() and kind_pages_ take
// it like a kind.
constexpr int multiple_selection_page = -2;

// The page title of each kind that has a page; empty for the others.
std::string page_title(int kind) {
  // The empty string doubles as the test for a kind without a page: build_selection_properties_w()
  // then shows no page and update_selection_properties_w() falls through to "Unknown Type". A kind
  // that gains a page needs its title here as well as its builder.
  switch (kind) {
    case clip_kind_media: return "Media Properties";
    case clip_kind_fx_stack:
    case clip_kind_volumetric_fx: return "FX Stack Properties";
    case clip_kind_cue: return "Cue Properties";
    case clip_kind_input_device: return "Input Device Properties";
    case clip_kind_proxy: return "Proxy Properties";
    case clip_kind_composer: return "Composer Properties";
    case clip_kind_master: return "Screen Properties";
    case clip_kind_virtual_projector: return "Virtual Projector Properties";
    case clip_kind_fx_graph: return "FX Graph Properties";
    case clip_kind_composition: return "Composition Properties";
    case clip_kind_shadow_session: return "Shadow Properties";
    default: return "";
  }
}

// FX Stack and Volumetric FX clips share one page.
int page_key(int kind) { return kind == clip_kind_volumetric_fx ? clip_kind_fx_stack : kind; }

// A box of the page, when it is there and open.
oglui::container* open_box(oglui::container* page, int id) {
  // A null page, a missing box and a minimised box all give null. Callers cannot tell them apart
  // and need not: in all three cases there is nothing on show to refresh.
  oglui::container* box = oglui::as_container(page != nullptr ? page->find_item(id, oglui::type_widget) : nullptr);
  return box != nullptr && !box->is_minimized() ? box : nullptr;
}

// Goes by keyframes_enabled, so a parameter whose entry exists with the flag off counts as not
// animated. So does one with no entry at all, which is why callers that care about a missing entry
// test for it separately.
bool is_animated(layer_container& clip, std::int64_t parameter_id) {
  const parameter_entry* entry = clip.find_parameter_state(parameter_id);
  return entry != nullptr && entry->keyframes_enabled;
}

// The clip follows its source's geometry: an FX clip with "snap to source" on.
bool follows_source(layer_container& clip) {
  const int kind = clip.state.mm;
  if (kind != clip_kind_fx_stack && kind != clip_kind_volumetric_fx && kind != clip_kind_fx_graph) return false;
  // The clip needs a default keyframe for parameter 7 before the value is asked for; without one
  // it does not follow. The stored number is read as a switch: 1 is on, 0 is off.
  return clip.has_default_keyframe(7) && clip.get_default_value(7) > 0.5;
}

// The layer an FX clip takes its geometry from; null when none is found.
// `graph_without_source` tells an FX Graph clip whose source map names no layer.
layer* find_source_layer(const sequence& seq, const layer_container& clip, bool& graph_without_source) {
  // For an FX Graph clip there are three outcomes: a layer; null with the flag false, when an id
  // is set but its layer is not found; and null with the flag true, when no slot names a layer.
  // The caller treats the last case like an ordinary clip, so the flag has to be read together
  // with the pointer.
  graph_without_source = false;
  if (clip.state.mm == clip_kind_fx_graph) {
    bool any = false;
    for (const auto& [slot, layer_id] : clip.state.fxts.fxtsrcs) {
      // A negative id is an empty slot and does not count as naming a source. The first slot whose
      // layer exists wins: with the ids -1, 12 and 7 and no layer 12, the result is layer 7.
      if (layer_id < 0) continue;
      any = true;
      if (layer* found = seq.find_layer(layer_id)) return found;
    }
    graph_without_source = !any;
    return nullptr;
  }
  return seq.find_layer(clip.state.fs1);
}

// The resolution of the screen of the sub-sequence that holds the clip; (0, 0) without one.
std::pair<int, int> screen_of(sequence& seq, int container_id) {
  // The pair (0, 0) is a usable answer: the geometry step needs both numbers above zero to show
  // pixels and otherwise stays with the percent ranges.
  const sub_sequence* part = seq.find_sub_sequence_of_container(container_id);
  return part != nullptr ? seq.get_screen_resolution(part->screen_id) : std::pair<int, int>{0, 0};
}

}  // namespace

// The call is counted even without a window. Unlike update(), this path does not ask whether the
// window is displayed, so a hidden window takes over a new selection too.
void layer_interface::refresh_selected_clips() {
  ++selected_clips_refreshes_;
  if (!has_window()) return;
  update_shared_properties_w();
  update_selection_properties_w();
}

void layer_interface::update() {
  // Cleared first, so that has_window() on the next line does its real search. From here on the
  // window counts as present when it can be reached from the top containers.
  fresh_build_ = false;
  if (!has_window() || !clip_editor_w_->is_displayed()) return;
  update_shared_properties_w();
  update_selection_properties_w();
}

// Shows the values of the first selected clip. The other clips of a multiple selection decide
// whether an item is locked, but their values are not shown. The steps write to the widgets and
// leave the clips as they are, and a minimised box is passed over. The counter also counts calls
// that return early.
void layer_interface::update_shared_properties_w() {
  ++shared_properties_refreshes;
  if (!has_window() || shared_page_w_ == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  oglui::container* page = shared_page_w_;
  const int base = ui_id_base;

  // 1. The page is as high as the preview.
  if (preview_container_w_ != nullptr) {
    // The least and greatest heights get the same number, so the page is held at exactly the
    // preview's height. This is done before the selection is looked at, so it also happens when
    // nothing is selected.
    page->set_min_size(page->get_width(), preview_container_w_->get_height());
    page->set_max_size(page->get_width(), preview_container_w_->get_height());
  }
  // 2. The selection.
  const clip_list clips = seq->get_selected_containers();
  if (clips.empty()) {
    // With nothing selected the page is greyed out and keeps the values last shown. The steps
    // below need a first clip.
    page->set_enabled(false);
    return;
  }
  page->set_enabled(true);
  // The reference stays valid for the whole function because the list holds a shared pointer to
  // the clip.
  layer_container& d = *clips.front();
  const bool single = clips.size() == 1;
  // 3. The page's title and selection item.
  if (single) {
    if (clip_properties_w_ != nullptr) clip_properties_w_->set_label(d.get_name() + " Properties");
    page->set_string_id_recursive(encode_selection_item(seq->id, seq->get_current_sub_sequence_id(), d.id, -1, -1, -1),
                                  true, true);
  } else {
    page->set_string_id_recursive("", true, true);
  }
  // 4. Now.
  const timing::time now = data_->master_clock.get_current_time();
  const auto value_at_now = [&now](layer_container& clip, std::int64_t id) {
    // The default value goes in first, so v still holds a sensible number if get_keyframed_value()
    // leaves it alone.
    double v = clip.get_default_value(id);
    clip.get_keyframed_value(now, id, v);
    return v;
  };

  // 5. Clip Type.
  if (open_box(page, base + clip_type_box_offset) != nullptr)
    if (auto* kinds = oglui::find_typed_item<oglui::combo>(page, base + clip_type_offset, oglui::type_combo)) {
      // The kind can be changed for one clip at a time and not for a screen clip. In the fixed
      // cases the combo is disabled and set to id 0 instead of the clip's kind.
      const bool fixed = !single || d.state.mm == clip_kind_master;
      kinds->set_enabled(!fixed);
      kinds->set_selected_by_id(fixed ? 0 : d.state.mm);
    }

  // 6. In - Out: the clip's span on its layer; a clip that runs on shows the
  // times its block on the Timeline spans, up to the next clip's start or
  // the sequence's end.
  if (oglui::container* times = open_box(page, base + in_out_box_offset)) {
    const double frames = static_cast<double>(seq->duration.to_frames());
    const clip_span span = seq->get_clip_span(d);
    const std::pair<int, timing::time> values[] = {
        {in_slider_offset, span.start}, {out_slider_offset, span.out}, {duration_slider_offset, span.length()}};
    for (const auto& [offset, t] : values)
      if (auto* slider = oglui::find_typed_item<oglui::slider_ltc>(times, base + offset, oglui::type_slider_ltc)) {
        // The limit is written again at each refresh because the current sequence and its length
        // need not be those the page was built with.
        slider->set_max_value(frames);
        slider->set_time(t, true);
        if (offset == duration_slider_offset) slider->set_enabled(!duration_lock);
      }
    times->set_enabled(d.state.mm != clip_kind_master);
  }

  // 7. Geometry.
  oglui::container* geometry = open_box(page, base + geometry_box_offset);
  auto* position = oglui::find_typed_item<oglui::slider_2d>(geometry, base + position_offset, oglui::type_slider_2d);
  auto* size = oglui::find_typed_item<oglui::slider_2d>(geometry, base + size_offset, oglui::type_slider_2d);
  auto* reset = oglui::find_typed_item<oglui::item>(geometry, base + geometry_reset_offset, oglui::type_button);
  if (position != nullptr && size != nullptr && reset != nullptr) {
    // Reset starts enabled, and the branches below can just switch it off. Position and size are
    // checked one after the other, so neither may switch it back on: with an animated position and
    // a plain size it has to end up disabled.
    reset->set_enabled(true);
    double px = 0.0;
    double py = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    std::pair<int, int> screen{0, 0};
    bool graph_without_source = false;
    layer* source = single && follows_source(d) ? find_source_layer(*seq, d, graph_without_source) : nullptr;
    // This branch is for a clip whose geometry comes from its source, so it shows the source's
    // values with the controls locked. If the source layer cannot be found, the values stay 0 and
    // the controls are locked all the same. An FX Graph clip that names no source goes to the next
    // branch and stays editable.
    if (single && follows_source(d) && !graph_without_source) {
      if (source != nullptr) {
        const std::shared_ptr<layer_container> shown = source->get_current_container();
        // The source layer may have no clip at this moment. The selected clip's own values then
        // stand in, and no screen is looked up, so they are shown in percent.
        const layer_container& from = shown ? *shown : d;
        px = from.values.position_x;
        py = from.values.position_y;
        sx = from.values.size_x;
        sy = from.values.size_y;
        if (!percent_scaling && shown) screen = screen_of(*seq, shown->id);
      }
      for (oglui::item* it : {static_cast<oglui::item*>(position), static_cast<oglui::item*>(size), reset}) {
        it->set_enabled(false);
        it->reset_contextual_menu();
      }
    } else if (single) {
      // Both entries are checked before either slider is touched, and the assert doubles as the
      // guard. If one is missing, the values stay 0 and the sliders keep their previous state and
      // menus.
      const bool states = d.find_parameter_state(0) != nullptr && d.find_parameter_state(2) != nullptr;
      if (OXEL_ASSERT(states, "position_kfi != 0 && size_kfi != 0")) {
        // An animated position or size also disables the Reset, which writes both.
        const auto show_pair = [&](oglui::slider_2d* slider, std::int64_t first, double& x, double& y) {
          // A pair is two neighbouring parameters: 0 and 1 for the position, 2 and 3 for the size.
          // The flag of the first decides for both whether the keyframed or the default values are
          // shown, and which menu the slider gets.
          if (is_animated(d, first)) {
            slider->set_enabled(false);
            reset->set_enabled(false);
            slider->set_contextual_menu(animation_menu);
            x = value_at_now(d, first);
            y = value_at_now(d, first + 1);
          } else {
            slider->set_enabled(true);
            slider->set_contextual_menu(animate_menu);
            x = d.get_default_value(first);
            y = d.get_default_value(first + 1);
          }
        };
        show_pair(position, 0, px, py);
        show_pair(size, 2, sx, sy);
      }
      if (!percent_scaling) screen = screen_of(*seq, d.id);
    } else {
      // One clip that follows its source or is animated is enough to lock the slider for the whole
      // selection; x and y then stay 0. The loop runs on after a lock is found, so the assert
      // still covers the remaining clips. Without a lock the first clip's values are shown.
      const auto shared_pair = [&](oglui::slider_2d* slider, std::int64_t first, double& x, double& y) {
        bool locked = false;
        for (const auto& clip : clips) {
          if (follows_source(*clip)) locked = true;
          const bool has_state = clip->find_parameter_state(first) != nullptr;
          OXEL_ASSERT(has_state, "kfi_tmp != 0");
          if (has_state && is_animated(*clip, first)) locked = true;
        }
        slider->reset_contextual_menu();
        slider->set_enabled(!locked);
        if (locked) {
          reset->set_enabled(false);
          return;
        }
        x = d.get_default_value(first);
        y = d.get_default_value(first + 1);
      };
      shared_pair(position, 0, px, py);
      shared_pair(size, 2, sx, sy);
      if (!percent_scaling) screen = screen_of(*seq, d.id);
    }
    const clip_parameter* pdef = find_clip_parameter(0);
    const clip_parameter* sdef = find_clip_parameter(2);
    // From here on the four numbers are in display units. The anchor shift and the pixel
    // conversion below both build on that, so the order of the three steps matters.
    px = pdef->to_display(px);
    py = pdef->to_display(py);
    sx = sdef->to_display(sx);
    sy = sdef->to_display(sy);
    // The shown position is that of the chosen corner or edge (y grows upwards).
    const int a = anchor_index;
    // The stored position is the centre's, so another anchor shifts it by half the size. The
    // factor 50 is half of 100 percent: with a width of 0.5 the shift is 50 x 0.5 = 25, and a
    // centre at 10 shows as -15 for a left anchor and 35 for a right one. Anchors in the middle
    // column or middle row leave x or y alone.
    if (a != 4) {
      const double size_x = d.get_default_value(2);
      const double size_y = d.get_default_value(3);
      if (a == 0 || a == 3 || a == 6) px -= 50.0 * size_x;
      if (a == 2 || a == 5 || a == 8) px += 50.0 * size_x;
      if (a == 0 || a == 1 || a == 2) py += 50.0 * size_y;
      if (a == 6 || a == 7 || a == 8) py -= 50.0 * size_y;
    }
    // Dividing by the display scale turns the display value back into a fraction of the screen,
    // and the resolution makes pixels of it. With a scale of 100, 25 on a screen 1920 wide becomes
    // 25 x 1920 / 100 = 480. Without a known resolution the values stay in percent.
    if (!percent_scaling && screen.first > 0 && screen.second > 0) {
      const double w = screen.first;
      const double h = screen.second;
      px *= w / pdef->display_scale;
      py *= h / pdef->display_scale;
      sx *= w / sdef->display_scale;
      sy *= h / sdef->display_scale;
      // The limits change unit together with the values, and x and y now differ because width and
      // height do. A maximum of 2 on a 1920 x 1080 screen gives 3840 and 2160.
      size->set_min_value(oglui::vector2d(sdef->minimum * w, sdef->minimum * h));
      size->set_max_value(oglui::vector2d(sdef->maximum * w, sdef->maximum * h));
      position->set_min_value(oglui::vector2d(pdef->minimum * w, pdef->minimum * h));
      position->set_max_value(oglui::vector2d(pdef->maximum * w, pdef->maximum * h));
    } else {
      // The percent limits have to be written back here, otherwise the sliders would keep the
      // pixel limits of an earlier refresh.
      size->set_min_value(oglui::vector2d(sdef->to_display(sdef->minimum), sdef->to_display(sdef->minimum)));
      size->set_max_value(oglui::vector2d(sdef->to_display(sdef->maximum), sdef->to_display(sdef->maximum)));
      position->set_min_value(oglui::vector2d(pdef->to_display(pdef->minimum), pdef->to_display(pdef->minimum)));
      position->set_max_value(oglui::vector2d(pdef->to_display(pdef->maximum), pdef->to_display(pdef->maximum)));
    }
    // Makes the size slider's directions depend on the anchor: the top row turns y round and the
    // right column turns x round. Anchor 2, the top right corner, does both, and the centre
    // neither.
    size->set_y_inverted(a == 0 || a == 1 || a == 2);
    size->set_x_inverted(a == 2 || a == 5 || a == 8);
    position->set_value(oglui::vector2d(px, py), true);
    size->set_value(oglui::vector2d(sx, sy), true);
    for (oglui::slider_2d* slider : {position, size}) {
      // Percent values show two decimals, pixels are whole numbers.
      slider->set_precision(percent_scaling ? 2 : 0);
      slider->set_edit_precision(percent_scaling ? -1 : 0);
    }
    if (geometry != nullptr)
      geometry->set_toggle_value_by_id(base + downscaling_hq_offset, d.get_default_value(145) > 0.5, false);
  }

  // 8. Transitions.
  if (oglui::container* transitions = open_box(page, base + transitions_box_offset)) {
    // These are plain fields of the clip with no parameter entry, so there is no animation to test
    // and no menu to attach. With several clips selected the first one's values stand for all of
    // them.
    transitions->set_slider_value(base + preload_time_offset, d.state.pt, false);
    transitions->set_slider_value(base + auto_fade_in_offset, d.state.fi, false);
    transitions->set_slider_value(base + auto_fade_out_offset, d.state.fo, false);
    transitions->set_slider_value(base + auto_cross_mix_offset, d.state.cd, false);
    transitions->set_slider_value(base + slide_show_offset, d.state.ad, false);
  }

  // 9. Color.
  if (open_box(page, base + color_box_offset) != nullptr) update_color_correction_properties_w();
  if (open_box(page, base + curves_container_offset) != nullptr) update_color_curves_w();

  // 10 to 12. The parameter items of the open boxes.
  std::vector<std::int64_t> parameters;
  // The lookup below searches the whole page and would also find items in a minimised box, so the
  // test for an open box is made here, while the list is put together. The numbers have to match
  // the items that build_shared_page() made.
  if (open_box(page, base + blending_box_offset) != nullptr) parameters.push_back(5);
  if (open_box(page, base + rotation_box_offset) != nullptr)
    for (const std::int64_t p : {142, 143, 123}) parameters.push_back(p);
  if (open_box(page, base + cropping_box_offset) != nullptr)
    for (std::int64_t p = 134; p <= 141; ++p) parameters.push_back(p);
  if (open_box(page, base + blending_box_offset) != nullptr) parameters.push_back(4);
  for (const std::int64_t p : parameters) {
    parameter_entry* state = d.find_parameter_state(p);
    // A parameter without an entry in the first clip is skipped, and its item keeps what it showed
    // before.
    if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) continue;
    // The item is looked up by id and type together: 141 was built as a toggle, 4 is a combo and
    // the rest are sliders. A wrong type here would find nothing and leave the item without
    // refreshes.
    const int type = p == 141 ? oglui::type_toggle : p == 4 ? oglui::type_combo : oglui::type_slider;
    oglui::item* it = page->find_item(base + get_parameter_item_offset(p), type);
    if (it == nullptr) continue;
    double value = 0.0;
    bool any_animated = false;
    if (single) {
      // One flag decides three things that belong together: an animated parameter is disabled,
      // gets the menu for ending its animation and shows its value at the current time. Otherwise
      // the item is editable, offers "Animate" and shows the default value.
      const bool animated = state->keyframes_enabled;
      it->set_enabled(!animated);
      it->set_contextual_menu(animated ? animation_menu : animate_menu);
      value = animated ? value_at_now(d, p) : d.get_default_value(p);
    } else {
      for (const auto& clip : clips) {
        const bool has_state = clip->find_parameter_state(p) != nullptr;
        OXEL_ASSERT(has_state, "kfi_tmp != 0");
        if (has_state && is_animated(*clip, p)) any_animated = true;
      }
      // Several clips have no single animation to act on, so the menu is taken away. If one of
      // them is animated the item is locked and a neutral 0 takes the place of the first clip's
      // value.
      it->set_enabled(!any_animated);
      it->reset_contextual_menu();
      value = any_animated ? 0.0 : d.get_default_value(p);
    }
    if (type == oglui::type_slider) {
      // Turns the stored value into the slider's display units: with an offset of 0 and a scale of
      // 100, 0.5 shows as 50.
      static_cast<oglui::slider*>(it)->set_value((value + state->display_offset) * state->display_scale, true);
    } else if (type == oglui::type_toggle) {
      page->set_toggle_value_by_id(it->get_id(), !any_animated && value != 0.0, false);
    } else if (any_animated) {
      static_cast<oglui::combo*>(it)->set_selected_by_id(0);
    } else {
      // The value is a floating-point number but the ids are whole, so the fraction is cut off and
      // not rounded: 7.9 selects id 7.
      static_cast<oglui::combo*>(it)->set_selected_by_id(static_cast<int>(std::trunc(value)));
    }
  }

  // 13. Alpha Transfer.
  oglui::container* alpha = open_box(page, base + alpha_transfer_box_offset);
  // An early return is fine here because Alpha Transfer is the last step. A step added later has
  // to come before this line or it would be skipped whenever the box is closed.
  if (alpha == nullptr) return;
  alpha->set_slider_value(base + alpha_brightness_offset, d.state.cats.ab, false);
  alpha->set_slider_value(base + alpha_contrast_offset, d.state.cats.ac, false);
  alpha->set_slider_value(base + alpha_gamma_offset, d.state.cats.ag, false);
  alpha->set_toggle_value_by_id(base + disable_alpha_offset, d.state.cats.da, false);
  alpha->set_toggle_value_by_id(base + alpha_from_intensity_offset, d.state.cats.afi, false);
  alpha->set_toggle_value_by_id(base + alpha_invert_offset, d.state.cats.aiv, false);
  alpha->set_toggle_value_by_id(base + show_alpha_offset, d.state.cats.sa, false);
  auto* source = oglui::find_typed_item<oglui::combo>(alpha, base + alpha_source_offset, oglui::type_combo);
  sub_sequence* sub = seq->get_current_sub_sequence();
  sub_sequence* root = data_->sequence_iface.get_root_sub_sequence(true);
  if (source == nullptr || sub == nullptr || root == nullptr) return;
  // Which layers may be offered depends on where the clip's own layer stands. If that layer is not
  // in the current sub-sequence, the list stays as it was.
  layer* own = sub->find_layer_of_container(clips.front());
  if (own == nullptr) return;
  std::vector<std::pair<int, std::string>> candidates;
  // Inside a sub-sequence the root's layers are offered as well, with the root's name in brackets
  // in front to tell them apart. Both loops start at 1, so layer 0 of either is not offered.
  if (sub != root)
    for (std::size_t i = 1; i < root->layers.size(); ++i)
      candidates.emplace_back(root->layers[i]->id, "(" + root->name + ") " + root->layers[i]->name);
  const int own_index = sub->get_layer_index(own->id);
  // Stops before the clip's own layer, so neither that layer nor a later one can be its source.
  // With an own index of 4 the layers 1, 2 and 3 are offered, with an index of 1 none.
  for (int i = 1; i < own_index; ++i)
    candidates.emplace_back(sub->layers[static_cast<std::size_t>(i)]->id, sub->layers[static_cast<std::size_t>(i)]->name);
  // The first entry is "no source", so the count less one is compared with the candidates, and
  // after that the ids in their order. An empty combo gives -1 and is filled in any case.
  bool rebuild = source->get_item_count() - 1 != static_cast<int>(candidates.size());
  for (std::size_t i = 0; !rebuild && i < candidates.size(); ++i)
    rebuild = source->get_item(static_cast<int>(i) + 1)->id != candidates[i].first;
  if (rebuild) {
    source->clear();
    source->add_item(oglui::combo_item("no source", -1));
    for (const auto& [id, text] : candidates) source->add_item(oglui::combo_item(text, id));
  }
  // Comes after the rebuild, because clear() has dropped the entries and the selection has to be
  // made among the new ones. The id -1 picks "no source".
  source->set_selected_by_id(d.state.cats.lsi);
}

// Keeps the box in a fixed layout: item 0 is the row with the two buttons, and item i + 1 is the
// panel of setting i. The count test and the panel lookup below rely on it. The values come from
// the first selected clip, read at the clock's current time.
void layer_interface::update_color_correction_properties_w() {
  if (!has_window() || shared_page_w_ == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  oglui::container* box = oglui::as_container(shared_page_w_->find_item(ui_id_base + color_box_offset, oglui::type_widget));
  if (box == nullptr) return;
  // 1. The selection.
  const clip_list clips = seq->get_selected_containers();
  if (clips.empty()) return;
  layer_container& d = *clips.front();
  // With several clips no single one can be named, so the items' string ids carry -1 in the clip's
  // place.
  const int cid = clips.size() == 1 ? d.id : -1;
  // 2. Now and the exposed colour settings.
  const timing::time now = data_->master_clock.get_current_time();
  const std::vector<std::shared_ptr<auto_parameter>>& settings =
      singleton<color_correction_interface>::get_instance()->get_exposable_parameters();
  const int base = ui_id_base;
  // 3. A change of count builds the box again.
  const bool rebuild = box->get_item_count() - 1 != static_cast<int>(settings.size());
  // Three settings need four items, the button row and three panels. The box comes from
  // build_shared_page() with the row alone, so the first refresh with at least one setting builds
  // it again; later ones write values into the panels that are there.
  if (rebuild) {
    box->delete_all_items(false);
    // Emptying the box took the two buttons away as well, so they are made again with the same ids
    // as before, and whatever looks them up by id still finds them.
    auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
    row->set_margin(0);
    row->set_layout_mode(1);
    for (const auto& [text, offset] : {std::pair<const char*, int>{"Edit Color Correction", edit_color_offset},
                                       std::pair<const char*, int>{"Reset Color Corrections", reset_color_offset}}) {
      auto* b = new oglui::button(text, base + offset);
      b->set_size(185, b->get_height());
      row->add_item(b);
    }
    // The separator is added just when panels will follow it.
    if (!settings.empty()) row->add_item(new oglui::line(185, 8, 1.0f, false, oglui::invalid_id));
    box->add_item(row);
  }
  // 4. One panel per setting, its items named by their clip parameter.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const auto_parameter& setting = *settings[i];
    oglui::container* panel = nullptr;
    if (rebuild) {
      auto* built = new oglui::widget(setting.s_value, oglui::invalid_id, true, false, true);
      built->set_minimize_button(false);
      built->set_bar_visible(false);
      built->set_layout_mode(1);
      // A new panel gets one slider, for the setting's first component. Its id counts up from
      // color_panels_offset with the setting's index. The starting value is the setting's own; the
      // clip's value overwrites it further down in the same pass.
      auto* slider = new oglui::slider(setting.s_value, base + color_panels_offset + static_cast<int>(i),
                                       exposed_component_value(setting, 0), 0.0, 1.0);
      slider->set_size(185, slider->get_height());
      built->add_item(slider);
      box->add_item(built);
      panel = built;
    } else {
      panel = oglui::as_container(box->get_item_at_index(static_cast<int>(i) + 1));
    }
    if (panel == nullptr) continue;
    const std::vector<oglui::item*> items = panel->get_items();
    for (std::size_t j = 0; j < items.size(); ++j) {
      oglui::item* it = items[j];
      // The parameter number is the base plus the setting's id plus the item's place in the panel.
      // For a setting with id 40, item 0 stands for base + 40 and item 1 for base + 41, so an
      // extra item in a panel that is not a parameter would shift those after it.
      const std::int64_t p = color_correction_parameter_base + setting.id + static_cast<std::int64_t>(j);
      parameter_entry* state = d.find_parameter_state(p);
      if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) continue;
      double value = d.get_default_value(p);
      // The default value is already in place and is replaced just when keyframes are active.
      if (state->keyframes_enabled) d.get_keyframed_value(now, p, value);
      if (it->get_type() == oglui::type_slider)
        static_cast<oglui::slider*>(it)->set_value(value, true);
      else if (it->get_type() == oglui::type_toggle)
        panel->set_toggle_value_by_id(it->get_id(), value > 0.5, false);
      else if (it->get_type() == oglui::type_combo)
        static_cast<oglui::combo*>(it)->set_selected_index(static_cast<int>(std::trunc(value)));
      it->set_string_id(encode_selection_item(seq->id, seq->get_current_sub_sequence_id(), cid, -1, -1, p));
      // The same rule as on the shared page: with several clips one animated clip locks the item
      // and the menu goes; with one clip its own flag decides the lock and which of the two menus
      // is attached.
      if (clips.size() > 1) {
        bool any_animated = false;
        for (const auto& clip : clips) {
          const bool has_state = clip->find_parameter_state(p) != nullptr;
          OXEL_ASSERT(has_state, "kfi_tmp != 0");
          if (has_state && is_animated(*clip, p)) any_animated = true;
        }
        it->set_enabled(!any_animated);
        it->reset_contextual_menu();
      } else {
        it->set_enabled(!state->keyframes_enabled);
        it->set_contextual_menu(state->keyframes_enabled ? animation_menu : animate_menu);
      }
    }
  }
}

void layer_interface::hide_selection_pages() {
  if (page_area_w_ == nullptr) return;
  // The updates are held while the pages are switched off one by one, so that the layout is not
  // worked out again for each of them.
  page_area_w_->suspend_updates();
  for (oglui::item* page : page_area_w_->get_items()) page->set_visible(false);
  page_area_w_->resume_updates(true);
}

// Returns the page for a kind and builds it on first use; afterwards the page is kept in
// kind_pages_ and is merely hidden and shown. Null is possible when a kind's builder has stored no
// page, and the caller tests for it.
oglui::container* layer_interface::build_kind_page(int kind) {
  const int key = kind == multiple_selection_page ? kind : page_key(kind);
  // The Cue page's builder also runs each time the selection turns to a Cue clip.
  if (key == clip_kind_cue) build_cue_properties_w();
  // Repeated calls end here. For a Cue clip the builder has just run, so the page is found if the
  // builder stored it; the switch has no case for it and would otherwise give it an empty page.
  if (oglui::container* page = get_kind_page(key)) return page;
  // Kinds with a page builder of their own; the others get an empty page.
  bool built = true;
  // A builder has to store its page in kind_pages_ under this same key, because the lookup after
  // the switch is the way its page gets back to the caller. FX Stack needs just one case, since
  // page_key() has already turned Volumetric FX into it.
  switch (key) {
    case clip_kind_shadow_session: build_shadow_properties_w(); break;
    case multiple_selection_page: build_multiple_selection_properties_w(); break;
    case clip_kind_fx_graph: build_fx_graph_properties_w(); break;
    case clip_kind_media: build_media_properties_w(); break;
    case clip_kind_input_device: build_input_device_properties_w(); break;
    case clip_kind_fx_stack: build_fx_properties_w(); break;
    case clip_kind_proxy: build_proxy_properties_w(); break;
    case clip_kind_virtual_projector: build_virtual_projector_properties_w(); break;
    case clip_kind_composition: build_composition_properties_w(); break;
    case clip_kind_composer: build_composer_properties_w(); break;
    case clip_kind_master: build_screen_properties_w(); break;
    default: built = false; break;
  }
  if (built) return get_kind_page(key);
  // The page's own items come with its kind's page builder.
  auto* page = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->set_margin(0);
  page_area_w_->add_item(page);
  // Stored like the built pages, so the next call returns this empty page instead of adding
  // another one to the area.
  kind_pages_[key] = page;
  return page;
}

void layer_interface::build_selection_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || data_ == nullptr) return;
  // 1. Every page hidden, the layout held.
  page_area_w_->suspend_updates();
  // hide_selection_pages() ends by resuming the updates itself, so they are suspended once more
  // afterwards to cover the building and showing of the new page.
  hide_selection_pages();
  page_area_w_->suspend_updates();
  // 2. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) {
    // This exit has to resume the updates too, otherwise the page area would stay frozen. The
    // pages remain hidden.
    page_area_w_->resume_updates(true);
    return;
  }
  // With no clip or several clips there is no single one and the kind becomes -1. page_title()
  // answers that with an empty title, so for an empty selection neither branch below shows a page.
  const std::shared_ptr<layer_container> single = seq->get_single_selected_container();
  const clip_list clips = seq->get_selected_containers();
  const int kind = single ? single->state.mm : -1;
  // 3. and 4. The page of the kind, or of the multiple selection.
  oglui::container* page = nullptr;
  if (clips.size() >= 2) {
    page = build_kind_page(multiple_selection_page);
    page_area_w_->set_label("Multiple Selection Properties");
  } else if (const std::string title = page_title(kind); !title.empty()) {
    page = build_kind_page(kind);
    page_area_w_->set_label(title);
  }
  if (page != nullptr) page->set_visible(true);
  // 5. One layout pass.
  page_area_w_->resume_updates(true);
}

// Compares the selection with last_kind_ and multiple_shown_ to tell a change of page from a
// change of values. A page is switched just on a change of kind or on entering a multiple
// selection; otherwise its values are refreshed in place.
void layer_interface::update_selection_properties_w() {
  ++selection_properties_refreshes;
  if (!has_window() || page_area_w_ == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  // 1. The selection.
  const std::shared_ptr<layer_container> single = seq->get_single_selected_container();
  const clip_list clips = seq->get_selected_containers();
  const int kind = single ? single->state.mm : -1;
  const int id = single ? single->id : -1;
  // 2. The page area is as high as the preview.
  if (preview_container_w_ != nullptr) {
    page_area_w_->set_min_size(460, preview_container_w_->get_height());
    page_area_w_->set_max_size(460, preview_container_w_->get_height());
  }
  // 3. Several clips.
  if (clips.size() >= 2) {
    page_area_w_->set_visible(true);
    // Going from two clips to three keeps the page and skips this block. The string ids are
    // written after the build, so that they also reach the items of a page that was just made.
    if (!multiple_shown_) {
      build_selection_properties_w();
      page_area_w_->set_string_id_recursive("", true, true);
    }
    update_kind_page(multiple_selection_page);
    multiple_shown_ = true;
    // Forgets the kind of the last single clip. Going from a Media clip to several and back to the
    // same clip then counts as a change and brings the Media page back.
    last_kind_ = 0;
    return;
  }
  // 4. No single clip.
  if (kind == -1) {
    // Reached with an empty selection. The area itself stays visible and carries the message as
    // its title, while the pages inside it are hidden. Resetting last_kind_ lets the page return
    // when the same clip is selected again.
    page_area_w_->set_label("No Clip Selected");
    hide_selection_pages();
    multiple_shown_ = false;
    last_kind_ = 0;
    return;
  }
  // 5. One clip.
  page_area_w_->set_visible(true);
  // Two clips of one kind share a page, so moving between them switches nothing. Going from FX
  // Stack to Volumetric FX does count as a change of kind, but page_key() leads both to the same
  // page, which is hidden and shown again.
  if (kind != last_kind_) build_selection_properties_w();
  // Written at each refresh and not just on a change of page, because the clip's id can change
  // while its kind stays the same.
  page_area_w_->set_string_id_recursive(
      encode_selection_item(seq->id, seq->get_current_sub_sequence_id(), id, kind, -1, -1), true, true);
  if (kind == clip_kind_empty) {
    page_area_w_->set_label(get_clip_kind_name(clip_kind_empty));
  } else if (!page_title(kind).empty()) {
    // The kind is folded first, because update_kind_page() has a line for FX Stack and none for
    // Volumetric FX.
    update_kind_page(page_key(kind));
  } else {
    page_area_w_->set_label("Unknown Type");
    hide_selection_pages();
  }
  // Stored after the comparison above has used the old value; set any earlier, the page would not
  // switch.
  last_kind_ = kind;
  multiple_shown_ = false;
}

// The pages' own refreshes, counted; those of the clip kinds come with their pages.
void layer_interface::update_kind_page(int kind) {
  ++page_refresh_count;
  // Expects the key of a page, that is a kind folded by page_key() or multiple_selection_page, and
  // keeps it as the last one refreshed. A kind without a line below is counted but refreshes
  // nothing. A new kind of page needs its line here, a case in build_kind_page() and a title in
  // page_title().
  last_refreshed_kind = kind;
  if (kind == multiple_selection_page) update_multiple_selection_properties_w();
  if (kind == clip_kind_fx_graph) update_fx_graph_properties_w();
  if (kind == clip_kind_media) update_media_properties_w();
  if (kind == clip_kind_input_device) update_input_device_properties_w();
  if (kind == clip_kind_fx_stack) update_fx_properties_w();
  if (kind == clip_kind_proxy) update_proxy_properties_w();
  if (kind == clip_kind_virtual_projector) update_virtual_projector_properties_w();
  if (kind == clip_kind_cue) update_cue_properties_w();
  if (kind == clip_kind_shadow_session) update_shadow_properties_w();
  if (kind == clip_kind_composition) update_composition_properties_w();
  if (kind == clip_kind_composer) update_composer_properties_w();
  if (kind == clip_kind_master) update_screen_properties_w();
}

}  // namespace oxel::show
