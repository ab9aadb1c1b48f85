// Value requests: the current value of a widget, from the application's value provider or from the widget.
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {
namespace {

// Passes a request that carries only the id and the string id; true when the provider filled it in.
bool ask(const oglui_interface::value_provider& provider, int item_id, const std::string& string_id,
         event& request) {
  if (!provider) return false;
  request = event();
  request.id = item_id;
  request.string_id = string_id;
  return provider(request);
}

// The first item of the id and type whose string id matches (an empty one matches any).
template <typename T>
T* find_widget(oglui_interface& ui, int item_id, const std::string& string_id, int type) {
  for (item* it : ui.get_items_by_id(item_id, type))
    if (string_id.empty() || it->get_string_id() == string_id) return static_cast<T*>(it);
  return nullptr;
}

}  // namespace

std::pair<bool, bool> oglui_interface::get_toggle_value(int item_id, const std::string& string_id) {
  event request;
  if (ask(value_provider_, item_id, string_id, request)) return {true, request.b_value};
  if (const toggle* found = find_widget<toggle>(*this, item_id, string_id, type_toggle))
    return {true, found->get_value()};
  return {false, false};
}

std::pair<bool, double> oglui_interface::get_slider_value(int item_id, const std::string& string_id) {
  event request;
  if (ask(value_provider_, item_id, string_id, request)) return {true, request.d_value};
  if (const slider* found = find_widget<slider>(*this, item_id, string_id, type_slider))
    return {true, found->get_value()};
  return {false, 0.0};
}

std::pair<bool, double> oglui_interface::get_slider_ltc_value(int item_id, const std::string& string_id) {
  if (const slider_ltc* found = find_widget<slider_ltc>(*this, item_id, string_id, type_slider_ltc))
    return {true, found->get_value()};
  event request;
  if (ask(value_provider_, item_id, string_id, request)) return {true, request.d_value};
  return {false, 0.0};
}

std::pair<bool, vector2d> oglui_interface::get_slider_2d_value(int item_id, const std::string& string_id) {
  if (const slider_2d* found = find_widget<slider_2d>(*this, item_id, string_id, type_slider_2d))
    return {true, found->get_value()};
  event request;
  if (ask(value_provider_, item_id, string_id, request))
    return {true, vector2d(request.a_data, request.b_data)};
  return {false, vector2d(0.0, 0.0)};
}

std::pair<bool, int> oglui_interface::get_combo_selected_index(int item_id, const std::string& string_id) {
  if (const combo* found = find_widget<combo>(*this, item_id, string_id, type_combo))
    return {true, found->get_selected_index()};
  event request;
  if (ask(value_provider_, item_id, string_id, request)) return {true, request.i_value};
  return {false, -1};
}

}  // namespace oxel::oglui
