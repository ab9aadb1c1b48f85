/*
 * Returns a part's owning media system, asserting that one is set.
 */
#include "oxel/assert.h"
#include "oxel/media/media_system_module.h"

namespace oxel::media {

media_system* media_system_module::get_media_system() const {
  OXEL_ASSERT(media_system_ != 0);
  return media_system_;
}

}  // namespace oxel::media
