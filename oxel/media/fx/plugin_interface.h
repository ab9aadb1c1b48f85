#pragma once

// The contract an effect plug-in library is written against: a shared
// object with the extension ".pfx" in the plug-ins folder that exports these
// ten C functions by name. The instance is the plug-in's own opaque object.
// Parameters travel as one "<fx_parameter>" block of the effect parameter
// text (name, tooltip, id, type, value, s_value, min_value, max_value,
// default_value and combo items); ids and kinds are the plug-in's.
#include <cstdint>

namespace oxel::media::fx {

// One input texture handed to the plug-in; inputs are rectangle textures.
struct plugin_texture_source {
  std::int32_t format;        // the GL format of the texture's data
  std::int32_t texture_name;  // the GL texture name
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;  // 1 for a picture
};

// The size of the text buffer "get_fx_param" writes into.
inline constexpr std::uint64_t plugin_parameter_text_size = 4096;

extern "C" {
// Null means failure.
using plugin_create_instance = void* (*)();
using plugin_destroy_instance = void (*)(void* instance);
using plugin_get_fx_param_count = std::int32_t (*)(void* instance);
// `size` holds the buffer size on entry and the text length on return.
using plugin_get_fx_param = bool (*)(void* instance, std::int32_t index, char* text, std::uint64_t* size);
using plugin_set_fx_param = void (*)(void* instance, std::int32_t index, const char* text, std::uint64_t size);
using plugin_on_button_param_event = void (*)(void* instance, std::int32_t parameter_id);
// GL set-up and release, with the context current.
using plugin_initialize = void (*)(void* instance);
using plugin_release = void (*)(void* instance);
// Once per valid input (0, then 1) before every render.
using plugin_set_tex_source = void (*)(void* instance, std::int32_t input, const plugin_texture_source* source);
// Draws into the framebuffer and viewport the host has bound.
using plugin_render = void (*)(void* instance, std::int32_t width, std::int32_t height);
}

}  // namespace oxel::media::fx
