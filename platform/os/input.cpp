/*
 * Keeps one non-owning pointer to the input backend in an atomic, so registration and lookup need
 * no lock.
 */
#include "platform/os/input.h"

#include <atomic>

namespace platform::os {

namespace {
std::atomic<input_backend*> backend{nullptr};
}

void register_input_backend(input_backend* b) { backend.store(b); }

input_backend* registered_input_backend() { return backend.load(); }

}  // namespace platform::os
