// The node's page of the I/O Manager: its settings, the network interface
// it is bound to, its activity, the fixture manager's tab and the viewer of
// the values received on one universe.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {

constexpr int row_height = 20;
constexpr int column_width = 160;
constexpr int cell_width = 30;
constexpr int cell_height = 16;
constexpr int cells_per_row = 16;
constexpr int cell_style = 15;
// A send or a receive this recent counts as activity.
constexpr std::int64_t activity_window_ms = 1000;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* box(const std::string& title, int id, bool title_bar, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, title_bar, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::label* text_label(const std::string& text, int id, int width, int height = row_height) {
  auto* l = new oglui::label(text, id);
  l->set_size(width, height);
  return l;
}

oglui::label* field(const std::string& text, int id, int width) {
  oglui::label* f = text_label(text, id, width);
  f->set_style(cell_style);
  f->set_editable(true);
  return f;
}

oglui::widget* row(std::initializer_list<oglui::item*> items) {
  oglui::widget* r = box("", oglui::invalid_id, false, 1);
  for (oglui::item* it : items) r->add_item(it);
  return r;
}

// The leading number of an edited text, 0 when none parses.
template <typename T>
T number_of(const std::string& text) {
  const std::size_t from = std::min(text.find_first_not_of(' '), text.size());
  T value{};
  const auto result = std::from_chars(text.data() + from, text.data() + text.size(), value);
  return result.ec == std::errc() ? value : T{};
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

int artnet::get_panel_base_id() const { return oglui_base_id_; }

void artnet::build_ui(oglui::container* parent) {
  if (parent == nullptr) return;
  const int b = parent->get_id();
  oglui_base_id_ = b;
  viewer_cells_.clear();
  parent->delete_all_items(false);
  parent->set_layout_mode(0);

  auto* settings = box("Settings", oglui::invalid_id, true, 0);
  settings->add_item(new oglui::toggle("Enable Art-Net Server", b + server_toggle, false));
  settings->add_item(new oglui::toggle("Always Receive", b + always_receive_toggle, false));
  settings->add_item(new oglui::line(column_width, 8, 1.0f, false, oglui::invalid_id));
  settings->add_item(row({text_label("freq", oglui::invalid_id, 80), field("", b + frequency_field, 80)}));
  settings->add_item(row({text_label("default val", oglui::invalid_id, 80), field("", b + fill_field, 80)}));
  settings->add_item(text_label("Select network interface :", oglui::invalid_id, column_width));
  auto* interfaces = new oglui::combo("Interfaces", b + interfaces_combo);
  interfaces->set_size(column_width, row_height);
  settings->add_item(interfaces);
  settings->add_item(new oglui::button("Refresh", b + refresh_button));
  settings->add_item(new oglui::line(column_width, 8, 1.0f, false, oglui::invalid_id));
  auto* caption = text_label("Status : ", oglui::invalid_id, 50);
  settings->add_item(row({caption, text_label("No Activity", b + status_label, column_width - 50)}));
  parent->add_item(settings);

  auto* tabs = new oglui::tab_widget("", b + view_tabs, true, false, true);
  auto* fixtures = box("Art-Net Fixtures", b + fixture_items, false, 0);
  tabs->add_tab(fixtures);
  auto* viewer_page = box("Art-Net Viewer", oglui::invalid_id, false, 0);
  viewer_page->add_item(row({new oglui::toggle("Art-Net Viewer", b + viewer_toggle, false),
                             text_label("Filter (ex: 1,3,25-45)", oglui::invalid_id, column_width)}));
  auto* preview = new oglui::slider("Universe Preview", b + preview_slider, get_preview_universe(), 0.0,
                                    universe_count - 1);
  preview->set_precision(0);
  preview->set_size(column_width, row_height);
  viewer_page->add_item(row({preview, field(get_universe_expression(), b + expression_field, column_width)}));
  auto* viewer = box("", b + viewer_box, false, 1);
  viewer->set_visible(false);
  viewer_page->add_item(viewer);
  tabs->add_tab(viewer_page);
  parent->add_item(tabs);
  {
    std::lock_guard lock(fixture_mutex_);
    fixture_manager_.build_oglui(fixtures);
  }
  // The interface combo lists the machine's interfaces from the start, also
  // before the node was first started.
  if (get_adapters().empty()) refresh_adapters();
  update_ui();
}

void artnet::update_ui() {
  const monitoring::profiler_scope section("artnet::update_oglui");
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  auto* page = dynamic_cast<oglui::container*>(ui->get_item(oglui_base_id_, oglui::type_any));
  if (page == nullptr || !page->is_displayed()) return;
  const int b = oglui_base_id_;
  bool usb = false, server = false, receive_always = false;
  {
    std::lock_guard lock(node_mutex_);
    usb = usb_mode_;
    server = server_enabled_;
    receive_always = always_receive_;
  }
  page->set_toggle_value_by_id(b + usb_mode_toggle, usb, false);
  page->set_toggle_value_by_id(b + server_toggle, server, false);
  page->set_toggle_value_by_id(b + always_receive_toggle, receive_always, false);
  refresh_interfaces(*page);

  const std::string expression = get_universe_expression();
  if (expression != refreshed_expression_) {
    show_preview_universe(get_preview_universe());
    refreshed_expression_ = expression;
  }
  // The texts are set only when they differ: the page refreshes every step.
  const auto show_text = [&](int offset, const std::string& text) {
    if (auto* shown = dynamic_cast<oglui::label*>(page->find_item(b + offset, oglui::type_label));
        shown != nullptr && shown->get_label() != text)
      shown->set_label(text);
  };
  show_text(expression_field, expression);
  std::string frequency, fill;
  {
    std::lock_guard lock(node_mutex_);
    frequency = std::to_string(update_frequency_);
    fill = std::to_string(dmx_fill_);
  }
  show_text(frequency_field, frequency);
  show_text(fill_field, fill);
  show_text(status_label, status_text());

  auto* viewer = dynamic_cast<oglui::container*>(page->find_item(b + viewer_box, oglui::type_any));
  if (viewer != nullptr && viewer->is_displayed()) refresh_viewer(*viewer);
}

std::string artnet::status_text() {
  std::lock_guard lock(node_mutex_);
  const std::int64_t now = clock_ms_();
  const bool sending = now - last_send_time_ < activity_window_ms;
  const bool receiving = now - last_receive_time_ < activity_window_ms;
  const std::string send = std::to_string(static_cast<long long>(send_rate_.get_rate()));
  const std::string receive = std::to_string(static_cast<long long>(receive_rate_.get_rate()));
  // Without a socket nothing is sent or received, whatever the send ticks
  // count. A socket whose port another program holds still sends.
  if (!socket_.is_open()) return "Not bound";
  if (sending && receiving) return "S : " + send + "Hz / R : " + receive + "Hz";
  if (receiving) return "Receive : " + receive + "Hz";
  if (sending) return "Send : " + send + "Hz";
  return "No Activity";
}

void artnet::refresh_interfaces(oglui::container& page) {
  auto* interfaces = dynamic_cast<oglui::combo*>(page.find_item(oglui_base_id_ + interfaces_combo, oglui::type_combo));
  if (interfaces == nullptr) return;
  std::vector<std::pair<std::string, int>> entries{{"Art-Net disabled", 0}};
  int chosen = 0;
  {
    std::lock_guard lock(node_mutex_);
    for (const socket::Socket::Adapter& a : adapters_)
      entries.emplace_back(a.name + " : " + a.address, static_cast<int>(a.subnet));
    chosen = adapter_id_;
  }
  // The list is the same from step to step but for a refresh of the
  // adapters: rebuilt only then, so that an open drop-down stays as it is.
  bool same = interfaces->get_item_count() == static_cast<int>(entries.size());
  for (int i = 0; same && i < interfaces->get_item_count(); ++i) {
    const oglui::combo_item* shown = interfaces->get_item(i);
    same = shown->id == entries[static_cast<std::size_t>(i)].second &&
           shown->name == entries[static_cast<std::size_t>(i)].first;
  }
  if (!same) {
    interfaces->clear();
    for (const auto& [name, id] : entries) interfaces->add_item(oglui::combo_item(name, id));
  }
  if (interfaces->get_selected_id() != chosen || interfaces->get_selected_index() < 0)
    interfaces->set_selected_by_id(chosen);
}

void artnet::build_viewer(oglui::container& viewer, int universe) {
  viewer_cells_.clear();
  auto* numbers = box("", oglui::invalid_id, false, 0);
  numbers->add_item(text_label("", oglui::invalid_id, 40, cell_height));
  const int rows = channels_per_universe / cells_per_row;
  for (int r = 0; r < rows; ++r)
    numbers->add_item(text_label(number_texts_[static_cast<std::size_t>(r * cells_per_row)] + "+", oglui::invalid_id,
                                 40, cell_height));
  viewer.add_item(numbers);
  auto* grid = box("", oglui::invalid_id, false, 0);
  auto* header = box("", oglui::invalid_id, false, 1);
  for (int c = 1; c <= cells_per_row; ++c)
    header->add_item(text_label(number_texts_[static_cast<std::size_t>(c)], oglui::invalid_id, cell_width, cell_height));
  grid->add_item(header);
  const std::uint8_t* values = received_values_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
  std::uint8_t* changed = changed_flags_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
  for (int r = 0; r < rows; ++r) {
    auto* cells = box("", oglui::invalid_id, false, 1);
    for (int c = 0; c < cells_per_row; ++c) {
      const int channel = r * cells_per_row + c;
      const int value =
          std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(values[channel])).load(std::memory_order_relaxed);
      oglui::label* cell = text_label(number_texts_[static_cast<std::size_t>(value)], oglui::invalid_id, cell_width,
                                      cell_height);
      cell->set_style(cell_style);
      cell->set_tooltip("c : " + number_texts_[static_cast<std::size_t>(channel + 1)]);
      cells->add_item(cell);
      viewer_cells_.push_back(cell);
      changed[channel] = 0;
    }
    grid->add_item(cells);
  }
  viewer.add_item(grid);
}

void artnet::refresh_viewer(oglui::container& viewer) {
  std::lock_guard lock(node_mutex_);
  const int universe = preview_universe_ >= 0 && preview_universe_ < universe_count ? preview_universe_ : 0;
  if (viewer.get_item_count() == 0 || viewer_cells_.size() != static_cast<std::size_t>(channels_per_universe)) {
    viewer.delete_all_items(false);
    build_viewer(viewer, universe);
    shown_universe_ = universe;
    viewer.update_content_size();
    return;
  }
  const bool every_cell = universe != shown_universe_;
  shown_universe_ = universe;
  const std::uint8_t* values = received_values_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
  std::uint8_t* changed = changed_flags_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
  for (int channel = 0; channel < channels_per_universe; ++channel) {
    if (!every_cell && changed[channel] != 1) continue;
    changed[channel] = 0;
    const int value =
        std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(values[channel])).load(std::memory_order_relaxed);
    viewer_cells_[static_cast<std::size_t>(channel)]->set_label(number_texts_[static_cast<std::size_t>(value)]);
  }
}

void artnet::show_preview_universe(int universe) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  if (auto* slider = dynamic_cast<oglui::slider*>(ui->get_item(oglui_base_id_ + preview_slider, oglui::type_slider)))
    slider->set_value(universe, false);
}

void artnet::on_ui_event(const oglui::event& e) {
  if (!OXEL_ASSERT(oglui_base_id_ >= 0)) return;
  const int offset = e.id - oglui_base_id_;
  if (offset >= fixture_items && offset <= last_fixture_item) {
    std::lock_guard lock(fixture_mutex_);
    fixture_manager_.on_oglui_event(e);
    return;
  }
  oglui::oglui_interface* ui = toolkit();
  const auto show = [&](int item, bool on) {
    if (ui == nullptr) return;
    if (oglui::item* it = ui->get_item(oglui_base_id_ + item, oglui::type_any)) it->set_visible(on);
  };
  switch (offset) {
    case server_toggle: set_server_enabled(e.b_value); break;
    case interfaces_combo:
      if (e.event_type == oglui::event_type::selection_changed) start(e.i_value, -1);
      break;
    case preview_slider: set_preview_universe(static_cast<int>(e.d_value)); break;
    case viewer_toggle: show(viewer_box, e.b_value); break;
    case console_log_toggle: set_console_log(e.b_value); break;
    case fixtures_toggle: show(fixture_items, e.b_value); break;
    case usb_mode_toggle: set_usb_mode(e.b_value); break;
    case expression_field:
      if (e.event_type == oglui::event_type::rename) set_universe_filter(lowered(e.s_value));
      break;
    case refresh_button: refresh_adapters(); break;
    case frequency_field:
      if (e.event_type == oglui::event_type::rename) set_update_frequency(number_of<unsigned>(e.s_value));
      break;
    case fill_field:
      if (e.event_type == oglui::event_type::rename)
        set_dmx_fill(static_cast<std::uint8_t>(number_of<long long>(e.s_value) & 0xFF));
      break;
    case always_receive_toggle: set_always_receive(e.b_value); break;
    default: return;
  }
  update_ui();
}

}  // namespace oxel::io
