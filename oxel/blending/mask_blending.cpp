/*
 * Manages the mask slots and the worker thread that turns coverage pictures into masks. Once the
 * slots are filled, start_cpu_compute() marks the worker as running and launches it; run() walks
 * the slots and clears the mark when it is through. The running and cancel flags, both under the
 * mutex, are the handshake between the threads. The slots themselves are used without the lock, so
 * they must not change while the worker is at them.
 */
#include "oxel/blending/mask_blending.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "oxel/assert.h"
#include "oxel/blending/blending_tools.h"

namespace oxel::blending {

mask_blending::mask_blending() : threading::thread("mask_blending_v4") {}

mask_blending::~mask_blending() {
  reset_masks();
  // The worker may still be printing its last line: it leaves before the
  // members it locked go.
  wait_until_finished();
}

void mask_blending::set_mask_size(int width, int height) {
  reset_masks();
  if (width != mask_width_ || height != mask_height_ || mask_width_ <= 0 || mask_height_ <= 0) {
    mask_width_ = width;
    mask_height_ = height;
  }
}

void mask_blending::reset_masks() {
  stop_compute();
  for (mask_data& slot : mask_data_) slot.mask_texture.reset();
  mask_data_.clear();
  num_projector_ = 0;
}

bool mask_blending::is_running() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return running_;
}

// The caller must not hold the mutex: it would stay locked through the sleep and the worker could
// never report its end. A cancel is noticed between two slots, so the wait can last as long as one
// whole mask.
void mask_blending::stop_compute() {
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_) return;
    cancel_ = true;
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_ || !cancel_) return;
  }
}

void mask_blending::start_cpu_compute() {
  if (mask_data_.empty()) return;
  stop_compute();
  // From mode 32 on the masks are read back finished from the GPU, so nothing is left for the
  // worker.
  if (blending_mode_ >= blending_mode_3_2) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Set before the thread starts, so that a stop_compute() right after this call already sees a
    // running worker and waits for it.
    running_ = true;
    cancel_ = false;
  }
  start(nullptr);
}

void mask_blending::run(void*) {
  bool cancelled = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    running_ = true;
    // A stop asked for before the worker began ends it at once.
    cancelled = cancel_;
  }
  const auto cancel_requested = [this] {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return cancel_;
  };
  if (!cancelled) {
    const int num_masks = static_cast<int>(mask_data_.size());
    OXEL_ASSERT(num_masks > 0, "num_masks > 0");
    for (int i = 0; i < num_masks && !cancelled; ++i) {
      if ((cancelled = cancel_requested())) break;
      mask_data& slot = mask_data_[static_cast<std::size_t>(i)];
      if (slot.projector_masks_.empty()) continue;  // its projector drew nothing
      if (blending_mode_ == blending_mode_3_1)
        compute_mask_v3_1(slot.projector_masks_, slot.mask);
      else
        compute_mask_v3(slot.projector_masks_, slot.mask, i);
    }
    if (!cancelled && debug_) {
      for (int i = 0; i < num_masks; ++i) {
        if ((cancelled = cancel_requested())) break;
        save_float_picture_ppm("config/mask_blend_" + std::to_string(i) + ".ppm",
                               mask_data_[static_cast<std::size_t>(i)].projector_masks_);
      }
    }
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // From here stop_compute() may return although the thread still has its last line to print.
    running_ = false;
    cancel_ = false;
  }
  std::cout << "Blending Compute Completed" << std::endl;
}

// Making new slots can move the existing ones in memory, so a reference to a slot taken before a
// growing call must not be used after it.
void mask_blending::resize_projector_masks(int index, int width, int height) {
  if (index < 0) return;
  while (static_cast<int>(mask_data_.size()) <= index) mask_data_.emplace_back();
  mask_data& slot = mask_data_[static_cast<std::size_t>(index)];
  if (slot.projector_masks_.width() != width || slot.projector_masks_.height() != height)
    slot.projector_masks_.resize(width, height);
  if (slot.mask.width() != width || slot.mask.height() != height) slot.mask.resize(width, height);
}

float_picture<1> mask_blending::get_mask(std::int32_t projector_id) const {
  for (const mask_data& slot : mask_data_)
    if (slot.projector_id == projector_id && !slot.mask.empty()) return slot.mask;
  float_picture<1> unit(1, 1);
  unit.at(0, 0) = 1.0f;
  return unit;
}

}  // namespace oxel::blending
