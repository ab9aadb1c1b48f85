#pragma once

// The arithmetic of the asynchronous alignment, apart from its GL passes so
// that tests reach it with brightness lists of their own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxel::calibration::detail {

// Camera frames per pattern frame: the camera's frame rate over the pattern
// rate 60 / frame_exposure (60 below an exposure of 2). 0: the camera is
// slower than the patterns.
std::int32_t async_frames_per_pattern(std::int32_t frame_exposure, std::int32_t frame_rate);

// The frames one view's stream needs: the black frame before a sequence and
// its T + 2 pattern frames, E camera frames each.
std::size_t async_needed_frames(std::int32_t per_pattern, std::int32_t total_frames);

// How well the means fit a sequence of `total_frames` code frames whose
// preceding black frame starts at `offset`: 1 for E dark means there, E
// white ones a code sequence later and E dark ones after them. Mean i is
// the brightness of frame i + 1.
double async_sequence_score(const std::vector<double>& means, std::size_t offset, std::int32_t per_pattern,
                            std::int32_t total_frames);

// The first offset of the best positive score among those whose needed
// frames, E (T + 3), all lie before the last mean; 0 when none scores above 0.
std::size_t find_async_sequence_start(const std::vector<double>& means, std::int32_t per_pattern,
                                      std::int32_t total_frames);

// The frame (list index) that stands for each of the T + 2 pattern frames of
// the sequence found at `start`: the middle one of the E frames the pattern
// was shown for. Patterns whose frame lies past the list's end are left out
// (their index is `frame_count`).
std::vector<std::size_t> pick_async_frames(std::size_t start, std::int32_t per_pattern, std::int32_t total_frames,
                                           std::size_t frame_count);

}  // namespace oxel::calibration::detail
