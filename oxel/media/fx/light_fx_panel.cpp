/*
 * Builds an effect's parameter panel and keeps widgets and parameters in step. Building creates
 * widgets whose ids are the effect's id base plus the parameter id; refreshing pushes parameter
 * values into them, and events carry values back or ask for them. All three paths depend on that
 * one id formula, so it has to change in all of them together. After a handled event the effect
 * applies its parameters.
 */
#include <memory>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

namespace {

// The panel's event asking a widget for the value its parameter holds.
constexpr int copy_value_event = 31;
// Ids of the two column widgets, after the effect's widget id base.
constexpr int left_column_offset = 90;
// With an id base of 1000 the columns get 1090 and 1091, so parameter ids 90 and 91 would clash
// with them.
constexpr int right_column_offset = 91;
// Row-wise placement of the toolkit's containers.
constexpr int row_layout = 1;
// Each column stacks its parameters one below the other.
constexpr int column_layout = 0;
// The style of an editable text field.
constexpr int text_field_style = 15;

// The widget of one parameter, or null for a kind without a widget.
std::unique_ptr<oglui::item> make_widget(const fx_parameter& p, int id) {
  std::unique_ptr<oglui::item> widget;
  switch (p.type) {
    case fx_parameter_type::toggle: {
      auto box = std::make_unique<oglui::toggle>(p.name, id, p.value > 0.5);
      box->set_size(oglui::default_item_width, box->get_size().y());
      widget = std::move(box);
      break;
    }
    case fx_parameter_type::combo: {
      auto list = std::make_unique<oglui::combo>(p.name, id);
      for (const combo_item& entry : p.combo_items) list->add_item(oglui::combo_item(entry.name, entry.id));
      // The value holds the id of an entry, not its position, and the entries are added first so
      // that there is something to select.
      list->set_selected_by_id(static_cast<int>(p.value));
      widget = std::move(list);
      break;
    }
    case fx_parameter_type::slider: {
      auto bar = std::make_unique<oglui::slider>(p.name, id, p.value, p.min_value, p.max_value);
      bar->set_default_value(p.default_value);
      widget = std::move(bar);
      break;
    }
    case fx_parameter_type::text: {
      // Text and label parameters keep their content in s_value; the numeric value plays no part
      // for them.
      auto field = std::make_unique<oglui::label>(p.s_value, id);
      field->set_editable(true);
      field->set_style(text_field_style);
      field->set_size(oglui::default_item_width, oglui::default_item_height);
      widget = std::move(field);
      break;
    }
    case fx_parameter_type::label: {
      auto caption = std::make_unique<oglui::label>(p.s_value, id);
      caption->set_alignment(1, 0);
      caption->set_size(oglui::default_item_width, oglui::default_item_height);
      widget = std::move(caption);
      break;
    }
    case fx_parameter_type::button:
      widget = std::make_unique<oglui::button>(p.name, id);
      break;
    default:
      return nullptr;
  }
  widget->set_tooltip(p.tooltip);
  return widget;
}

// The combo shows the parameter's entries and selects its value.
void refresh_combo(oglui::combo& list, const fx_parameter& p) {
  // Comparing the counts first keeps the index into combo_items in range during the loop, which
  // stops at the first entry whose name or id differs. Only a difference leads to clearing and
  // refilling the list.
  bool same = list.get_item_count() == static_cast<int>(p.combo_items.size());
  for (int i = 0; same && i < list.get_item_count(); ++i) {
    const oglui::combo_item* entry = list.get_item(i);
    const combo_item& wanted = p.combo_items[static_cast<std::size_t>(i)];
    same = entry->name == wanted.name && entry->id == wanted.id;
  }
  if (!same) {
    list.clear();
    for (const combo_item& entry : p.combo_items) list.add_item(oglui::combo_item(entry.name, entry.id));
  }
  // Done even when the entries are unchanged, since the value may have moved on its own.
  list.set_selected_by_id(static_cast<int>(p.value));
}

}  // namespace

void light_fx::build_panel(oglui::container& panel, bool single_column) {
  panel.delete_all_items(false);
  panel.set_layout_mode(row_layout);
  auto left = std::make_unique<oglui::widget>("", ui_id_base_ + left_column_offset, true, false, true);
  auto right = std::make_unique<oglui::widget>("", ui_id_base_ + right_column_offset, true, false, true);
  left->set_layout_mode(column_layout);
  right->set_layout_mode(column_layout);
  // With 5 parameters half is 2, so indexes 0 to 2 go left and 3 and 4 go right. The index also
  // counts parameters that get no widget.
  const std::size_t half = parameters_.size() / 2;
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    std::unique_ptr<oglui::item> widget = make_widget(parameters_[i], ui_id_base_ + parameters_[i].id);
    if (!widget) continue;
    oglui::widget& column = single_column || i <= half ? *left : *right;
    // From here the column is responsible for the widget, as release gives up the pointer.
    column.add_item(widget.release());
  }
  panel.add_item(left.release());
  // In single-column mode the right column stays with its unique_ptr and is destroyed on return.
  if (!single_column) panel.add_item(right.release());
}

void light_fx::refresh_panel(oglui::container& panel) {
  // Runs before the loop so that combos are compared with the entries it leaves in the parameters.
  refresh_parameter_choices();
  for (const fx_parameter& p : parameters_) {
    const int id = ui_id_base_ + p.id;
    switch (p.type) {
      case fx_parameter_type::slider:
        panel.set_slider_value(id, p.value, false);
        break;
      case fx_parameter_type::toggle:
        panel.set_toggle_value_by_id(id, p.value > 0.5, false);
        break;
      case fx_parameter_type::text:
      case fx_parameter_type::label:
        panel.set_item_label(id, p.s_value, false);
        break;
      case fx_parameter_type::combo:
        // A missing item or one of another type gives null and is skipped.
        if (auto* list = dynamic_cast<oglui::combo*>(panel.find_item(id, oglui::type_combo))) refresh_combo(*list, p);
        break;
      default:
        break;
    }
  }
}

// Works in two directions: a copy-value event is filled from the parameter, and other events write
// their value into it. Which field of the event is used depends on the parameter's kind, for
// example i_value for a combo.
bool light_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool to_event = e.event_type == copy_value_event;
  for (fx_parameter& p : parameters_) {
    // With a base of 1000, event id 1007 belongs to parameter 7; an id matching none ends in
    // false.
    if (p.id != e.id - ui_id_base_) continue;
    switch (p.type) {
      case fx_parameter_type::slider:
        if (to_event) e.d_value = p.value;
        else p.value = e.d_value;
        break;
      case fx_parameter_type::combo:
        if (to_event) e.i_value = static_cast<int>(p.value);
        else p.value = e.i_value;
        break;
      case fx_parameter_type::toggle:
        if (to_event) e.b_value = p.value > 0.0;
        else p.value = e.b_value ? 1.0 : 0.0;
        break;
      case fx_parameter_type::text:
      case fx_parameter_type::label:
        if (to_event) e.s_value = p.s_value;
        else p.s_value = e.s_value;
        break;
      case fx_parameter_type::button:
        if (to_event) e.d_value = 0.0;
        else on_button(p.id);
        break;
      default:
        // Continues the loop over parameters, not the switch, so a kind without a widget does not
        // count as handled.
        continue;
    }
    // The pointer refers into the parameter vector, so it holds only until that vector is cleared
    // or reallocated.
    changed.push_back(&p);
    apply_parameters();
    return true;
  }
  return false;
}

}  // namespace oxel::media::fx
