#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter.h"

namespace oxel {

// Makes a new parameter of one kind in its default state; the caller owns it.
using auto_parameter_creator = std::function<std::unique_ptr<auto_parameter>()>;

// The process-wide map from a type name to the creator of that kind, through
// which parameters saved or reported by type name are built again.
class auto_parameter_registry {
 public:
  // Stores the creator under the name, replacing an earlier one.
  void register_creator(const std::string& type_name, auto_parameter_creator creator);
  // A new parameter of that kind; null when the name is not registered.
  std::unique_ptr<auto_parameter> create(const std::string& type_name) const;
  bool is_registered(const std::string& type_name) const;
  // The registered names in byte order.
  std::vector<std::string> get_type_names() const;

 private:
  friend auto_parameter_registry& get_auto_parameter_registry();
  auto_parameter_registry();

  mutable std::mutex mutex_;
  std::map<std::string, auto_parameter_creator> creators_;
};

// The registry, built on first use with the creators of the framework's kinds
// (a registration object per kind would be dropped by the static link).
auto_parameter_registry& get_auto_parameter_registry();

}  // namespace oxel
