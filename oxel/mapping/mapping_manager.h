#pragma once

#include <cstdint>
#include <vector>

namespace oxel {
class mappable_object;
}

namespace oxel::mapping {

// The mapping of external events to toolkit items: the registry of the
// sources of external events and the mapping panel. A process-wide
// singleton; main thread only.
class mapping_manager {
 public:
  // Item id of the panel's mapping editor, relative to the panel's base id.
  static constexpr int editor_offset = 2;

  // Appends the source unless it is registered already; a null one is ignored.
  void register_object(mappable_object* object);
  // Removes the source, keeping the order of the others; nothing when absent.
  void unregister_object(mappable_object* object);
  const std::vector<mappable_object*>& get_objects() const { return objects_; }

  void set_base_id(int id) { base_id_ = id; }
  int get_base_id() const { return base_id_; }
  // Rebuilds the mapping editor when the toolkit holds it, measured as the
  // profiler section "mapping_manager::update_oglui()".
  void update_oglui();
  // How many times the editor was rebuilt.
  std::uint64_t get_panel_revision() const { return panel_revision_; }

 private:
  std::vector<mappable_object*> objects_;
  int base_id_ = 0;
  std::uint64_t panel_revision_ = 0;
};

}  // namespace oxel::mapping
