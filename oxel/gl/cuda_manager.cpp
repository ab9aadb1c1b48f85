#include "oxel/gl/cuda_manager.h"

#include "oxel/singleton.h"

namespace oxel::gl {

void cuda_manager::teardown() {
  if (singleton<cuda_manager>::exists()) singleton<cuda_manager>::destroy_instance();
}

}  // namespace oxel::gl
