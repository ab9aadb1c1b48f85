#pragma once

#include <optional>

#include "platform/cuda/context.h"

namespace oxel::physics::particle {

// Makes the process's compute context current for a particle module's step
// when the thread has none current: the context the CUDA manager shares,
// taken once per process and locked for the scope.
class particle_compute_context {
 public:
  particle_compute_context();
  particle_compute_context(const particle_compute_context&) = delete;
  particle_compute_context& operator=(const particle_compute_context&) = delete;

 private:
  std::optional<platform::cuda::scoped_ctx_lock> lock_;
};

}  // namespace oxel::physics::particle
