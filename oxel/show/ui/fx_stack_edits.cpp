// The FX Stack page's edits: effects join and leave a clip's stack (their
// keyframes and I/O mappings with them), are selected, reordered and
// switched, the stack's sources change, and a stacked effect's parameter
// widgets write the effect and the clip's default keyframes. Each edit is
// recorded for undo before it changes the clip; network replays record
// nothing.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Widget ids are ui_id_base plus one of these offsets. The page code in fx_stack_page.cpp holds
// the same numbers in its own enum (fx_list_item, snap_to_source_item, fx_ui_base), so a change on
// one side needs the same change on the other, or the lookups here find no widget.
constexpr int fx_list_offset = 25000;
constexpr int snap_to_source_offset = 139;
constexpr int fx_ui_base_offset = 531000;

// The cast gives null both when the clip holds no effect and when its effect is not a stack, so
// each handler tests the result before it touches the entries.
media::fx::stack_fx* edited_stack(layer_container& clip) {
  return dynamic_cast<media::fx::stack_fx*>(clip.state.fxs.get());
}

// The tail of the selection item of a stacked effect's parameter items,
// which every I/O mapping made on one of them holds.
std::string mapping_text(const layer_container& clip, int fx_base_id) {
  // The order and spelling of the tags must match what encode_selection_item writes for the
  // parameter widgets, because the mappings are found by this text. The text ends with the entry's
  // base id, for example "</paramid> 4000" for an entry with id 4000.
  return "</cid> " + std::to_string(clip.id) + " </modid> " + std::to_string(clip.state.mm) + " </paramid> " +
         std::to_string(fx_base_id);
}

// The entry's clip parameters (fx base id + parameter id) lose their
// keyframes and state, and its I/O mappings are dropped.
void forget_entry(layer_container& clip, const media::fx::stack_fx::entry& entry) {
  // Mappings go first and need only the entry's id, so they are dropped even for an entry that has
  // no effect object. The text of the removed mappings is collected in a local string and thrown
  // away.
  if (singleton<mapping::mapping_manager>::exists()) {
    std::string removed;
    singleton<mapping::mapping_manager>::get_instance()->write_object_mappings(removed, mapping_text(clip, entry.id), -1);
  }
  // Without an effect there is no parameter list to walk, so the keyframe part is skipped.
  if (!entry.fx) return;
  for (const media::fx::fx_parameter& p : *entry.fx->get_parameters()) {
    // Widened before the addition so that the sum is made in 64 bits. An entry with id 4000 and a
    // parameter with id 3 share the clip parameter 4003; the toggle, parameter and page code build
    // the id in the same way.
    const std::int64_t id = static_cast<std::int64_t>(entry.id) + p.id;
    // Both steps are needed: the first empties the parameter's keyframes, the second takes its
    // record out of the clip's table, so an effect that later gets the same id finds nothing left
    // over.
    clip.clear_parameter_keyframes(id);
    clip.keyframe_lists.erase(id);
  }
}

// Splits at '|' and skips empty pieces: "Blur||Glow|" gives "Blur" and "Glow", and an empty text
// gives no names.
std::vector<std::string> split_names(const std::string& text) {
  std::vector<std::string> names;
  std::size_t from = 0;
  // The bound includes text.size() because a trailing bar puts from exactly there. That last pass
  // finds no further bar, adds nothing and leaves the loop.
  while (from <= text.size()) {
    const std::size_t bar = text.find('|', from);
    const std::size_t to = bar == std::string::npos ? text.size() : bar;
    if (to > from) names.push_back(text.substr(from, to - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return names;
}

// Sliders (plain, time-code and two-dimensional) record their drag once, on
// the event that carries the start flag.
bool is_drag_step(const oglui::event& e) {
  // True for a slider event without the start flag, for which on_fx_parameter_event makes no undo
  // step. A drag of one start event and twenty moves therefore gives one step. Widgets of other
  // types are never drag steps, so each of their events is recorded.
  const bool slider = e.type == oglui::type_slider || e.type == oglui::type_slider_ltc || e.type == oglui::type_slider_2d;
  return slider && !e.b_value;
}

// The clip the event's selection item names; null when the sequence or the clip is missing.
struct fx_target {
  // The clip pointer below is taken out of this item's container list, so the two are kept and
  // passed together.
  layer_interface::selection_item item;
  layer_container* clip = nullptr;
};

// A clip is set only after the sequence was found, so callers need to test just target.clip before
// they use target.item.seq. When the selection item names several containers, the first one is the
// clip that gets edited.
fx_target find_fx_target(const layer_interface& editor, const oglui::event& e) {
  fx_target target;
  target.item = editor.decode_selection_item(e.string_id);
  if (target.item.seq == nullptr || target.item.containers.empty()) return target;
  target.clip = target.item.containers.front().get();
  return target;
}

// One undo step of the clip before a stack edit; with the mappings when asked.
void record_stack_edit(layer_interface& editor, const fx_target& target, const oglui::event& e,
                       bool with_mappings) {
  // The call must come before the clip changes, since the action is made from the clip as it
  // stands now. target.clip must not be null here. A network replay leaves without a step, and
  // when no action is made nothing is pushed.
  if (e.network_event) return;
  if (auto action = editor.push_modify_containers_action(target.item.seq->id, editor.multiple_selection_item_id,
                                                          {target.clip->id}, e.event_name, with_mappings))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

// A page's "Snap To Source" toggle: enabled while the clip has a source,
// otherwise disabled and unchecked (the clip's parameter stays).
void enable_snap_to_source(oglui::container* page, int toggle_id, bool has_source) {
  // The static cast relies on find_item having been asked for type_toggle. A null page, as passed
  // when there is no window, ends in the same early return as a toggle that is not found.
  auto* snap = page != nullptr ? static_cast<oglui::toggle*>(page->find_item(toggle_id, oglui::type_toggle)) : nullptr;
  if (snap == nullptr) return;
  snap->set_enabled(has_source);
  // Clears only the widget. Since the clip keeps its own value, update_fx_properties_w can show it
  // again once the toggle is enabled; that update leaves a disabled toggle alone.
  if (!has_source) snap->set_value(false);
}

}  // namespace

// Rebuilds the list from the factory's names on each change of the search text. The match ignores
// case and may lie anywhere in the name: "lur" keeps "Blur". An empty text brings back the whole
// list, without the stack effect itself.
void layer_interface::on_fx_list_filter_event(const oglui::event& e) {
  oglui::list* effects = fx_stack_list(fx_list_offset);
  if (effects == nullptr) return;
  const std::string text = string_utils::to_lower(e.s_value);
  std::vector<std::string> names = singleton<media::fx::light_fx_factory>::get_instance()->get_names();
  effects->clear();
  for (const std::string& name : names) {
    if (name == media::fx::stack_fx::get_display_name()) continue;
    if (!text.empty() && string_utils::to_lower(name).find(text) == std::string::npos) continue;
    // Rows carry no id of their own (-1). The page update finds stacked effects by comparing row
    // labels, so it works on a filtered list as well.
    effects->add_item(new oglui::list_item(name, -1));
  }
}

// Each name in the event flips its effect: one already in the stack is taken out, any other is
// added. Names are handled in turn, and each is looked up in the stack as the previous ones left
// it.
void layer_interface::on_fx_list_toggle_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, false);
  media::fx::stack_fx* stack = edited_stack(*target.clip);
  if (stack == nullptr) return;
  for (const std::string& name : split_names(e.s_value)) {
    // Matches by name and stops at the first hit, so if two entries had the same effect, one event
    // would take out the earlier one. Entries without an effect object are passed over.
    const auto found = std::find_if(stack->entries.begin(), stack->entries.end(),
                                    [&](const media::fx::stack_fx::entry& s) { return s.fx && s.fx->get_name() == name; });
    if (found != stack->entries.end()) {
      // Must run before remove_fx, because it reads the entry's id and parameter list, which are
      // gone from the stack afterwards.
      forget_entry(*target.clip, *found);
      stack->remove_fx(static_cast<int>(found - stack->entries.begin()));
      continue;
    }
    const media::fx::stack_fx::entry* added = stack->add_fx(name);
    if (added == nullptr) continue;
    // A new effect's parameters become clip parameters with the effect's own values as defaults.
    // The page update expects to find a state for each of them and asserts when one is missing.
    for (const media::fx::fx_parameter& p : *added->fx->get_parameters()) {
      const std::int64_t id = static_cast<std::int64_t>(added->id) + p.id;
      // A default keyframe that already exists keeps its value; only one created here is given the
      // effect's value.
      if (target.clip->has_default_keyframe(id) || target.clip->add_default_keyframe(id) == nullptr) continue;
      target.clip->set_default_value(id, p.value);
    }
  }
  call_update_callback(type::show_update_event::clips_changed);
}

// Removes the entry at row, or the selected entry when row is -1. The undo step is asked to
// include the mappings, since forget_entry drops them.
void layer_interface::on_stacked_fx_remove_event(const oglui::event& e, int row) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, true);
  media::fx::stack_fx* stack = edited_stack(*target.clip);
  if (stack == nullptr) return;
  const int index = row == -1 ? stack->selected_index : row;
  // Covers a given row and a stored selection alike: selected_index may be -1 or lie past the end
  // of a stack that has become shorter.
  if (index < 0 || index >= static_cast<int>(stack->entries.size())) return;
  forget_entry(*target.clip, stack->entries[static_cast<std::size_t>(index)]);
  stack->remove_fx(index);
  call_update_callback(type::show_update_event::clips_changed);
}

void layer_interface::on_stacked_fx_select_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  // The row is stored as it comes, without a range check, so code that indexes the entries with
  // selected_index tests it first. Selecting makes no undo step and sends no update callback.
  if (media::fx::stack_fx* stack = edited_stack(*target.clip)) stack->selected_index = e.i_value;
}

// Moves one entry by swapping it with its neighbours step by step, which keeps the order of all
// the others. The entries change place as a whole, so their ids, and with them the keyframes and
// mappings, stay valid.
void layer_interface::on_stacked_fx_move_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, false);
  media::fx::stack_fx* stack = edited_stack(*target.clip);
  if (stack == nullptr) return;
  const int count = static_cast<int>(stack->entries.size());
  const int from = e.i_value;
  // a_data is cut to an integer before c_data is added, and the sum is cut again: 2 and 1.6 give
  // 3.
  const int to = static_cast<int>(static_cast<double>(static_cast<int>(e.a_data)) + e.c_data);
  if (from < 0 || from > count || to < 0 || to > count) return;
  // Swaps with the end position (row count) do nothing.
  if (to < from) {
    // Upwards the entry ends at to itself. With A B C D, from 3 and to 1 swap (2,3) and then
    // (1,2), giving A D B C.
    for (int at = from; at > to; --at) stack->swap_entries(at - 1, at);
  } else {
    // Downwards, to counts the moved row as still in its old place, so the entry ends at to - 1.
    // With A B C D, from 1 and to 4 swap (1,2) and (2,3), giving A C D B. When to equals from or
    // from + 1 the loop does not run and the order stays.
    for (int at = from; at < to - 1; ++at) stack->swap_entries(at, at + 1);
  }
  call_update_callback(type::show_update_event::clips_changed);
}

void layer_interface::on_stacked_fx_active_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, false);
  media::fx::stack_fx* stack = edited_stack(*target.clip);
  if (stack == nullptr || e.i_value < 0 || e.i_value >= static_cast<int>(stack->entries.size())) return;
  media::fx::stack_fx::entry& entry = stack->entries[static_cast<std::size_t>(e.i_value)];
  // The event says which row was hit, not which state is wanted, so a second identical event
  // restores the first state.
  entry.active = !entry.active;
  call_update_callback(type::show_update_event::clips_changed);
}

void layer_interface::on_fx_stack_source_2_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, false);
  // The value is the layer id held by the chosen combo entry, or -1 for the "No source" entry.
  target.clip->state.fs2 = e.i_value;
  call_update_callback(type::show_update_event::clips_changed);
}

// Works like the handler of the second source, but also refreshes the snap toggle at once, because
// on this page the toggle depends on the first source alone.
void layer_interface::on_source_layer_event(const oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  record_stack_edit(*this, target, e, false);
  target.clip->state.fs1 = e.i_value;
  update_snap_to_source_toggle(e.i_value);
  call_update_callback(type::show_update_event::clips_changed);
}

// Lets the effect interpret its own widget's event and then copies the parameters it reports as
// changed into the clip's default keyframes. The event is not const and is handed on to the
// effect, which is how a value request can be answered.
void layer_interface::on_fx_parameter_event(oglui::event& e) {
  fx_target target = find_fx_target(*this, e);
  if (target.clip == nullptr) return;
  // The widgets' selection item carries the entry's id in its parameter field, put there by
  // update_fx_properties_w. It names the effect even after the stack was reordered.
  const int fx_base_id = target.item.parameter_id;
  const bool query = e.event_type == oglui::event_type::value_request;
  // A query only reads, so it leaves no undo step behind.
  if (!query && !e.network_event && !is_drag_step(e))
    if (auto action = push_modify_fx_action(target.item.seq->id, target.clip->id, fx_base_id))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  media::fx::stack_fx* stack = edited_stack(*target.clip);
  if (stack == nullptr) return;
  media::fx::stack_fx::entry* entry = stack->find_entry_by_id(fx_base_id);
  // If no entry has that id, the selected entry takes the event, provided that selected_index is
  // in range.
  if (entry == nullptr && stack->selected_index >= 0 && stack->selected_index < static_cast<int>(stack->entries.size()))
    entry = &stack->entries[static_cast<std::size_t>(stack->selected_index)];
  if (entry == nullptr || !entry->fx) return;
  // The effect's widgets have ids of the form base + parameter id, so the effect needs the same
  // base here as when its panel was built.
  entry->fx->set_ui_id_base(ui_id_base + fx_ui_base_offset);
  std::vector<media::fx::fx_parameter*> changed;
  entry->fx->on_panel_event(e, changed);
  // A query ends before the clip is written and before listeners are told of a change.
  if (query) return;
  for (const media::fx::fx_parameter* p : changed) {
    const std::int64_t id = static_cast<std::int64_t>(entry->id) + p->id;
    // Parameters without a default keyframe are left alone: no keyframe is created here, unlike
    // when the effect is added.
    if (target.clip->has_default_keyframe(id)) target.clip->set_default_value(id, p->value);
  }
  call_update_callback(type::show_update_event::clips_changed);
}

void layer_interface::update_snap_to_source_toggle(int first_source) {
  // The source id -1 stands for "No source": 12 enables the toggle, -1 disables it. Without a
  // window a null page is passed on, which makes the call do nothing.
  enable_snap_to_source(has_window() ? get_kind_page(clip_kind_fx_stack) : nullptr, ui_id_base + snap_to_source_offset,
                        first_source != -1);
}

void layer_interface::update_snap_to_source_item(const graph_link& link) {
  // On the graph page one connected source is enough to enable the toggle. A link without sources
  // gives false and so disables it.
  const bool any = std::any_of(link.fxtsrcs.begin(), link.fxtsrcs.end(), [](const auto& s) { return s.second != -1; });
  // The same offset serves both pages. The search runs inside the given page, so the stack page's
  // toggle is not touched.
  enable_snap_to_source(has_window() ? get_kind_page(clip_kind_fx_graph) : nullptr, ui_id_base + snap_to_source_offset,
                        any);
}

}  // namespace oxel::show
