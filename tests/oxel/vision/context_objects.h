#pragma once

// For a test that makes its own GL context: the converters' programs and the
// texture manager's recycled textures and pixel buffers belong to that
// context, so they are forgotten when the test begins and again at its end,
// before the context goes.
#include "oxel/gl/tex_manager.h"
#include "oxel/singleton.h"
#include "oxel/video/yuv_hw_converter.h"

namespace oxel::test {

class objects_of_this_context {
 public:
  objects_of_this_context() { forget(); }
  ~objects_of_this_context() { forget(); }
  objects_of_this_context(const objects_of_this_context&) = delete;
  objects_of_this_context& operator=(const objects_of_this_context&) = delete;

  static void forget() {
    video::yuv_hw_converter::release_all_programs();
    singleton<gl::tex_manager>::get_instance()->clear_recycle_pool();
    singleton<gl::tex_manager>::get_instance()->clear_pbo_pool();
  }
};

}  // namespace oxel::test
