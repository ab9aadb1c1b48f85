/*
 * Turns one loaded block document into C++ records and forwards values, time and frames to it
 * through the library's table of entry functions. The constructor runs enumerate_properties, which
 * reads the properties, then the layers, and selects the first layer; after that the setters write
 * to the block by property id. Those entry calls carry no document handle, so the methods that use
 * them call make_current first. Layers point into the properties list, which owns the records, and
 * current_layer decides which of them get_properties returns.
 */
#include "oxel/media/fx/notch/notch_instance.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "oxel/media/fx/notch/notch_block_library.h"

namespace oxel::media::fx {

namespace {

constexpr std::size_t text_size = 1024;
constexpr std::size_t enums_size = 4096;
constexpr std::size_t guid_size = 64;
constexpr std::size_t float_text_size = 256;
constexpr std::size_t int_text_size = 64;
const char* const layer_list_id = "layerlayerlayer";

// The buffer starts zeroed, so a getter that writes nothing yields an empty string, and the last
// byte is forced to zero so that the conversion to a string stops inside the buffer.
std::string read_text(notch_abi::get_property_text_fn getter, const char* id) {
  std::array<char, text_size> buffer{};
  getter(buffer.data(), id);
  buffer.back() = '\0';
  return buffer.data();
}

// Entries are separated by a comma and the one character after it.
std::vector<std::string> split_entries(const std::string& text) {
  // For "Red, Blue" the comma is at 3 and the next entry starts at 5, giving Red and Blue. An
  // empty text would give one empty entry, which is why the caller tests for that first.
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      entries.push_back(text.substr(start));
      return entries;
    }
    entries.push_back(text.substr(start, comma - start));
    // A comma at the very end would put the start past the text, where substr throws; held to the
    // size, it yields an empty last entry instead.
    start = std::min(text.size(), comma + 2);
  }
}

bool begins_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

notch_instance::notch_instance(notch_block_library* owner, std::int32_t handle)
    : document_handle(handle), library(owner) {
  enumerate_properties();
}

void notch_instance::make_current() const {
  if (library != nullptr && library->entries().set_current_document != nullptr)
    library->entries().set_current_document(document_handle);
}

bool notch_instance::enumerate_properties() {
  make_current();
  const notch_entry_table& e = library->entries();
  if (e.get_num_properties == nullptr || e.get_property_id_by_index == nullptr || e.get_property_name == nullptr ||
      e.get_property_group == nullptr || e.get_property_type == nullptr || e.get_property_value == nullptr ||
      e.get_property_enums == nullptr || e.get_property_range == nullptr)
    return false;
  const int count = e.get_num_properties();
  for (int i = 0; i < count; ++i) {
    std::array<char, text_size> id_buffer{};
    // An index the block gives no id for is skipped, so a property's index can be larger than its
    // position in the list.
    if (e.get_property_id_by_index(id_buffer.data(), i) == 0) continue;
    id_buffer.back() = '\0';
    const std::string id = id_buffer.data();
    const std::string type = read_text(e.get_property_type, id.c_str());
    std::array<char, text_size> value_buffer{};
    e.get_property_value(value_buffer.data(), id.c_str());
    value_buffer.back() = '\0';
    const std::string value_text = value_buffer.data();

    std::unique_ptr<notch_property> made;
    if (type == "image") {
      made = std::make_unique<notch_image_property>();
    } else if (type == "string") {
      auto p = std::make_unique<notch_string_property>();
      p->value = value_text;
      // One character less than the array is copied; the array starts zeroed, so a longer text is
      // cut at 1023 characters and stays terminated.
      std::strncpy(p->text.data(), value_text.c_str(), p->text.size() - 1);
      made = std::move(p);
    } else if (type == "int1" || type == "int" || type == "enum" || type == "resource") {
      auto p = std::make_unique<notch_int_property>();
      p->value = static_cast<std::int32_t>(std::strtol(value_text.c_str(), nullptr, 10));
      std::array<char, enums_size> enums{};
      if (e.get_property_enums(enums.data(), id.c_str()) != 0) {
        enums.back() = '\0';
        const std::string text = enums.data();
        if (!text.empty()) p->entries = split_entries(text);
      }
      // An enum without entries becomes a plain int, so it is shown as a slider and not as an
      // empty list. A resource keeps its kind even with no entries.
      p->kind_ = type == "enum" && !p->entries.empty() ? notch_kind_enum
                 : type == "resource"                  ? notch_kind_resource
                                                       : notch_kind_int;
      made = std::move(p);
    } else if (begins_with(type, "float") || begins_with(type, "colour") || type == "posquat" ||
               type == "cameraparams") {
      auto p = std::make_unique<notch_float_property>();
      std::size_t start = 0;
      // The text "1, 2.5, 3" gives count 3; atof skips the blank after a comma, so start moves on
      // by one only. Without a further comma the length is a huge number, which substr cuts at the
      // end of the text. Values past the sixteenth are dropped.
      while (!value_text.empty() && p->count < notch_float_property::max_values) {
        const std::size_t comma = value_text.find(',', start);
        p->values[static_cast<std::size_t>(p->count++)] =
            static_cast<float>(std::atof(value_text.substr(start, comma - start).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      e.get_property_range(&p->minimum, &p->maximum, id.c_str());
      // The range is widened to hold the first value: 5 with a range of 0 to 1 gives 0 to 5. The
      // other components are not looked at.
      if (p->count > 0) {
        p->minimum = std::min(p->minimum, p->values[0]);
        p->maximum = std::max(p->maximum, p->values[0]);
      }
      p->kind_ = begins_with(type, "colour") ? notch_kind_colour
                 : type == "posquat"         ? notch_kind_posquat
                 : type == "cameraparams"    ? notch_kind_cameraparams
                                             : notch_kind_float;
      if (e.get_property_dmx_offset != nullptr) p->dmx_offset = e.get_property_dmx_offset(id.c_str());
      if (e.get_property_dmx_16bit != nullptr) p->dmx_16bit = e.get_property_dmx_16bit(id.c_str());
      made = std::move(p);
    } else {
      continue;
    }
    made->id = id;
    made->name = read_text(e.get_property_name, id.c_str());
    made->group = read_text(e.get_property_group, id.c_str());
    made->value_text = value_text;
    made->index = i;
    made->readable = e.get_property_readable != nullptr ? e.get_property_readable(id.c_str()) : 0;
    // The layer list is kept apart from properties, so get_properties does not return it. The cast
    // is null for a property with that id that is not an int record, which then stays an ordinary
    // property.
    if (auto* list = id == layer_list_id ? dynamic_cast<notch_int_property*>(made.get()) : nullptr) {
      if (!layer_list) {
        // Ownership moves by hand because made points to the base type: it lets go first, then
        // layer_list takes the same object.
        made.release();
        layer_list.reset(list);
      }
      continue;  // a second layer list is dropped
    }
    properties.push_back(std::move(made));
  }

  if (layer_list) {
    // Runs after the property loop because each layer collects pointers to the finished records.
    // These live behind unique_ptr, so the pointers stay valid while properties keeps them.
    for (std::size_t i = 0; i < layer_list->entries.size(); ++i) {
      std::array<char, guid_size> guid{};
      if (e.get_layer_guid == nullptr || e.get_layer_guid(guid.data(), static_cast<int>(i)) == 0) continue;
      guid.back() = '\0';
      auto layer = std::make_unique<notch_layer>();
      layer->guid = guid.data();
      layer->name = layer_list->entries[i];
      layer->index = static_cast<std::int32_t>(i);
      // Without the activity getter all properties count as active in the layer.
      for (const auto& p : properties)
        if (e.is_property_active_in_layer == nullptr ||
            e.is_property_active_in_layer(p->id.c_str(), layer->guid.c_str()) != 0)
          layer->active_properties.push_back(p.get());
      layers.push_back(std::move(layer));
    }
  }
  // This also sends the first layer to the block, so that the block and current_layer start out on
  // the same one.
  if (!layers.empty()) select_layer(layers.front()->guid);
  return true;
}

std::vector<notch_property*> notch_instance::get_properties() const {
  if (current_layer != nullptr) return current_layer->active_properties;
  std::vector<notch_property*> all;
  for (const auto& p : properties) all.push_back(p.get());
  return all;
}

bool notch_instance::select_layer(const std::string& guid) {
  // Cleared first, so an unknown GUID leaves no current layer and get_properties falls back to the
  // full list.
  current_layer = nullptr;
  if (!layer_list) return true;
  make_current();
  for (const auto& layer : layers)
    if (layer->guid == guid) current_layer = layer.get();
  // Only the block is told; layer_list->value is left as it was.
  if (current_layer != nullptr) set_int_value(layer_list.get(), current_layer->index);
  return true;
}

bool notch_instance::set_float_value(notch_property* property, const float* values, int count) {
  if (property == nullptr || values == nullptr) return false;
  make_current();
  const notch_entry_table& e = library->entries();
  // When the block has the direct setter, a plain float goes through it with its first value;
  // everything else is sent as text.
  if (e.set_float_property != nullptr && property->kind() == notch_kind_float)
    return e.set_float_property(values[0], property->id.c_str()) != 0;
  if (e.set_property_value == nullptr) return false;
  if (property->kind() == notch_kind_float)
    count = std::min(count, static_cast<notch_float_property*>(property)->count);
  std::array<char, float_text_size> text{};
  const auto v = [&](int i) { return static_cast<double>(values[i]); };
  // The block takes comma-separated text: 0.5 and 1 become "0.5000, 1.0000". 7 values are a pose
  // and 13 a camera; a count without a case sends the first value alone.
  switch (count) {
    case 2: std::snprintf(text.data(), text.size(), "%.4f, %.4f", v(0), v(1)); break;
    case 3: std::snprintf(text.data(), text.size(), "%.4f, %.4f, %.4f", v(0), v(1), v(2)); break;
    case 4: std::snprintf(text.data(), text.size(), "%.4f, %.4f, %.4f, %.4f", v(0), v(1), v(2), v(3)); break;
    case 7:
    case 13: {
      int used = std::snprintf(text.data(), text.size(), "%.4f", v(0));
      // snprintf returns the length it wanted, which can exceed the room left, so used is checked
      // against the size before it is subtracted again.
      for (int i = 1; i < count && used > 0 && static_cast<std::size_t>(used) < text.size(); ++i)
        used += std::snprintf(text.data() + used, text.size() - static_cast<std::size_t>(used), ", %.4f", v(i));
      break;
    }
    default: std::snprintf(text.data(), text.size(), "%.4f", v(0)); break;
  }
  return e.set_property_value(text.data(), property->id.c_str()) != 0;
}

bool notch_instance::set_int_value(notch_property* property, int value) {
  if (property == nullptr) return false;
  make_current();
  if (library->entries().set_property_value == nullptr) return false;
  std::array<char, int_text_size> text{};
  std::snprintf(text.data(), text.size(), "%d", value);
  return library->entries().set_property_value(text.data(), property->id.c_str()) != 0;
}

bool notch_instance::set_string_value(notch_property* property, const std::string& text) {
  if (property == nullptr) return false;
  make_current();
  if (library->entries().set_property_value == nullptr) return false;
  return library->entries().set_property_value(text.c_str(), property->id.c_str()) != 0;
}

bool notch_instance::set_texture_value(notch_property* property, void* texture, void* view) {
  if (property == nullptr) return false;
  make_current();
  if (library->entries().set_property_texture == nullptr) return false;
  return library->entries().set_property_texture(texture, view, property->id.c_str()) != 0;
}

bool notch_instance::set_time(double time, double step) {
  make_current();
  if (library->entries().set_time == nullptr) return false;
  return library->entries().set_time(time, step) != 0;
}

bool notch_instance::render_frame(void* texture, void* view) {
  make_current();
  if (library->entries().render_frame == nullptr) return false;
  return library->entries().render_frame(texture, view) != 0;
}

void notch_instance::read_value(notch_property* property) {
  if (property == nullptr) return;
  make_current();
  if (library->entries().get_property_value == nullptr) return;
  std::array<char, text_size> buffer{};
  // Only value_text changes; the parsed numbers in the derived records are not touched. When the
  // getter answers 0, the old text stays.
  if (library->entries().get_property_value(buffer.data(), property->id.c_str()) != 0) {
    buffer.back() = '\0';
    property->value_text = buffer.data();
  }
}

}  // namespace oxel::media::fx
