/*
 * Gives a thread without a current context a lock on the shared one for this object's lifetime.
 */
#include "oxel/physics/particle/particle_compute_context.h"

#include "oxel/gl/cuda_manager.h"
#include "oxel/singleton.h"

namespace oxel::physics::particle {
namespace {

platform::cuda::context_lock shared_lock() {
  // The static is set once, even with several threads, and a null result is kept too: acquiring is
  // not tried again.
  static const platform::cuda::context_lock lock = [] {
    platform::cuda::context context = nullptr;
    platform::cuda::context_lock taken = nullptr;
    singleton<gl::cuda_manager>::get_instance()->acquire_context(context, taken);
    return taken;
  }();
  return lock;
}

}  // namespace

particle_compute_context::particle_compute_context() {
  if (platform::cuda::ctx_get_current() != nullptr) return;
  if (const platform::cuda::context_lock lock = shared_lock()) lock_.emplace(lock);
}

}  // namespace oxel::physics::particle
