#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The block renderer's device on this machine: there is no Direct3D here, so
// the device, its textures and the GL link are simulated. Textures are RGBA8
// pictures in memory (first row at the top); the GL link copies them into
// and out of GL textures when an object is locked and unlocked. Which
// adapters exist is set by the caller (none by default).
namespace platform::notch {

// The record a block sees behind a texture or view pointer it is handed.
struct picture_data {
  std::int32_t width;
  std::int32_t height;
  std::uint8_t* rgba;  // width * height * 4 bytes
};

// The only picture format the device makes (8-bit RGBA, unsigned normalised).
constexpr int format_rgba8 = 28;

struct device;
struct context;
struct texture;
struct interop_device;
struct interop_object;

// The adapters' descriptions, in enumeration order.
void set_adapters(std::vector<std::string> descriptions);
std::vector<std::string> get_adapters();
// Makes the next device creations fail (a lost or refused device).
void set_device_creation_fails(bool fails);

// The device on the adapter at that position; null when there is no such
// adapter or creation fails.
device* create_device(int adapter_index);
context* get_immediate_context(device* d);
int get_adapter_index(const device* d);
void release_device(device* d);

// A picture of the size; null for a size below 1, another format or no device.
texture* create_texture(device* d, int width, int height, int format, bool shared);
void release_texture(texture* t);
// What a block is handed for a texture and its views.
picture_data* get_picture(texture* t);
// Copies a picture of the same size; false otherwise.
bool copy_texture(texture* destination, const texture* source);
void clear_texture(texture* t, float r, float g, float b, float a);
// A number naming a shared texture (0 for one made without sharing).
std::uintptr_t get_shared_handle(const texture* t);

// The link between the device and the current GL context.
interop_device* open_interop(device* d);
void close_interop(interop_device* i);
// Registers a shared texture with a GL_TEXTURE_2D name; null for an
// unshared texture or name 0.
interop_object* register_texture(interop_device* i, texture* t, unsigned gl_name);
void unregister_texture(interop_object* o);
// Lock: the GL texture takes the picture. Unlock: the picture takes what GL
// drew into the texture meanwhile.
bool lock(interop_object* o);
void unlock(interop_object* o);

// Block libraries: shared objects loaded by path and never unloaded (a
// second load of one path gives the same module). Null with the loader's
// reason in `error` on failure.
void* load_module(const std::string& path, std::string& error);
void* find_entry(void* module, const char* name);

}  // namespace platform::notch
