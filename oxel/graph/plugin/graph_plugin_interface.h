#pragma once

// What a graph-module plug-in library and the program exchange: the two
// records the library reports by value and the eleven entry points it
// exports with C linkage. The library includes this header too, so both
// sides call through the same function types.

#include <cstdint>

namespace oxel::graph {

// One slot of the plug-in. Texts are NUL terminated when shorter than their
// field.
struct plugin_slot_record {
  std::int32_t direction;  // 0 input, any other output
  std::int32_t slot_id;    // negative: skipped
  std::int32_t data_type;
  char name[512];
  char label[512];
  std::uint8_t multiple_links;
  std::uint8_t visibility;
  std::uint8_t unused[2];
};
static_assert(sizeof(plugin_slot_record) == 1040);

// One parameter of the plug-in: the kind's type name and its id.
struct plugin_parameter_record {
  char type_name[512];
  std::int32_t parameter_id;  // negative: skipped
};
static_assert(sizeof(plugin_parameter_record) == 516);

// The entry points, in their table order.
using plugin_create_instance = void* (*)();
using plugin_destroy_instance = void (*)(void* instance);
using plugin_get_slot_count = std::int32_t (*)(void* instance);
using plugin_get_slot_info = plugin_slot_record (*)(void* instance, std::int32_t index);
// In: *data_type -1 and *size the buffer's capacity; out: the value's type and length.
using plugin_get_slot_data = bool (*)(void* instance, std::int32_t slot_id, std::int32_t* data_type, char* text,
                                      std::uint64_t* size);
using plugin_set_slot_data = void (*)(void* instance, std::int32_t slot_id, std::int32_t data_type, const char* text,
                                      std::uint64_t size);
using plugin_get_auto_parameter_count = std::int32_t (*)(void* instance);
using plugin_get_auto_parameter_info = plugin_parameter_record (*)(void* instance, std::int32_t index);
using plugin_get_auto_parameter_data = bool (*)(void* instance, std::int32_t parameter_id, char* text,
                                                std::uint64_t* size);
using plugin_set_auto_parameter_data = void (*)(void* instance, std::int32_t parameter_id, const char* text,
                                                std::uint64_t size);
using plugin_process = void (*)(void* instance, float dt);

}  // namespace oxel::graph
