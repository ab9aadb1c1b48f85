#pragma once

// The tests that type into the program know when it takes their keys from a
// file: with VARELO_TEST_KEYBOARD_FOCUS naming one, it holds "1" while the
// window showing the toolkit has the keyboard focus as the program sees it
// (the toolkit takes a focus given by the window system a while later), and
// "0" otherwise. It is written after a frame is shown, when that changed, as
// a whole (a new file renamed over the old one).
void install_keyboard_focus_test_seam();
