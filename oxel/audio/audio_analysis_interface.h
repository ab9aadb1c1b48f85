#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/io/io_module.h"
#include "oxel/mapping/mappable_object.h"

namespace oxel::mapping {
struct external_event_data;
}
namespace oxel::oglui {
class container;
struct event;
}  // namespace oxel::oglui

// The audio analysis I/O module, reached through its singleton. As a source
// of mappings ("Audio Analysis") each mapping picks one of its analyzers
// (parameter 0) and one frequency band of it (parameter 1); those choices
// are rebuilt whenever the analyzers change. Once per step each enabled
// analyzer measures its bands on the newest stretch of its input channel of
// the running audio device; its page in the I/O Manager adds, switches,
// edits and removes analyzers and shows their levels.
class audio_analysis_interface : public oxel::mappable_object, public oxel::io::io_module {
 public:
  struct frequency_band {
    double low_frequency = 0.0;
    double high_frequency = 0.0;
    // The integer part of the middle of the band, in Hz.
    int get_centre() const;
  };
  struct analyzer {
    // The level a band reaches at full scale.
    static constexpr double full_scale = 2147483648.0;
    analyzer() = default;
    analyzer(int analyzer_id, std::string analyzer_name, std::vector<frequency_band> analyzer_bands)
        : id(analyzer_id), name(std::move(analyzer_name)), bands(std::move(analyzer_bands)) {}
    int id = -1;
    std::string name;
    std::vector<frequency_band> bands;
    bool enabled = true;
    // The input channel of the audio device it listens to.
    int channel = 0;
    // The analyzer's "db_gain" setting.
    double db_gain = 1.0;
    // The current level of each band, 0..full_scale.
    std::vector<double> band_levels;

    bool is_enabled() const { return enabled; }
    const std::string& get_name() const { return name; }
    // Each band's centre, in band order.
    std::vector<int> get_band_frequencies() const;
    // The level of band `index` over full scale times "db_gain"; 0 for an
    // index without a band.
    double get_band_value(int index) const;
  };
  // The input samples (-1 ... 1) of a channel: the `frames` newest ones.
  using sample_source = std::function<std::vector<float>(int channel, int frames)>;
  // How many of the newest input frames one measure takes.
  static constexpr int measured_frames = 4096;
  // Keys of the two selections in a mapping's event.
  static constexpr int analyzer_parameter_key = 0;
  static constexpr int band_parameter_key = 1;

  audio_analysis_interface();
  ~audio_analysis_interface() override;
  audio_analysis_interface(const audio_analysis_interface&) = delete;
  audio_analysis_interface& operator=(const audio_analysis_interface&) = delete;

  int get_type() const override { return 16; }
  // The module's name, also its name as a source of mappings.
  std::string get_name() const override { return get_io_module_string_from_type(get_type()); }
  // Its mappings onto a clip's items follow that clip: active while it plays.
  bool is_dynamic() const override { return true; }
  // The active flag, stored as it is set; the host sets it before each
  // update, and while it is clear the analyzers measure nothing.
  void set_enabled(bool on) override { active_ = on; }
  bool is_enabled() const override { return active_; }
  // The two selections, no analyzer and no band chosen, with the choices
  // the present analyzers offer; value range 0..1.
  oxel::mapping::external_event_data get_default_external_event() const override;
  // Rebuilds the event's choices; true when both selections were there.
  bool update_parameter_states(oxel::mapping::external_event_data& event) override;

  // The analyzer and band choices of one mapping's event from the present
  // analyzers: the analyzer kept when it still exists (else "None"), the
  // band nearest to the one chosen before. An event lacking either
  // selection is left as it is.
  void update_parameter_choices(oxel::mapping::external_event_data& event) const;
  // Rebuilds the choices of every mapping of this source.
  void announce_parameters();

  // The analyzer slots in order; an emptied slot stays in place.
  const std::vector<std::optional<analyzer>>& get_analyzers() const { return analyzers_; }
  // The analyzer with that id, or null; valid until the analyzers change.
  analyzer* find_analyzer(int id);
  // Adds an analyzer in a new slot, then runs the change callbacks.
  void add_analyzer(analyzer added);
  // Empties the slot of the first analyzer with that id, then runs the
  // change callbacks; nothing when none has it.
  void remove_analyzer(int id);
  // Switches the analyzer with that id on or off, then runs the change
  // callbacks; nothing when none has it.
  void set_analyzer_enabled(int id, bool on);
  // Its name (an empty one is refused), input channel (from 0) and gain
  // (from 0), each followed by the change callbacks; nothing when no
  // analyzer has the id or the value is refused.
  void rename_analyzer(int id, const std::string& name);
  void set_analyzer_channel(int id, int channel);
  void set_analyzer_gain(int id, double gain);
  // Run when the analyzers change and when the settings are restored.
  oxel::callback_list<void()>& get_change_callbacks() { return change_callbacks_; }

  // A new analyzer as the page adds it: the next free id, "Analyzer " and
  // that id, the eight octave bands from 63 to 8000 Hz, channel 0.
  analyzer make_new_analyzer() const;
  // Every enabled analyzer measures its bands on `input` at `sample_rate`
  // (no samples: silence); a disabled one keeps its levels.
  void measure(const sample_source& input, int sample_rate);

  // Once per step: the base update, then, while the module is active, a
  // measure of the running audio device's input, then the page's levels.
  void update() override;
  void reset() override;
  void build_ui(oxel::oglui::container* page) override;
  void update_ui() override;
  void on_ui_event(const oxel::oglui::event& e) override;
  // The section of the project: the active flag and each analyzer. A
  // section with a value that cannot be read changes nothing and fails the
  // stream at that value (the host then keeps its text).
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  // Page item ids, from the page's id.
  static constexpr int add_button = 1;
  static constexpr int rows_box = 2;
  static constexpr int first_row = 100;
  static constexpr int row_ids = 10;
  static constexpr int row_toggle = 0;
  static constexpr int row_levels = 1;
  static constexpr int row_remove = 2;
  static constexpr int row_name = 3;
  static constexpr int row_channel = 4;
  static constexpr int row_gain = 5;
  // The gain slider's range.
  static constexpr double most_gain = 10.0;
  static constexpr int most_rows = 80;

 private:
  void rebuild_rows(oxel::oglui::container& rows);
  void show_levels();
  // The id of the analyzer on page row `row`, or -1.
  int analyzer_on_row(int row) const;

  bool active_ = false;
  int page_id_ = -1;
  bool rows_outdated_ = true;
  std::vector<std::optional<analyzer>> analyzers_;
  oxel::callback_list<void()> change_callbacks_;
  std::unique_ptr<oxel::callback_handle> announce_on_change_;
};
