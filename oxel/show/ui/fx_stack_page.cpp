// The Clip Editor's page of FX Stack and Volumetric FX clips: every effect
// the factory makes, the clip's stacked effects, the layers feeding the
// stack's two inputs, scaling, snap and free run, and the selected effect's
// parameters as the widgets the effect builds itself.
#include <algorithm>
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
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Offsets from ui_id_base. The enum is unscoped so that its values add directly to an int. The
// list, snap and effect base values are repeated as constants in fx_stack_edits.cpp and must stay
// equal to them.
enum fx_stack_page_offset : int {
  first_source_item = 137,
  second_source_item = 138,
  snap_to_source_item = 139,
  free_run_item = 179,
  scaling_quality_item = 202,
  search_item = 3030,
  fx_list_item = 25000,
  stacked_list_item = 25001,
  active_list_item = 25002,
  delete_item = 25003,
  parameters_item = 25004,
  build_graph_item = 25006,
  fx_ui_base = 531000,
};

constexpr int delete_icon_style = 23;
constexpr int eye_style = 40;
constexpr int magnifier_style = 68;
constexpr int search_style = 15;

// Makes a box used for layout alone, with no id to find it by. On this page mode 0 places the
// children one above the other and mode 1 side by side.
oglui::widget* box(const std::string& title, bool bar, int layout_mode) {
  auto* w = new oglui::widget(title, oglui::invalid_id, true, bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

// Null when the clip holds no effect or one that is not a stack; the update then leaves the page
// as it is.
media::fx::stack_fx* shown_stack(layer_container& clip) {
  return dynamic_cast<media::fx::stack_fx*>(clip.state.fxs.get());
}

// The effect names the FX List offers: the factory's, without the stack itself.
std::vector<std::string> stackable_names() {
  std::vector<std::string> names = singleton<media::fx::light_fx_factory>::get_instance()->get_names();
  // std::remove only shifts the kept names to the front, so the erase is needed to cut off the
  // tail. The stack is left out so that it cannot be offered as an effect inside itself.
  names.erase(std::remove(names.begin(), names.end(), media::fx::stack_fx::get_display_name()), names.end());
  return names;
}

// One entry of a source combo: layer_id becomes the item's id and is what the clip stores when it
// is chosen, while text is only shown.
struct source_candidate {
  int layer_id;
  std::string text;
};

// The layers a clip's stack may take its inputs from: those below the clip
// in its own sub-sequence, after the root's layers (named with the root's
// name) when the clip lies in a screen's sub-sequence.
std::vector<source_candidate> source_candidates(const show_data& data, const sub_sequence& root,
                                                const sub_sequence& part, int clip_index) {
  std::vector<source_candidate> out;
  // Takes the layers from index from up to, but not including, the clip's own layer. With from 1
  // and the clip on layer 3, layers 1 and 2 are offered. A clip_index of -1 gives none, since no
  // index is below it.
  const auto own_layers = [&](std::size_t from) {
    for (std::size_t k = from; static_cast<int>(k) < clip_index && k < part.layers.size(); ++k)
      out.push_back({part.layers[k]->id, part.layers[k]->name});
  };
  // A clip in the root, or any clip while follow_composition is set, sees just its own
  // sub-sequence. The names then need no prefix.
  if (&part == &root || data.sequence_iface.follow_composition) {
    own_layers(1);
    return out;
  }
  // The root is another sub-sequence here, so clip_index says nothing about its layers and all of
  // them after the first are offered. The prefix, as in "(Main) Layer 2", tells them from the
  // part's own layers.
  for (std::size_t k = 1; k < root.layers.size(); ++k)
    out.push_back({root.layers[k]->id, "(" + root.name + ") " + root.layers[k]->name});
  // The part's first layer, otherwise left out, is offered only when the part is linked to a
  // sub-sequence that exists and the clip lies above that layer. It is added before own_layers(1),
  // which keeps the layers in order.
  if (part.linked_id != -1 && data.sequence_iface.find_sub_sequence(part.linked_id) != nullptr && clip_index > 0 &&
      !part.layers.empty())
    out.push_back({part.layers[0]->id, part.layers[0]->name});
  own_layers(1);
  return out;
}

}  // namespace

// Finds a list of this page by its offset, for the event handlers. Without a window the result is
// null, so callers must test it.
oglui::list* layer_interface::fx_stack_list(int offset) const {
  oglui::container* page = get_kind_page(clip_kind_fx_stack);
  return has_window() ? oglui::find_typed_item<oglui::list>(page, ui_id_base + offset, oglui::type_list) : nullptr;
}

void layer_interface::build_fx_properties_w() {
  // Makes the page once: a second call finds it in kind_pages_ and returns. Only the widgets are
  // made here; the clip's values come from update_fx_properties_w.
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_fx_stack) != nullptr) return;
  const int base = ui_id_base;
  // The menu is kept in a member, apart from the page, so a menu that exists already is used
  // again.
  if (!stacked_fx_menu_) {
    stacked_fx_menu_ = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    stacked_fx_menu_->add_button(oglui::menu_button("Delete", base + delete_item));
  }
  auto* page = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  page->set_layout_mode(1);

  // Left: the search field above the effect list.
  oglui::widget* left = box("", false, 0);
  oglui::widget* search_row = box("", false, 1);
  auto* magnifier = new oglui::label("", oglui::invalid_id);
  magnifier->set_style(magnifier_style);
  auto* search = new oglui::label("", base + search_item);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(search_style);
  search->set_text_colors({0.0, 0.0, 0.0, 1.0});
  // The field and the icon share 170 units, which is why the icon is created first although it is
  // added second. An icon 20 wide leaves 150 for the field, and the field never gets narrower than
  // 16.
  search->set_size(std::max(16, 170 - magnifier->get_width()), search->get_height());
  search_row->add_item(search);
  search_row->add_item(magnifier);
  left->add_item(search_row);
  auto* effects = new oglui::list("FX List", base + fx_list_item, true, true, true);
  effects->set_items_size(140, 16);
  effects->set_max_size(205, 326);
  effects->set_selection_mode(2);
  for (const std::string& name : stackable_names()) effects->add_item(new oglui::list_item(name, -1));
  left->add_item(effects);
  page->add_item(left);

  // Right: the conversion button, the sources, the stacked effects and the
  // selected effect's parameters.
  oglui::widget* right = box("", false, 0);
  oglui::widget* buttons = box("", false, 0);
  buttons->add_item(new oglui::button(" Build Fx Graph ", base + build_graph_item));
  buttons->add_item(new oglui::line(185, 8, 1.0f, false, oglui::invalid_id));
  right->add_item(buttons);
  oglui::widget* sources = box("FX Stack sources properties", true, 1);
  oglui::widget* settings = box("", false, 0);
  auto* scaling = new oglui::combo("Scaling Quality", base + scaling_quality_item);
  scaling->add_item(oglui::combo_item("Scaling Low", 0));
  scaling->add_item(oglui::combo_item("Scaling Normal", 1));
  scaling->add_item(oglui::combo_item("Scaling High", 2));
  settings->add_item(scaling);
  settings->add_item(new oglui::toggle("Snap To Source", base + snap_to_source_item, false));
  settings->add_item(new oglui::toggle("Free Run", base + free_run_item, false));
  sources->add_item(settings);
  oglui::widget* combos = box("", false, 0);
  // The source combos start without entries. The first update sees that their count does not fit
  // the candidates and fills them.
  for (const int source : {first_source_item, second_source_item}) {
    auto* choice = new oglui::combo(" ", base + source);
    choice->set_dropdown_max_height(300);
    combos->add_item(choice);
  }
  sources->add_item(combos);
  right->add_item(sources);
  // Read only now that the sources box has its content; the two boxes below take this width so
  // that the column lines up.
  const int column_width = sources->get_width();
  auto* stacked_box = new oglui::widget("Stacked FX List", oglui::invalid_id, true, true, true);
  stacked_box->set_layout_mode(1);
  stacked_box->set_min_size(column_width, stacked_box->get_min_size().y());
  stacked_box->set_max_size(column_width, 100);
  // This list and the narrow one beside it run in parallel: row i of both stands for entry i of
  // the stack. Both use items 16 high and no margin, which keeps each eye level with its effect.
  auto* stacked = new oglui::list("", base + stacked_list_item, true, false, true);
  stacked->set_margin(0);
  stacked->set_selection_mode(2);
  stacked->set_items_size(165, 16);
  stacked->set_items_draggable(true);
  stacked->set_allow_internal_drops(true);
  stacked->set_item_contextual_menu(stacked_fx_menu_);
  stacked_box->add_item(stacked);
  auto* active = new oglui::list("", base + active_list_item, true, false, true);
  active->set_margin(0);
  active->set_selection_mode(2);
  active->set_items_size(16, 16);
  stacked_box->add_item(active);
  right->add_item(stacked_box);
  auto* parameters = new oglui::widget("FX parameters", base + parameters_item, true, true, true);
  parameters->set_min_size(column_width, parameters->get_min_size().y());
  right->add_item(parameters);
  page->add_item(right);

  page_area_w_->add_item(page);
  // Registers the page so that get_kind_page finds it, which also stops a second build.
  kind_pages_[clip_kind_fx_stack] = page;
  // The new page has an empty parameter box and empty combos. Forgetting the last shown effect and
  // input count makes the next update build them instead of refreshing old content.
  fx_panel_effect_.reset();
  fx_source_input_count_ = 0;
}

// Brings the page in line with the single selected clip. It can be called at any time: widgets are
// remade only when their number or identity no longer fits, and are otherwise changed in place.
void layer_interface::update_fx_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_fx_stack);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  const int base = ui_id_base;
  // 1. The clip and its stack.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  // Screen -1 stands for the root sub-sequence, whose layers may feed clips in the other ones.
  sub_sequence* root = seq != nullptr ? seq->find_sub_sequence_by_screen(-1) : nullptr;
  if (root == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  // May be null; only the source combos need it, and they check it there.
  sub_sequence* part = seq->find_sub_sequence_of_container(clip->id);
  media::fx::stack_fx* stack = shown_stack(*clip);
  if (stack == nullptr) return;

  // 2. The FX List marks the stacked effects.
  if (auto* effects = oglui::find_typed_item<oglui::list>(page, base + fx_list_item, oglui::type_list)) {
    if (preview_container_w_ != nullptr) {
      // Equal minimum and maximum heights pin the list to the preview's height less 60: a preview
      // 400 high gives 340. The result is never below 16.
      const int height = std::max(16, preview_container_w_->get_height() - 60);
      effects->set_min_size(effects->get_width(), height);
      effects->set_max_size(effects->get_width(), height);
    }
    std::vector<int> marked;
    for (int row = 0; row < effects->get_row_count(); ++row) {
      const oglui::list_item* it = effects->get_list_item(row);
      // Rows are compared by label because they carry no id, so the marks stay right while the
      // search field hides some of the effects.
      const bool stacked = it != nullptr && std::any_of(stack->entries.begin(), stack->entries.end(), [&](const auto& e) {
                             return e.fx && e.fx->get_name() == it->get_label();
                           });
      if (stacked) marked.push_back(row);
    }
    // The selection is written only when it differs, which leaves an unchanged list untouched.
    if (effects->get_selection() != marked) effects->set_selected_indices(marked, -1);
  }

  // 3. The stacked effects and their eyes.
  auto* stacked = oglui::find_typed_item<oglui::list>(page, base + stacked_list_item, oglui::type_list);
  auto* active = oglui::find_typed_item<oglui::list>(page, base + active_list_item, oglui::type_list);
  if (stacked != nullptr && active != nullptr) {
    const auto name_of = [](const media::fx::stack_fx::entry& e) { return e.fx ? e.fx->get_name() : std::string(); };
    // Rows are remade only when the number of entries changed. A reorder or a swap of effects
    // keeps the count and is handled by the relabelling below. Both lists are cleared and filled
    // together so that their rows keep matching.
    if (stacked->get_row_count() != static_cast<int>(stack->entries.size())) {
      stacked->clear();
      active->clear();
      for (const auto& e : stack->entries) {
        auto* row = new oglui::list_item(name_of(e), -1);
        row->set_icon(true, delete_icon_style);
        stacked->add_item(row);
        auto* eye = new oglui::list_item(name_of(e), -1);
        eye->set_style(eye_style);
        eye->set_colors({1.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 1.0, 1.0});
        active->add_item(eye);
      }
    } else {
      for (std::size_t i = 0; i < stack->entries.size(); ++i) {
        if (oglui::list_item* row = stacked->get_list_item(static_cast<int>(i))) row->set_label(name_of(stack->entries[i]));
        if (oglui::list_item* eye = active->get_list_item(static_cast<int>(i))) eye->set_label(name_of(stack->entries[i]));
      }
    }
    std::vector<int> selected;
    std::vector<int> on;
    for (std::size_t i = 0; i < stack->entries.size(); ++i) {
      // A selected_index outside the stack matches no row, so the selection simply becomes empty.
      if (static_cast<int>(i) == stack->selected_index) selected.push_back(static_cast<int>(i));
      if (stack->entries[i].active) on.push_back(static_cast<int>(i));
    }
    if (stacked->get_selection() != selected) stacked->set_selected_indices(selected, -1);
    if (active->get_selection() != on) active->set_selected_indices(on, -1);
  }

  // 4. Scaling, snap and free run.
  const auto value = [&](std::int64_t id) { return clip->has_default_keyframe(id) ? clip->get_default_value(id) : 0.0; };
  if (auto* scaling = oglui::find_typed_item<oglui::combo>(page, base + scaling_quality_item, oglui::type_combo))
    scaling->set_selected_by_id(static_cast<int>(value(144)));
  auto* snap = oglui::find_typed_item<oglui::toggle>(page, base + snap_to_source_item, oglui::type_toggle);
  // A disabled toggle was unchecked for lack of a source and must stay so, even if the clip's
  // stored value is 1.
  if (snap != nullptr && snap->is_enabled()) snap->set_value(value(7) > 0.5);
  if (auto* free_run = oglui::find_typed_item<oglui::toggle>(page, base + free_run_item, oglui::type_toggle))
    free_run->set_value(value(9) > 0.5);

  // 5. The source combos.
  auto* first = oglui::find_typed_item<oglui::combo>(page, base + first_source_item, oglui::type_combo);
  auto* second = oglui::find_typed_item<oglui::combo>(page, base + second_source_item, oglui::type_combo);
  const layer* holder = seq->find_layer_of_container(clip);
  if (first != nullptr && second != nullptr && holder != nullptr && part != nullptr) {
    // The position of the clip's layer within its sub-sequence decides which layers count as lying
    // below it. It stays -1 if the layer is not found; this is logged, and the part then adds no
    // layers of its own.
    int index = -1;
    for (std::size_t k = 0; k < part->layers.size(); ++k)
      if (part->layers[k]->id == holder->id) index = static_cast<int>(k);
    if (index < 0)
      singleton<log_manager>::get_instance()->add_message(
          "layer_interface::update_fx_properties_w : invalid layer index", WARNING, "");
    const std::vector<source_candidate> candidates = source_candidates(*data_, *root, *part, index);
    const int inputs = stack->get_input_count();
    // The extra one is the "No source" entry on top: three candidates need four items. A changed
    // input count also forces a rebuild, because it decides between "Unused" and "No source".
    bool rebuild = first->get_item_count() != static_cast<int>(candidates.size()) + 1 || inputs != fx_source_input_count_;
    for (std::size_t k = 0; !rebuild && k < candidates.size(); ++k) {
      const oglui::combo_item* entry = first->get_item(static_cast<int>(k) + 1);
      // Equal counts can still hide other or reordered layers, so the ids are compared one by one.
      // As long as they match, only the names are refreshed, which covers renamed layers.
      if (entry == nullptr || entry->id != candidates[k].layer_id) {
        rebuild = true;
        break;
      }
      first->set_item_name(static_cast<int>(k) + 1, candidates[k].text);
      // With fewer than two inputs the second combo holds just its "Unused" entry and has no names
      // to refresh.
      if (second->get_item_count() == first->get_item_count())
        second->set_item_name(static_cast<int>(k) + 1, candidates[k].text);
    }
    if (rebuild) {
      first->clear();
      second->clear();
      // Both combos always get an entry with id -1, the value that stands for no source. For a
      // stack with one input the first reads "No source" followed by the layers, and the second
      // has only "Unused".
      first->add_item(oglui::combo_item(inputs < 1 ? "Unused" : "No source", -1));
      second->add_item(oglui::combo_item(inputs < 2 ? "Unused" : "No source", -1));
      for (const source_candidate& c : candidates) {
        if (inputs >= 1) first->add_item(oglui::combo_item(c.text, c.layer_id));
        if (inputs >= 2) second->add_item(oglui::combo_item(c.text, c.layer_id));
      }
    }
    fx_source_input_count_ = inputs;
    // The selection is set after any rebuild, since it is looked up by id among the items present.
    first->set_selected_by_id(clip->state.fs1);
    second->set_selected_by_id(clip->state.fs2);
    update_snap_to_source_toggle(clip->state.fs1);
  }

  // 6. The selected effect's parameters.
  auto* parameters = oglui::as_container(page->find_item(base + parameters_item, oglui::type_widget));
  if (parameters == nullptr) return;
  const bool selected = stack->selected_index >= 0 && stack->selected_index < static_cast<int>(stack->entries.size());
  const media::fx::stack_fx::entry* entry = selected ? &stack->entries[static_cast<std::size_t>(stack->selected_index)] : nullptr;
  // With nothing to show the box is emptied and the remembered effect dropped, so that the next
  // selected effect gets its panel built.
  if (entry == nullptr || !entry->fx) {
    parameters->set_label("FX parameters");
    parameters->delete_all_items(true);
    fx_panel_effect_.reset();
    return;
  }
  media::fx::light_fx& fx = *entry->fx;
  const auto clip_parameter = [&](const media::fx::fx_parameter& p) {
    return static_cast<std::int64_t>(entry->id) + p.id;
  };
  // The loop runs over a copy of the parameters, so it stays valid whatever set_parameter_value
  // does to the effect's own list.
  for (const media::fx::fx_parameter& p : std::vector<media::fx::fx_parameter>(*fx.get_parameters())) {
    const std::int64_t id = clip_parameter(p);
    parameter_entry* state = clip->find_parameter_state(id);
    double shown = 0.0;
    // The assert hands back its condition: if the state is missing, the failure is reported and
    // the parameter goes on with 0 instead of a null pointer being read.
    if (OXEL_ASSERT(state != nullptr, "kfi != 0")) {
      if (state->keyframes_enabled) {
        // An animated parameter shows its value at the current time, or 0 when the keyframes give
        // none. Others show their default value.
        if (!clip->get_keyframed_value(current_time, id, shown)) shown = 0.0;
      } else {
        shown = clip->get_default_value(id);
      }
    }
    // The clip's value is copied into the effect before the panel is drawn, because the panel
    // reads the effect and not the clip. Only combos, sliders and toggles are written. Toggles are
    // rounded to on or off at 0.5, so 0.7 becomes 1.
    if (p.type == media::fx::fx_parameter_type::combo || p.type == media::fx::fx_parameter_type::slider)
      fx.set_parameter_value(p.id, shown, false);
    else if (p.type == media::fx::fx_parameter_type::toggle)
      fx.set_parameter_value(p.id, shown > 0.5 ? 1.0 : 0.0, false);
  }
  // Must precede the panel calls and the widget lookup below, both of which rely on ids counted
  // from this base.
  fx.set_ui_id_base(base + fx_ui_base);
  // The last shown effect is held weakly, so the page does not keep a removed effect alive; once
  // it is gone, lock() gives null and cannot equal the current one. The same effect with a filled
  // box is refreshed, which keeps its widgets; anything else is built.
  if (fx_panel_effect_.lock() == entry->fx && !parameters->get_items().empty()) {
    fx.refresh_panel(*parameters);
  } else {
    fx_panel_effect_ = entry->fx;
    parameters->set_label(fx.get_name());
    fx.build_panel(*parameters, false);
  }
  // Marks the panel's widgets with the clip and the entry's id. on_fx_parameter_event decodes this
  // string to find its target, so it is set again on each update, after the widgets exist.
  parameters->set_string_id_recursive(
      encode_selection_item(seq->id, seq->get_current_sub_sequence_id(), clip->id, clip->state.mm, entry->id, -1), true,
      true);
  for (const media::fx::fx_parameter& p : *fx.get_parameters()) {
    parameter_entry* state = clip->find_parameter_state(clip_parameter(p));
    if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) continue;
    if (oglui::item* it = parameters->find_item(fx.get_ui_id_base() + p.id, oglui::type_any)) {
      // While keyframes drive a parameter its widget is locked, because the handler writes only
      // the default value. The menu changes with it, between the one for animated parameters and
      // the one offered for the rest.
      it->set_enabled(!state->keyframes_enabled);
      it->set_contextual_menu(state->keyframes_enabled ? animation_menu : animate_menu);
    }
  }
}

}  // namespace oxel::show
