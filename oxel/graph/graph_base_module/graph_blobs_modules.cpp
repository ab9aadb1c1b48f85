#include "oxel/graph/graph_base_module/graph_blobs_modules.h"

namespace {

constexpr int default_model_order = 2;
constexpr double default_process_noise = 1e-4;
constexpr std::int32_t default_history_capacity = 50;

}  // namespace

oxel::math::kalman_filter make_default_blob_filter() {
  oxel::math::kalman_filter filter;
  filter.set_order(default_model_order);
  filter.set_parameters({0.0, 0.0, default_process_noise, default_history_capacity});
  filter.reset(0.0, default_process_noise, 0.0, oxel::math::vector<3, double>());
  return filter;
}

oxel::math::kalman_filter& graph_blob_kalman_filter_module::get_filter(
    std::int32_t blob_id, const oxel::math::vector<3, double>& position) {
  // Built only for a new blob: this runs for every blob of every frame.
  auto entry = filters_.find(blob_id);
  if (entry == filters_.end()) {
    entry = filters_.emplace(blob_id, make_default_blob_filter()).first;
    entry->second.reset(settings_.smoothness, settings_.responsiveness, settings_.extrapolation_time,
                        position);
  }
  return entry->second;
}

void graph_blob_kalman_filter_module::filter_blobs(std::vector<oxel::vision::light_tracker>& blobs,
                                                   std::int64_t time_stamp_ms) {
  for (oxel::vision::light_tracker& blob : blobs) {
    oxel::math::kalman_filter& filter = get_filter(blob.id, blob.pos);
    oxel::math::kalman_filter::settings s = filter.get_parameters();
    s.look_ahead = settings_.extrapolation_time;
    s.measurement_noise = settings_.smoothness;
    s.process_noise = settings_.responsiveness;
    filter.set_parameters(s);
    filter.predict(time_stamp_ms);
    filter.measure(blob.pos, time_stamp_ms);
    blob.pos = filter.predict_position(settings_.extrapolation_time);
    blob.dir = filter.get_velocity();
    blob.last_seen_ms = time_stamp_ms;
  }
}
