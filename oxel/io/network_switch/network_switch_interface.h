#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/io/io_module.h"
#include "oxel/io/network_switch/network_switch.h"

namespace oxel::oglui {
class contextual_menu;
class container;
class item;
class label;
}  // namespace oxel::oglui

namespace oxel::io {

// The "Network Switch" module: a list of managed switches reached over a
// text link, the text each of them sent, and the switch shown in its page.
// Each switch's link logs in by itself as it comes up; the update only reads
// what arrived and shows it, while the page is shown.
class network_switch_interface : public io_module {
 public:
  // Control offsets of the page from its id.
  enum control : int {
    list_group = 1,
    add_button = 2,
    duplicate_entry = 3,
    delete_entry = 4,
    rename_entry = 5,
    switch_list = 6,
    parameters_group = 50,
    address_field = 51,
    port_field = 52,
    connect_button = 53,
    disconnect_button = 54,
    user_field = 55,
    password_field = 56,
    status_label = 58,
    output_group = 59,
    output_text = 60,
    command_field = 62,
    send_button = 63,
  };
  // Most text kept per switch: past it the oldest whole lines go, so a
  // chatty device can neither fill the memory nor slow the page.
  static constexpr std::size_t output_limit = 64 * 1024;

  network_switch_interface();
  ~network_switch_interface() override;

  int get_type() const override { return 7; }
  void update() override;
  void reset() override;
  void build_ui(oglui::container* parent) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  network_switch* add_switch();
  void duplicate_current_switch();
  void remove_switch(int index);
  network_switch* find_switch(int id);
  network_switch* get_current_switch();
  void select_switch(int id);
  int next_switch_id() const;

  int get_current_index() const { return current_switch_; }
  const std::vector<network_switch>& get_switches() const { return switches_; }
  network_switch& switch_at(std::size_t index) { return switches_.at(index); }
  // Everything shown for a switch so far (empty when nothing came).
  std::string get_output(int id) const;

  // The bytes of a received chunk that are shown: printable ASCII and line feeds.
  static std::string printable_part(const std::string& chunk);
  // Appends, then drops the oldest whole lines beyond `limit` (the newest
  // bytes of one overlong line when no line end is left to cut at).
  static void append_limited(std::string& text, const std::string& chunk, std::size_t limit);

 private:
  void clear_switches();
  void refresh_list();
  void refresh_parameters();
  void refresh_output_title();
  void build_parameters();
  void send_from_field(network_switch& target, bool from_key, bool from_network);
  // A control of the page by its offset; null before the page is built.
  oglui::item* find_item(int offset, int type) const;
  template <class T>
  T* find(int offset, int type) const {
    return dynamic_cast<T*>(find_item(offset, type));
  }

  std::vector<network_switch> switches_;
  std::map<int, std::string> outputs_;
  int current_switch_ = -1;
  int base_oglui_id_;
  std::shared_ptr<oglui::contextual_menu> row_menu_;
};

}  // namespace oxel::io
