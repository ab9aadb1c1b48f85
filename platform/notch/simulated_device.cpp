/*
 * Stands in for a graphics device with textures held in ordinary memory, and shares them with
 * OpenGL by copying. The usual path is to create a device and a shared texture, open the interop,
 * register the texture with a GL name, then lock, draw and unlock. Locking uploads the pixels and
 * unlocking reads them back, so both need a current GL context. Objects are plain pointers that
 * the caller releases, and none keeps another alive.
 */
#include "platform/notch/simulated_device.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace platform::notch {

struct context {
  device* owner;
};

struct device {
  int adapter;
  // Part of the device, so a context pointer ends with its device.
  context immediate{nullptr};
};

struct texture {
  picture_data view;  // first: a block reads the texture pointer as its picture
  // Sized once at creation and not resized later, because view points into it and a resize could
  // move the bytes.
  std::vector<std::uint8_t> pixels;
  std::uintptr_t shared_handle = 0;
};

struct interop_device {
  device* owner;
};

// Does not own the texture, which must outlive it.
struct interop_object {
  interop_device* link;
  texture* shared;
  unsigned gl_name;
  bool locked = false;
};

namespace {

struct adapter_state {
  std::mutex lock;
  std::vector<std::string> adapters;
  bool creation_fails = false;
};

adapter_state& state() {
  static adapter_state s;
  return s;
}

// Starts at 1 because 0 marks a texture that is not shared; atomic because create_texture takes no
// lock.
std::atomic<std::uintptr_t> next_shared_handle{1};

}  // namespace

void set_adapters(std::vector<std::string> descriptions) {
  const std::lock_guard<std::mutex> hold(state().lock);
  state().adapters = std::move(descriptions);
}

std::vector<std::string> get_adapters() {
  const std::lock_guard<std::mutex> hold(state().lock);
  return state().adapters;
}

void set_device_creation_fails(bool fails) {
  const std::lock_guard<std::mutex> hold(state().lock);
  state().creation_fails = fails;
}

device* create_device(int adapter_index) {
  {
    const std::lock_guard<std::mutex> hold(state().lock);
    // Valid indices run from 0 to one below the number of adapters, so an empty list allows no
    // device.
    if (state().creation_fails || adapter_index < 0 || adapter_index >= static_cast<int>(state().adapters.size()))
      return nullptr;
  }
  auto* d = new device{adapter_index};
  // Set after the allocation, when the device's address is known.
  d->immediate.owner = d;
  return d;
}

context* get_immediate_context(device* d) { return d != nullptr ? &d->immediate : nullptr; }
int get_adapter_index(const device* d) { return d != nullptr ? d->adapter : -1; }
void release_device(device* d) { delete d; }

texture* create_texture(device* d, int width, int height, int format, bool shared) {
  if (d == nullptr || width < 1 || height < 1 || format != format_rgba8) return nullptr;
  auto* t = new texture;
  // Rows have no padding and start as transparent black: 4 by 2 pixels take 32 bytes.
  t->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  t->view = {width, height, t->pixels.data()};
  if (shared) t->shared_handle = next_shared_handle++;
  return t;
}

void release_texture(texture* t) { delete t; }
picture_data* get_picture(texture* t) { return t != nullptr ? &t->view : nullptr; }

bool copy_texture(texture* destination, const texture* source) {
  if (destination == nullptr || source == nullptr || destination->view.width != source->view.width ||
      destination->view.height != source->view.height)
    return false;
  // Equal sizes mean equal byte counts, so the copy fills the existing storage and the
  // destination's view stays valid.
  std::copy(source->pixels.begin(), source->pixels.end(), destination->pixels.begin());
  return true;
}

void clear_texture(texture* t, float r, float g, float b, float a) {
  if (t == nullptr) return;
  // Values outside 0 to 1 are clamped, then rounded: 0.5 gives 127.5 and so 128.
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  const std::uint8_t c[4] = {byte(r), byte(g), byte(b), byte(a)};
  for (std::size_t i = 0; i < t->pixels.size(); ++i) t->pixels[i] = c[i % 4];
}

std::uintptr_t get_shared_handle(const texture* t) { return t != nullptr ? t->shared_handle : 0; }

interop_device* open_interop(device* d) { return d != nullptr ? new interop_device{d} : nullptr; }
void close_interop(interop_device* i) { delete i; }

interop_object* register_texture(interop_device* i, texture* t, unsigned gl_name) {
  // Only a texture created as shared has a handle, and GL name 0 is no texture object of its own.
  if (i == nullptr || t == nullptr || t->shared_handle == 0 || gl_name == 0) return nullptr;
  return new interop_object{i, t, gl_name};
}

void unregister_texture(interop_object* o) { delete o; }

bool lock(interop_object* o) {
  if (o == nullptr || o->locked) return false;
  // The caller's binding is remembered here and put back below.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, o->gl_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Defines the GL texture anew at each lock, so it takes on the shared texture's size.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, o->shared->view.width, o->shared->view.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, o->shared->pixels.data());
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  o->locked = true;
  return true;
}

void unlock(interop_object* o) {
  if (o == nullptr || !o->locked) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, o->gl_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Writes as many bytes as the GL texture's size calls for, so that size must still be the one
  // lock gave it.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, o->shared->pixels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  o->locked = false;
}

void* load_module(const std::string& path, std::string& error) {
  // RTLD_NOW resolves the module's functions at once, so a missing one fails here and not at its
  // first call; RTLD_LOCAL keeps its symbols from libraries loaded later.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // Read once into a variable, because dlerror clears the message when it returns it.
    const char* why = dlerror();
    error = why != nullptr ? why : "unknown error";
  }
  return module;
}

// Null is caught first because dlsym can take a null handle as a request to search the whole
// program.
void* find_entry(void* module, const char* name) { return module != nullptr ? dlsym(module, name) : nullptr; }

}  // namespace platform::notch
