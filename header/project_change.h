#pragma once

namespace oxel {
class varelo_model;
}

// Test seam of the running program: with VARELO_TEST_CHANGE_PROJECT set, the
// first frame changes to that project (restarting the program) unless it is
// the current one already; then the first frame ends the program instead.
void install_project_change_test_seam(oxel::varelo_model& model);
