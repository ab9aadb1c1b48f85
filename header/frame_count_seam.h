#pragma once

// The tests that run the program know when it has taken their input from a
// file: with VARELO_TEST_FRAME_COUNT naming one, the number of frames the
// window showing the toolkit has put on the screen is written at its start
// after each swap, as twenty digits and a line break (the file kept open,
// rewritten in place: a reader sees one whole number or the one before).
void install_frame_count_test_seam();
