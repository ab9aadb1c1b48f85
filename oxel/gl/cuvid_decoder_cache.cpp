/*
 * Hands out video decoders under one lock, creating one only when no free decoder matches the
 * requested shape. An entry goes from in use to free and back, and is never erased, so the list
 * grows to the largest number of same-shaped decoders held at once, summed over the shapes.
 */
#include "oxel/gl/cuvid_decoder_cache.h"

namespace oxel::gl {

namespace nvcodec = ::platform::nvcodec;

cuvid_decoder_cache& cuvid_decoder_cache::shared() {
  static cuvid_decoder_cache cache;
  return cache;
}

bool cuvid_decoder_cache::same_shape(const nvcodec::decoder_create_info& a, const nvcodec::decoder_create_info& b) {
  return a.width == b.width && a.height == b.height && a.decode_surfaces == b.decode_surfaces &&
         a.codec == b.codec && a.chroma == b.chroma && a.creation_flags == b.creation_flags &&
         a.output_format == b.output_format && a.deinterlace == b.deinterlace &&
         a.target_width == b.target_width && a.target_height == b.target_height &&
         a.output_surfaces == b.output_surfaces;
}

cuvid_decoder_cache::decoder_handle cuvid_decoder_cache::get(const nvcodec::decoder_create_info& info) {
  std::lock_guard lock(mutex_);
  // Two clips of equal shape open together get two decoders; a third opened after one closes
  // reuses the freed one.
  for (entry& e : entries_) {
    if (!e.in_use && same_shape(e.info, info)) {
      e.in_use = true;
      return e.decoder.get();
    }
  }
  std::unique_ptr<nvcodec::video_decoder> made = nvcodec::create_decoder(info);
  if (!made) return nullptr;
  // The entry owns the decoder through a pointer, so handles already given out stay valid when the
  // vector reallocates.
  entries_.push_back(entry{std::move(made), info, true});
  return entries_.back().decoder.get();
}

void cuvid_decoder_cache::release(decoder_handle decoder) {
  std::lock_guard lock(mutex_);
  for (entry& e : entries_) {
    if (e.decoder.get() == decoder) {
      e.in_use = false;
      return;
    }
  }
}

std::size_t cuvid_decoder_cache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace oxel::gl
