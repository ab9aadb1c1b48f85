#include <cstdlib>

// The copies of the program that these tests start draw through the software
// rasteriser, on a machine that runs many tests side by side: they get
// single-sampled windows (four samples per pixel double a frame's cost there)
// and rest 100 ms between two loop turns
// instead of keeping a processor busy while the test looks at their windows:
// an idle copy then uses under half a core instead of two thirds, and the
// tests wait for what they check bounded in time, not in frames. Their media transfer lanes listen on
// any free port, as copies running side by side would otherwise contend for
// the cluster's three (a copy in a cluster test names its own in the cluster's
// configuration), and so does the cluster port of a copy whose configuration
// gives this server no address of its own. All stay overridable from outside.
namespace {

const bool program_copies_environment_set = [] {
  setenv("OXEL_TEST_SINGLE_SAMPLE", "1", 0);
  setenv("VARELO_TEST_LOOP_PAUSE_US", "100000", 0);
  setenv("VARELO_TEST_TRANSFER_BASE_PORT", "0", 0);
  setenv("VARELO_TEST_CLUSTER_PORT", "0", 0);
  return true;
}();

}  // namespace
