#pragma once

#include <mutex>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/threading/thread.h"

namespace oxel::media::fx {

// The smoke simulation of the smoke effect: a square grid fluid solved on the
// processor with the stable-fluids method (implicit diffusion, semi-Lagrangian
// advection, pressure projection), vorticity confinement and a buoyancy force
// driven by the density. It runs on its own worker thread ("fx::fluid_solver"),
// started by the constructor, which takes one step per picture the main thread
// submits (polling every 10 ms). The main thread only exchanges the input, the
// output and the parameters under the solver's lock, so it never waits for a
// step; the simulation arrays belong to the worker.
//
// Not the pass holder fluid::fluid_solver of the graphics-card fluid: this one
// lives one namespace level up and has no GL passes.
class fluid_solver : public threading::thread {
 public:
  // Interior cells per side unless the constructor is given another count.
  static constexpr int default_size = 150;
  static constexpr float default_density_dissipation = 0.01f;
  static constexpr float default_density_weight = -0.000625f;
  static constexpr float default_deviation_weight = -0.025f;
  // A byte of the submitted picture times this is the density source (255 gives 5).
  static constexpr float input_scale = 0.019607844f;
  // Gauss-Seidel sweeps of every implicit solve.
  static constexpr int solver_sweeps = 20;

  // Allocates the arrays and starts the worker, whose first step (requested
  // from the start) runs on all-zero arrays. `n` interior cells per side, at
  // least 1.
  explicit fluid_solver(int n = default_size);
  // Stops the worker and waits until it has left its loop (a running step
  // ends first), then frees the arrays.
  ~fluid_solver() override;

  // Starts the worker again after stop(); nothing while it runs.
  void start(void* argument) override;
  // Asks the worker to leave its loop and waits (polling every 5 ms) until it
  // has; nothing when it is not running.
  void stop();

  // Frees any arrays and makes the nine arrays of cell_count() zeros.
  void allocate_fields();
  // The weights, the velocity diffusion (0 for a negative one) and the time
  // step the next steps use.
  void set_forces(float density_weight, float deviation_weight, float viscosity, float speed);
  // Resamples a one-channel picture (rows from the bottom) onto the grid as
  // the density source of the next step and requests that step. An empty
  // picture is ignored.
  void submit_picture(const oxel::picture<1>& source);
  // (Re)creates `texture` from the latest finished density, (n + 2) squared
  // luminance texels clamped to 0-1 by its 8-bit format. Main thread, GL current.
  void upload_density(gl::texture& texture);

  int size() const { return n_; }
  int columns() const { return n_ + 2; }
  int cell_count() const { return (n_ + 2) * (n_ + 2); }
  int index(int i, int j) const { return i + (n_ + 2) * j; }

  // What the worker hands over, copied under the lock: the density and the
  // velocity of the last finished step, the steps taken, whether a step is
  // pending, whether the worker runs.
  std::vector<float> get_output();
  void get_velocity(std::vector<float>& u, std::vector<float>& v);
  long long get_step_count();
  bool is_step_requested();
  bool is_running();

 protected:
  void on_start() override {}
  // The worker loop: one step per request until stop() asks it to leave.
  void run(void* argument) override;

 private:
  void step();
  // Whether a step would leave every field at zero (the arrays and the
  // source all zero and the forces finite).
  bool stays_at_rest() const;
  // The forces the caller sets, read under mutex_ for one step.
  struct forces {
    float density_weight = 0;
    float deviation_weight = 0;
    float viscosity = 0;
  };
  forces read_forces() const;
  void velocity_step();
  void density_step();

  const int n_;
  float dt_ = 0;
  float density_dissipation_ = default_density_dissipation;
  float diffusion_ = 0;
  // Owned by the worker.
  std::vector<float> density_, density_source_, u_, u_source_, v_, v_source_, curl_;

  // The hand-over, under mutex_.
  mutable std::recursive_mutex mutex_;
  std::vector<float> input_, output_, output_u_, output_v_;
  float speed_ = 0.1f;
  float viscosity_ = 0;
  float density_weight_ = default_density_weight;
  float deviation_weight_ = default_deviation_weight;
  bool step_requested_ = true;
  bool running_ = true;
  bool stop_requested_ = false;
  long long step_count_ = 0;
};

}  // namespace oxel::media::fx
