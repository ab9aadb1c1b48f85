#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "oxel/io/io_module.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

namespace oxel::io::matrix_switcher {

// The video routers (matrix switchers), an I/O module reached through its
// singleton: numbered router slots, each with the matrix editor's size, and
// the module's enabled flag, which every router's connection follows.
class matrix_switcher_device_manager : public io_module {
 public:
  matrix_switcher_device_manager();
  ~matrix_switcher_device_manager() override;
  matrix_switcher_device_manager(const matrix_switcher_device_manager&) = delete;
  matrix_switcher_device_manager& operator=(const matrix_switcher_device_manager&) = delete;

  int get_type() const override { return 4; }
  bool is_enabled() const override;
  void set_enabled(bool on) override;
  // Keeps every router connected while the module is enabled, disconnected otherwise.
  void update() override;

  // An empty router at that slot (the slots from there on move up), or, past
  // the last slot, empty routers up to it; the slot becomes current.
  void insert_slot(int index);
  // The slot's router becomes a new one of that kind.
  void set_router_kind(int index, int kind);
  int get_slot_count() const;
  // The slot's router; null outside the slots.
  matrix_switcher_device* get_device(int index) const;
  // The matrix editor's size for the slot; (-1, -1) until it was laid out.
  std::pair<double, double> get_display_size(int index) const;
  int get_current_slot() const;

 private:
  mutable std::recursive_mutex router_mutex_;
  bool enabled_ = false;
  bool matrix_changed_ = false;
  int oglui_base_id_ = -1;
  bool matrix_view_flip_ = false;
  std::vector<std::unique_ptr<matrix_switcher_device>> devices_;
  std::vector<std::pair<double, double>> display_sizes_;
  int current_slot_ = -1;
};

}  // namespace oxel::io::matrix_switcher
