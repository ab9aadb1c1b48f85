// The Clip Editor's pages of Composition and Composer clips: the sequence a
// Composition clip plays, its points, play modes, clock, time code, region
// and resolution; and the sources and output of a Composer clip, whose rows
// the page builds again when their number, the candidate layers or "Use
// Source Alpha" change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/time_region.h"
#include "oxel/show/ui/layer_interface.h"

namespace oxel::show {
namespace {

using compo_entries = std::vector<std::pair<std::string, int>>;

// Given to items that are never looked up again, such as captions, rules and layout boxes.
constexpr int compo_anonymous = oglui::invalid_id;
constexpr int compo_plain_style = 15;
constexpr int compo_row_width = 425;
// The Composition page's items.
constexpr int compo_sequence_item = 50643067;
// These numbers are written out again in on_composition_event, so an id changed here must change
// there too, or the control loses its effect.
constexpr int compo_in_point_item = 50643068;
constexpr int compo_out_point_item = 50643069;
// The order loop, once, ping is fixed: the handler stores the distance from the loop item as the
// play mode, and the update reads 0, 1 and 2 back in this order.
constexpr int compo_loop_item = 50643070;
constexpr int compo_once_item = 50643071;
constexpr int compo_ping_item = 50643072;
constexpr int compo_absolute_time_item = 50643073;
constexpr int compo_internal_time_item = 50643074;
constexpr int compo_free_run_item = 50643075;
constexpr int compo_speed_item = 50643076;
constexpr int compo_custom_item = 50643077;
constexpr int compo_width_item = 50643078;
constexpr int compo_height_item = 50643079;
constexpr int compo_region_item = 50643080;
constexpr int compo_go_to_region_item = 50643081;
constexpr int compo_time_code_item = 50643083;
constexpr int compo_time_code_enable_item = 50643084;
constexpr int compo_internal_toggle_item = 50643085;
constexpr int compo_in_item = 50643086;
constexpr int compo_out_item = 50643087;
// The Composer page's items; each per-source range holds one item per source.
constexpr int composer_add_source_item = 50643100;
// composer_events.cpp declares the same numbers under other names, and composer::apply_event acts
// on those, so both lists have to change together.
constexpr int composer_source_alpha_item = 50643052;
constexpr int composer_custom_item = 50643053;
constexpr int composer_width_item = 50643054;
constexpr int composer_height_item = 50643055;
constexpr int composer_row_item = 50644101;
// The range starts lie at least 500 ids apart. A page with more sources than that would give one
// id to two controls.
constexpr int composer_delete_item = 50643601;
constexpr int composer_layer_item = 50643101;
constexpr int composer_blend_item = 50644601;
constexpr int composer_alpha_item = 50645101;
// Items of the Composer page besides the source rows.
constexpr int composer_fixed_items = 8;

// Callers pass layout mode 1 for boxes whose items sit side by side and 0 for those that stack
// them.
oglui::widget* compo_box(int layout_mode, int spacing) {
  auto* w = new oglui::widget("", compo_anonymous, true, false, true);
  w->set_margin(0);
  w->set_spacing(spacing);
  w->set_layout_mode(layout_mode);
  return w;
}

// Entries of the same number keep their place and take the new texts; an
// entry whose id differs, or another number, makes the combo anew. Answers
// whether it was made anew.
bool compo_fill_combo(oglui::combo& c, const compo_entries& entries) {
  // The ids are compared only when the counts agree, so get_item is never asked for a place the
  // combo lacks. Ids 3, 5 against 3, 5 just rename; 5, 3 against 3, 5 rebuild, because order
  // counts.
  bool same = c.get_item_count() == static_cast<int>(entries.size());
  for (std::size_t k = 0; same && k < entries.size(); ++k)
    same = c.get_item(static_cast<int>(k))->id == entries[k].second;
  if (same) {
    for (std::size_t k = 0; k < entries.size(); ++k) c.set_item_name(static_cast<int>(k), entries[k].first);
    return false;
  }
  // After this the caller has to select an entry again, which each caller here does right after
  // filling.
  c.clear();
  for (const auto& [text, id] : entries) c.add_item(oglui::combo_item(text, id));
  return true;
}

// A parameter's value, 0 without its default keyframe.
double compo_parameter(const layer_container& clip, std::int64_t id) {
  return clip.has_default_keyframe(id) ? clip.get_default_value(id) : 0.0;
}

// The maximum of 100 is only a start; update_composition_properties_w sets the real length in
// frames.
oglui::slider_ltc* compo_time_slider(const std::string& text, int id) {
  auto* s = new oglui::slider_ltc(text, id, 0, 0, 100);
  s->set_size(88, 16);
  return s;
}

oglui::button* compo_small_button(const std::string& text, int id) {
  auto* b = new oglui::button(text, id);
  b->set_size(30, 16);
  b->set_style(compo_plain_style);
  return b;
}

oglui::line* compo_rule() { return new oglui::line(compo_row_width, 8, 1.0f, false, compo_anonymous); }

}  // namespace

// The Composition page.

void layer_interface::build_composition_properties_w() {
  // A page already registered for this kind ends the call, so repeated calls do not stack up a
  // second page.
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_composition) != nullptr) return;
  const int base = ui_id_base;
  oglui::widget* page = compo_box(0, 0);

  oglui::widget* choice = compo_box(1, 0);
  choice->add_item(new oglui::label("Composition selection : ", compo_anonymous));
  // The combo starts empty, as do those for time codes and regions;
  // update_composition_properties_w fills them from the show data. Adding the base to the id is
  // undone in on_composition_event, which subtracts it.
  auto* sequences = new oglui::combo("Composition selection", base + compo_sequence_item);
  sequences->set_size(200, sequences->get_height());
  sequences->set_dropdown_max_height(300);
  choice->add_item(sequences);
  page->add_item(choice);
  page->add_item(compo_rule());

  oglui::widget* columns = compo_box(1, 10);
  oglui::widget* left = compo_box(0, 2);
  // Each call appends one row to the left column, so the order of the calls is the order on the
  // page.
  const auto time_row = [&](oglui::item* first, oglui::item* second) {
    oglui::widget* r = compo_box(1, 2);
    r->add_item(first);
    r->add_item(second);
    left->add_item(r);
  };
  time_row(compo_small_button("In", base + compo_in_item), compo_time_slider("In point", base + compo_in_point_item));
  time_row(compo_small_button("Out", base + compo_out_item),
           compo_time_slider("Out point", base + compo_out_point_item));
  oglui::widget* modes = compo_box(1, 18);
  // The table sets the order of the toggles on the page only. The mode stored comes from the id,
  // so "once" stands first although loop is mode 0.
  static const struct {
    const char* text;
    int id;
    int style;
  } mode_toggles[] = {{"once", compo_once_item, 51}, {"loop", compo_loop_item, 52}, {"ping", compo_ping_item, 53}};
  for (const auto& m : mode_toggles) {
    auto* t = new oglui::toggle(m.text, base + m.id, false);
    t->set_style(m.style);
    modes->add_item(t);
  }
  left->add_item(modes);
  auto* at = new oglui::label("AT", compo_anonymous);
  at->set_size(30, 16);
  at->set_style(compo_plain_style);
  at->set_tooltip("Absolute play time");
  // Unlike the "AT" caption beside it, this label has an id of its own, because the update finds
  // it by that id to write the time.
  auto* absolute = new oglui::label("", base + compo_absolute_time_item);
  absolute->set_size(88, 16);
  absolute->set_style(compo_plain_style);
  absolute->set_tooltip("Absolute play time");
  time_row(at, absolute);
  auto* it = new oglui::toggle("IT", base + compo_internal_toggle_item, false);
  it->set_size(30, 16);
  it->set_tooltip("Internal composition play time");
  oglui::slider_ltc* internal = compo_time_slider("Internal Time", base + compo_internal_time_item);
  // Stays disabled until an update finds the selected clip in free run.
  internal->set_enabled(false);
  internal->set_tooltip("Internal composition play time");
  time_row(it, internal);
  columns->add_item(left);

  oglui::widget* right = compo_box(0, 2);
  right->add_item(new oglui::toggle("Custom Resolution", base + compo_custom_item, false));
  // The starting values of these controls are placeholders until the first update writes the
  // clip's own. The handler cuts the slider's value to a whole number, so 1919.7 is stored as
  // 1919.
  right->add_item(new oglui::slider("width", base + compo_width_item, 1920, 64, 8096));
  right->add_item(new oglui::slider("height", base + compo_height_item, 1080, 64, 8096));
  right->add_item(new oglui::line("", compo_anonymous));
  right->add_item(new oglui::toggle("Free Run", base + compo_free_run_item, false));
  // Negative speeds are allowed; go_to_composition_region then measures from the out point instead
  // of the in point.
  right->add_item(new oglui::slider("play speed", base + compo_speed_item, 0, -5, 5));
  columns->add_item(right);
  page->add_item(columns);
  page->add_item(compo_rule());

  oglui::widget* time_code = compo_box(1, 0);
  time_code->add_item(new oglui::label("Time Code : ", compo_anonymous));
  auto* codes = new oglui::combo("Time Code", base + compo_time_code_item);
  codes->set_tooltip("To activate, enable Free Run");
  time_code->add_item(codes);
  time_code->add_item(new oglui::toggle("Enable", base + compo_time_code_enable_item, false));
  page->add_item(time_code);
  page->add_item(compo_rule());

  oglui::widget* regions = compo_box(1, 0);
  regions->add_item(new oglui::label("Region selection : ", compo_anonymous));
  regions->add_item(new oglui::combo("Region selection", base + compo_region_item));
  auto* go = new oglui::button("Go to Region", base + compo_go_to_region_item);
  go->set_style(33);
  regions->add_item(go);
  page->add_item(regions);
  page->add_item(compo_rule());

  // Registering the page under its kind is what lets the update find it and makes later build
  // calls return at once.
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_composition] = page;
}

void layer_interface::update_composition_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_composition);
  // Without a window, a page or show data there is nothing to refresh. The checks of the selection
  // below also leave the page as it was.
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  const int base = ui_id_base;
  // 1. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr || seq->get_current_sub_sequence() == nullptr || seq->find_sub_sequence_by_screen(-1) == nullptr)
    return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  const com_st& c = clip->state.comst;
  // The parameter is held as a number, so anything above 0.5 counts as on; a clip without a
  // default keyframe for it reads 0 and so counts as off.
  const bool free_run = compo_parameter(*clip, 9) > 0.5;
  // 2. The compositions.
  if (auto* sequences = oglui::find_typed_item<oglui::combo>(page, base + compo_sequence_item, oglui::type_combo)) {
    compo_entries entries;
    for (const sequence* s : data_->sequence_iface.get_composition_sequences()) entries.emplace_back(s->name, s->id);
    compo_fill_combo(*sequences, entries);
    // A linked id that is not among the compositions clears the selection, so the combo does not
    // show a sequence the clip does not play.
    if (!sequences->set_selected_by_id(c.id)) sequences->set_selected_index(-1);
  }
  // 3. and 4. The linked composition and its regions.
  const sequence* linked = data_->sequence_iface.find_sequence(c.id);
  auto* regions = oglui::find_typed_item<oglui::combo>(page, base + compo_region_item, oglui::type_combo);
  // Regions can be chosen only in free run with the time code off; the "Go to Region" button
  // follows the same rule.
  if (regions != nullptr) regions->set_enabled(free_run && !c.tc_enable);
  if (auto* go = oglui::find_typed_item<oglui::item>(page, base + compo_go_to_region_item, oglui::type_button))
    go->set_enabled(free_run && !c.tc_enable);
  // Regions are taken from the linked sequence's part for screen -1, the same part
  // go_to_composition_region searches.
  const sub_sequence* linked_root = linked != nullptr ? linked->find_sub_sequence_by_screen(-1) : nullptr;
  if (regions != nullptr && linked_root != nullptr) {
    compo_entries entries;
    for (const time_region& r : linked_root->regions) entries.emplace_back(r.name, r.id);
    compo_fill_combo(*regions, entries);
    if (!regions->set_selected_by_id(c.region)) regions->set_selected_index(-1);
  }
  // 5. The time code.
  page->set_toggle_value_by_id(base + compo_time_code_enable_item, c.tc_enable, false);
  if (auto* codes = oglui::find_typed_item<oglui::combo>(page, base + compo_time_code_item, oglui::type_combo)) {
    codes->set_enabled(free_run);
    compo_entries entries;
    // An entry of the table may hold no code; it is passed over, since its name could not be read.
    for (const auto& [id, code] : data_->time_codes.time_codes)
      if (code) entries.emplace_back(code->name, id);
    compo_fill_combo(*codes, entries);
    if (!codes->set_selected_by_id(c.tc_id)) codes->set_selected_index(-1);
  }
  // 6. The in and out points.
  const double length = static_cast<double>((linked != nullptr ? linked->duration : seq->duration).to_frames());
  // Both points go through the same steps, each paired with the id of its slider.
  for (const auto& [id, point] :
       {std::pair{compo_in_point_item, clip->state.os}, {compo_out_point_item, clip->state.oe}})
    if (auto* s = oglui::find_typed_item<oglui::slider_ltc>(page, base + id, oglui::type_slider_ltc)) {
      // The maximum is set before the value, so the value meets the length of the composition now
      // linked and not the former one.
      s->set_max_value(length);
      s->set_value(static_cast<double>(point.to_frames()), true);
    }
  // 7. Play modes, free run and the resolution.
  const int mode = static_cast<int>(compo_parameter(*clip, 18));
  // A clip without a default keyframe for parameter 18 reads 0 and shows loop.
  page->set_toggle_value_by_id(base + compo_loop_item, mode == 0, false);
  page->set_toggle_value_by_id(base + compo_once_item, mode == 1, false);
  page->set_toggle_value_by_id(base + compo_ping_item, mode == 2, false);
  page->set_toggle_value_by_id(base + compo_free_run_item, free_run, false);
  page->set_toggle_value_by_id(base + compo_custom_item, c.custom, false);
  page->set_slider_value(base + compo_width_item, c.w, false);
  page->set_slider_value(base + compo_height_item, c.h, false);
  // 8. The absolute play time: frames since the clip start, its length after it.
  const timing::time now = data_->master_clock.get_current_time();
  const timing::time end = clip->start + clip->duration;
  const bool open_ended = clip->duration.to_frames() == 0;
  // The end itself still counts as inside here, while capture_composition_point stops just before
  // it. A clip of zero duration stays inside from its start on.
  const bool inside = !(now < clip->start) && (!(now > end) || open_ended);
  // For a clip from frame 100 lasting 50 frames, time 130 shows 30, time 400 shows the full 50,
  // and time 80 shows 0. With zero duration, time 400 would show 300, as the count never stops.
  std::int64_t absolute = 0;
  if (inside)
    absolute = now.to_frames() - clip->start.to_frames();
  else if (now > end)
    absolute = clip->duration.to_frames();
  timing::time shown;
  shown.from_frames(std::max<std::int64_t>(0, absolute));
  if (auto* label = oglui::find_typed_item<oglui::label>(page, base + compo_absolute_time_item, oglui::type_label))
    label->apply_text(shown.to_string());
  // 9. The internal time and whether the layer's clock is held.
  if (auto* internal = oglui::find_typed_item<oglui::slider_ltc>(page, base + compo_internal_time_item, oglui::type_slider_ltc)) {
    internal->set_max_value(static_cast<double>(seq->duration.to_frames()));
    internal->set_enabled(free_run);
    // Outside the clip, or without its layer, the slider shows 0 and the clock toggle keeps its
    // state.
    std::int64_t played_frames = 0;
    layer* row = seq->find_layer_of_container(clip);
    if (inside && row != nullptr) {
      timing::time played;
      row->get_composition_time(played, now, seq->duration);
      played_frames = std::max<std::int64_t>(0, played.to_frames());
      // The pause belongs to the layer and not to the clip, so it is read from the row.
      page->set_toggle_value_by_id(base + compo_internal_toggle_item, row->clock_paused, false);
    }
    internal->set_value(static_cast<double>(played_frames), true);
  }
  // 10. The play speed.
  if (auto* speed = oglui::find_typed_item<oglui::slider>(page, base + compo_speed_item, oglui::type_slider))
    speed->set_value(compo_parameter(*clip, 15), true);
}

// The Composer page.

void layer_interface::build_composer_properties_w() {
  // Only an empty page is made here. Its items depend on the clip's sources, so
  // composer::update_oglui adds them at the first update with a clip selected.
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_composer) != nullptr) return;
  oglui::widget* page = compo_box(0, 0);
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_composer] = page;
}

void layer_interface::update_composer_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_composer);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  // 1. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  sub_sequence* current = seq->get_current_sub_sequence();
  sub_sequence* root = seq->find_sub_sequence_by_screen(-1);
  if (current == nullptr || root == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  // May be null; the candidate loop then meets no layer to stop at and takes every layer after the
  // first.
  const layer* own = seq->find_layer_of_container(clip);
  // 2. The candidates: the layers after each part's first, before the clip's own.
  std::vector<const layer*> candidates;
  const auto add_part = [&](const sub_sequence& part) {
    // The loop stops at the clip's own layer: with layers A, B, C, D and the clip on C, only B is
    // offered. A part that does not hold that layer gives all but its first.
    for (std::size_t i = 1; i < part.layers.size() && part.layers[i] != own; ++i) candidates.push_back(part.layers[i]);
  };
  // The root part goes first because update_oglui tells root candidates by their place at the
  // front of the list. When the current part is the root it is not added twice.
  add_part(*root);
  if (current != root) add_part(*current);
  // Candidates with an index below this number get the "(Root)" prefix. An empty root part gives
  // -1, so no candidate is marked.
  const int root_candidates = static_cast<int>(root->layers.size()) - 1;
  // Has to run before the string ids are set, as it may replace every item on the page and new
  // ones would otherwise lack the selection.
  clip->composer_.update_oglui(*page, ui_id_base, candidates, root_candidates);
  // 3. Every item, also those just built, names the clip.
  page->set_string_id_recursive(encode_selection_item(seq->id, current->id, clip->id, clip->state.mm, -1, -1), true,
                                true);
}

// Refreshes the controls in place when the layout still fits, or else clears the page and builds
// it again. The sources are only read; edits come back through apply_event.
void composer::update_oglui(oglui::container& page, int id_base, const std::vector<const layer*>& candidates,
                            int root_candidates) {
  // Kept for apply_event, which subtracts it from the ids given out here.
  ui_id_base = id_base;
  const int n = static_cast<int>(source_ids.size());
  const int m = static_cast<int>(candidates.size());
  // The id -1 is also what a newly added source holds, so such a source shows this entry.
  compo_entries layers = {{"no selection", -1}};
  for (int k = 0; k < m; ++k)
    layers.emplace_back((k < root_candidates ? "(Root) " : "") + candidates[static_cast<std::size_t>(k)]->name,
                        candidates[static_cast<std::size_t>(k)]->id);
  // A source naming no candidate shows "no selection"; the page leaves the
  // source as it is (the composer draws candidate layers only).
  const auto select_layer = [](oglui::combo& c, int layer_id) {
    if (!c.set_selected_by_id(layer_id)) c.set_selected_by_id(-1);
  };
  // Any difference that would add or drop a control, or change the number of candidates, forces a
  // rebuild. With 3 sources the page must hold 3 + 8 = 11 items. Renamed or swapped candidates
  // alone do not count; the combos take those over below.
  const bool same = page_built && page_source_count == n && page_candidate_count == m &&
                    page_use_source_alpha == use_source_alpha && page.get_item_count() == n + composer_fixed_items;
  if (same) {
    page.set_toggle_value_by_id(id_base + composer_source_alpha_item, use_source_alpha, false);
    page.set_toggle_value_by_id(id_base + composer_custom_item, use_custom_resolution, false);
    page.set_slider_value(id_base + composer_width_item, width, false);
    page.set_slider_value(id_base + composer_height_item, height, false);
    for (int k = 0; k < n; ++k) {
      const layer_parameters& s = source_ids[static_cast<std::size_t>(k)];
      if (auto* c = oglui::find_typed_item<oglui::combo>(&page, id_base + composer_layer_item + k, oglui::type_combo)) {
        // The number of candidates is unchanged here but their names or ids may differ, so the
        // list is compared again before the selection is set.
        compo_fill_combo(*c, layers);
        select_layer(*c, s.id);
      }
      // With "Use Source Alpha" on, the rows have no blend or alpha control; the lookups then find
      // nothing and are passed over.
      if (auto* c = oglui::find_typed_item<oglui::combo>(&page, id_base + composer_blend_item + k, oglui::type_combo))
        c->set_selected_by_id(s.blend_mode);
      if (auto* a = oglui::find_typed_item<oglui::slider>(&page, id_base + composer_alpha_item + k, oglui::type_slider))
        a->set_value(s.alpha, true);
    }
    // Returning here comes before the updates are suspended, so each suspend has its resume at the
    // end.
    return;
  }
  // Built anew: the fixed items, then one row per source.
  page.suspend_updates();
  while (page.get_item_count() > 0) page.remove_item_at(page.get_item_count() - 1, true);
  // From here to the last line item there are eight additions, the number in composer_fixed_items.
  // If the two differ, the page never counts as the same and is rebuilt at every update.
  page.add_item(new oglui::button("Add Source", id_base + composer_add_source_item));
  page.add_item(new oglui::line("", compo_anonymous));
  page.add_item(new oglui::toggle("Use Source Alpha", id_base + composer_source_alpha_item, use_source_alpha));
  page.add_item(new oglui::line("", compo_anonymous));
  page.add_item(new oglui::toggle("Use Custom Resolution", id_base + composer_custom_item, use_custom_resolution));
  page.add_item(new oglui::slider("width", id_base + composer_width_item, width, 64, 8096));
  page.add_item(new oglui::slider("height", id_base + composer_height_item, height, 64, 8096));
  page.add_item(new oglui::line("", compo_anonymous));
  const std::vector<std::string>& blend_names = get_blend_function_names();
  for (int k = 0; k < n; ++k) {
    const layer_parameters& s = source_ids[static_cast<std::size_t>(k)];
    // Row and controls take the source's index k in their ids, which is how apply_event gets from
    // an id back to the source: the delete button of source 2 is 50643601 + 2.
    auto* r = new oglui::widget("", id_base + composer_row_item + k, true, false, true);
    r->set_layout_mode(1);
    r->set_margin(0);
    auto* remove = new oglui::button("", id_base + composer_delete_item + k);
    remove->set_style(22);
    // Asks before the event that erases the source.
    remove->set_action_confirmation(true);
    remove->set_confirmation_message("Are you sure you want to delete the current layer source from the composition?");
    r->add_item(remove);
    auto* source = new oglui::combo("source", id_base + composer_layer_item + k);
    source->set_dropdown_max_height(300);
    for (const auto& [text, id] : layers) source->add_item(oglui::combo_item(text, id));
    select_layer(*source, s.id);
    r->add_item(source);
    // These two controls exist only while source alpha is off, which is why a change of that flag
    // must rebuild the rows.
    if (!use_source_alpha) {
      auto* blend = new oglui::combo("Blend Func", id_base + composer_blend_item + k);
      blend->set_size(50, 16);
      // Entry ids are one above the index, so the first name is blend mode 1, the mode a new
      // source starts with.
      for (std::size_t b = 0; b < blend_names.size(); ++b)
        blend->add_item(oglui::combo_item(blend_names[b], static_cast<int>(b) + 1));
      blend->set_selected_by_id(s.blend_mode);
      r->add_item(blend);
      auto* alpha = new oglui::slider("alpha", id_base + composer_alpha_item + k, s.alpha, 0, 1);
      alpha->set_size(90, alpha->get_height());
      alpha->set_value(s.alpha, true);
      r->add_item(alpha);
    }
    page.add_item(r);
  }
  // These four fields record the layout just built; the next call compares against them to choose
  // between refreshing and rebuilding.
  page_built = true;
  page_source_count = n;
  page_candidate_count = m;
  page_use_source_alpha = use_source_alpha;
  // Comes last, once all the rows are in place, so the page takes updates again only when it is
  // complete.
  page.resume_updates(true);
}

}  // namespace oxel::show
