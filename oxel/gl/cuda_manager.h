#pragma once

namespace oxel::gl {

// The compute context shared with GL. So far it carries only its lifetime:
// the first GL context initialised with a window creates it, the last GL
// context destroyed tears it down.
class cuda_manager {
 public:
  cuda_manager() = default;
  cuda_manager(const cuda_manager&) = delete;
  cuda_manager& operator=(const cuda_manager&) = delete;

  // Destroys the manager when there is one; a later get_instance builds a new one.
  static void teardown();
};

}  // namespace oxel::gl
