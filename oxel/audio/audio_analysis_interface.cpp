/*
 * Measures band levels of audio input channels with a list of analyzers and offers those analyzers
 * and their bands as choices of an external event. update() feeds the latest input to the enabled
 * analyzers while the module is active, then shows the levels. Changes to the list or to an
 * analyzer run change_callbacks_, where the constructor hooked in announce_parameters() to refresh
 * the choices. A removed analyzer leaves an empty slot in analyzers_, so code walking the list
 * must test each slot.
 */
#include "oxel/audio/audio_analysis_interface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/audio/band_analysis.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/singleton.h"

namespace {

using selection = oxel::auto_parameter_selection;

// Makes `chosen` of `list` the selection's choice and the list its items.
void take_choices(selection& target, std::vector<selection::item> list, std::size_t chosen) {
  // Value and name are copied before the list is moved away. The index must be valid; both callers
  // start their list with "None", so 0 always is.
  target.value = list[chosen].value;
  target.selected_name = list[chosen].name;
  target.items = std::move(list);
}

}  // namespace

int audio_analysis_interface::frequency_band::get_centre() const {
  return static_cast<int>((low_frequency + high_frequency) / 2.0);
}

std::vector<int> audio_analysis_interface::analyzer::get_band_frequencies() const {
  std::vector<int> centres;
  centres.reserve(bands.size());
  for (const frequency_band& band : bands) centres.push_back(band.get_centre());
  return centres;
}

// Yields 0 for an index out of range and for a band not measured yet. Dividing by full_scale
// undoes the scaling of measure(), and the gain is a plain factor: a share of 0.25 with gain 2
// gives 0.5.
double audio_analysis_interface::analyzer::get_band_value(int index) const {
  if (index < 0 || index >= static_cast<int>(bands.size())) return 0.0;
  const double level = index < static_cast<int>(band_levels.size()) ? band_levels[static_cast<std::size_t>(index)] : 0.0;
  return level / full_scale * db_gain;
}

// The pointer leads into analyzers_, so use it before the list changes. Null means no analyzer has
// this id.
audio_analysis_interface::analyzer* audio_analysis_interface::find_analyzer(int id) {
  for (auto& slot : analyzers_)
    if (slot && slot->id == id) return &*slot;
  return nullptr;
}

audio_analysis_interface::audio_analysis_interface()
    : announce_on_change_(change_callbacks_.add_callback([this] { announce_parameters(); })) {}

audio_analysis_interface::~audio_analysis_interface() = default;

oxel::mapping::external_event_data audio_analysis_interface::get_default_external_event() const {
  oxel::mapping::external_event_data event;
  event.max_value = 1.0;
  event.rescale_max = 1.0;
  // The value -1 stands for no choice in both parameters; the placeholders give
  // update_parameter_choices() something to fill.
  const selection::item none{-1, "None"};
  event.add_parameter(std::make_shared<selection>("Analyzer", analyzer_parameter_key, std::vector{none}, -1));
  event.add_parameter(std::make_shared<selection>("Band", band_parameter_key, std::vector{none}, -1));
  update_parameter_choices(event);
  return event;
}

// Returns false and changes nothing if the event lacks either parameter.
bool audio_analysis_interface::update_parameter_states(oxel::mapping::external_event_data& event) {
  if (event.get_selection(analyzer_parameter_key) == nullptr || event.get_selection(band_parameter_key) == nullptr)
    return false;
  update_parameter_choices(event);
  return true;
}

// Rebuilds both lists from the current analyzers while keeping the earlier choices where possible.
// The analyzer comes first, because its bands make up the second list.
void audio_analysis_interface::update_parameter_choices(oxel::mapping::external_event_data& event) const {
  selection* const chosen_analyzer = event.get_selection(analyzer_parameter_key);
  selection* const chosen_band = event.get_selection(band_parameter_key);
  if (chosen_analyzer == nullptr || chosen_band == nullptr) return;

  std::vector<selection::item> analyzer_choices{{-1, "None"}};
  // Stays at "None" if the chosen analyzer no longer exists; the band list then holds only "None"
  // as well, and the earlier band choice is lost.
  std::size_t analyzer_index = 0;
  const analyzer* matched = nullptr;
  for (const std::optional<analyzer>& slot : analyzers_) {
    if (!slot) continue;
    analyzer_choices.push_back({slot->id, slot->name});
    if (slot->id == chosen_analyzer->value) {
      analyzer_index = analyzer_choices.size() - 1;
      matched = &*slot;
    }
  }
  take_choices(*chosen_analyzer, std::move(analyzer_choices), analyzer_index);

  std::vector<selection::item> band_choices{{-1, "None"}};
  if (matched != nullptr)
    for (const frequency_band& band : matched->bands) {
      const int centre = band.get_centre();
      band_choices.push_back({centre, std::to_string(centre) + "Hz"});
    }
  // The nearest band to the one chosen before; on equal distances the
  // earlier entry ("None" first).
  const double wanted = chosen_band->value;
  // A wanted 90 Hz is 91 away from "None" (-1), 27 from 63 Hz and 35 from 125 Hz, so 63 Hz wins. A
  // wanted -1 is at distance 0 from "None" and stays there.
  std::size_t band_index = 0;
  double best = std::abs(wanted - band_choices[0].value);
  for (std::size_t i = 1; i < band_choices.size(); ++i) {
    const double distance = std::abs(wanted - band_choices[i].value);
    if (distance < best) {
      best = distance;
      band_index = i;
    }
  }
  take_choices(*chosen_band, std::move(band_choices), band_index);
}

void audio_analysis_interface::announce_parameters() {
  send_external_event([this](oxel::mapping::external_event_data& event) {
    update_parameter_choices(event);
    return false;
  });
}

void audio_analysis_interface::add_analyzer(analyzer added) {
  analyzers_.emplace_back(std::move(added));
  rows_outdated_ = true;
  change_callbacks_.call();
}

void audio_analysis_interface::remove_analyzer(int id) {
  for (std::optional<analyzer>& slot : analyzers_)
    if (slot && slot->id == id) {
      // Empties the slot instead of erasing it, so the other analyzers keep their places in the
      // list.
      slot.reset();
      rows_outdated_ = true;
      change_callbacks_.call();
      return;
    }
}

void audio_analysis_interface::set_analyzer_enabled(int id, bool on) {
  analyzer* found = find_analyzer(id);
  if (found == nullptr) return;
  found->enabled = on;
  change_callbacks_.call();
}

void audio_analysis_interface::rename_analyzer(int id, const std::string& name) {
  analyzer* found = find_analyzer(id);
  if (found == nullptr || name.empty()) return;
  found->name = name;
  change_callbacks_.call();
}

void audio_analysis_interface::set_analyzer_channel(int id, int channel) {
  analyzer* found = find_analyzer(id);
  if (found == nullptr || channel < 0) return;
  found->channel = channel;
  change_callbacks_.call();
}

void audio_analysis_interface::set_analyzer_gain(int id, double gain) {
  analyzer* found = find_analyzer(id);
  // The finite test is needed for NaN, which would pass the comparison with 0.
  if (found == nullptr || !std::isfinite(gain) || gain < 0.0) return;
  found->db_gain = gain;
  change_callbacks_.call();
}

// Only builds the analyzer; add_analyzer() puts it in the list. The id is one above the highest in
// use: ids 1 and 4 give 5, an empty list gives 1.
audio_analysis_interface::analyzer audio_analysis_interface::make_new_analyzer() const {
  int id = 1;
  for (const std::optional<analyzer>& slot : analyzers_)
    if (slot) id = std::max(id, slot->id + 1);
  analyzer made{id, "Analyzer " + std::to_string(id), {}};
  // Each octave from two thirds to four thirds of its centre, so that the
  // centre is exactly the nominal one.
  for (const int centre : {63, 125, 250, 500, 1000, 2000, 4000, 8000}) {
    // Only the lower edge is rounded and the upper one mirrors it: centre 125 gives 83 and 167,
    // whose mean is 125 again.
    const double low = std::round(centre * 2.0 / 3.0);
    made.bands.push_back({low, 2.0 * centre - low});
  }
  return made;
}

// Disabled analyzers are skipped and keep their last levels. Without a source the measurement
// still runs, on an empty sample list.
void audio_analysis_interface::measure(const sample_source& input, int sample_rate) {
  for (std::optional<analyzer>& slot : analyzers_) {
    if (!slot || !slot->enabled) continue;
    std::vector<oxel::audio::band_bounds> bounds;
    bounds.reserve(slot->bands.size());
    for (const frequency_band& band : slot->bands) bounds.push_back({band.low_frequency, band.high_frequency});
    const std::vector<float> samples = input ? input(slot->channel, measured_frames) : std::vector<float>{};
    const std::vector<double> shares = oxel::audio::measure_band_levels(samples, sample_rate, bounds);
    slot->band_levels.resize(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) slot->band_levels[i] = shares[i] * analyzer::full_scale;
  }
}

void audio_analysis_interface::update() {
  io_module::update();
  // An inactive module analyses nothing: its analyzers keep their levels.
  if (active_) {
    const auto* devices = oxel::singleton<oxel::audio::audio_device_manager>::get_instance();
    measure([devices](int channel, int frames) { return devices->read_latest_input(channel, frames); },
            devices->get_sample_rate());
  }
  // Runs for an inactive module too, showing the levels it kept.
  show_levels();
}

void audio_analysis_interface::reset() {
  analyzers_.clear();
  active_ = false;
  rows_outdated_ = true;
  // Called after the list is cleared, so the refreshed choices no longer offer the old analyzers.
  change_callbacks_.call();
  io_module::reset();
}
