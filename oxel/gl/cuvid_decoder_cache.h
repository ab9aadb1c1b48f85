#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/nvcodec/decoder.h"

namespace oxel::gl {

// Video decoders kept for reuse: a clip that opens takes a free decoder made
// for the same stream shape, or a new one, and gives it back when it closes.
// Decoders live as long as the cache; giving one back never destroys it.
class cuvid_decoder_cache {
 public:
  using decoder_handle = platform::nvcodec::video_decoder*;

  // The cache every clip decoder of the process shares.
  static cuvid_decoder_cache& shared();

  // A free decoder made for an equal record (see same_shape), marked in use;
  // else a new one; null when none can be made (nothing is stored then).
  decoder_handle get(const platform::nvcodec::decoder_create_info& info);
  // Marks the decoder free again; an unknown handle changes nothing.
  void release(decoder_handle decoder);

  // Whether two records describe decoders that can stand in for each other:
  // their sizes, surface counts, codec, chroma and output formats, creation
  // flags and deinterlacing are equal.
  static bool same_shape(const platform::nvcodec::decoder_create_info& a,
                         const platform::nvcodec::decoder_create_info& b);

  std::size_t size() const;

 private:
  struct entry {
    std::unique_ptr<platform::nvcodec::video_decoder> decoder;
    platform::nvcodec::decoder_create_info info;
    bool in_use = false;
  };

  mutable std::recursive_mutex mutex_;
  std::vector<entry> entries_;
};

}  // namespace oxel::gl
