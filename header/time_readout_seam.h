#pragma once

namespace oxel {
class varelo_model;
}

// The tests that run the program read its show time from a file: with
// VARELO_TEST_TIME_READOUT naming one, every frame of the show appends one
// line "STAMP FRAME" to it: the timeline's current frame (what its play
// head and time code show) as the frame's render takes it, and the
// moment of that, in microseconds of the machine's monotonic clock.
void install_time_readout_test_seam(oxel::varelo_model& model);
