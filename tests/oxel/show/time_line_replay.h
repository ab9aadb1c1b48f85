#pragma once

// The replay-and-undo check of the timeline's handlers: a test builds two
// shows alike, sends its toolkit events to the first, and then
//  - `expect_replay_matches` replays every event, as handled (with the
//    values the handler wrote into it), on the second show with the network
//    flag set: both `<sequence_interface>` texts must be the same;
//  - `expect_undo_restores` undoes every recorded step, last first: each
//    undo must give back the text from before its step.
// The same check serves the clip editor's handlers: a fixture that overrides
// `dispatch` sends the events to each side's `editor` instead.
// The show-wide id counters only count upwards, so undo cannot bring them
// back: their elements are left out of the compared texts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show::test_support {

class time_line_replay_test : public show_test {
 protected:
  static constexpr int base = 20000000;

  struct side {
    std::unique_ptr<show_data> data;
    std::unique_ptr<time_line> line;
    std::unique_ptr<layer_interface> editor;
    int updates = 0;
  };

  void SetUp() override {
    show_test::SetUp();
    undo()->clear();
    undo()->is_enable_ = true;
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
  }
  void TearDown() override {
    undo()->clear();
    local.editor.reset();
    remote.editor.reset();
    local.line.reset();
    local.data.reset();
    remote.line.reset();
    remote.data.reset();
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
    show_test::TearDown();
  }

  static undo_manager* undo() { return singleton<undo_manager>::get_instance(); }

  // Builds both shows with `build`, each from the same id counters.
  void make_shows(const std::function<void(show_data&, time_line&)>& build) {
    const counters start = counters::read();
    make_side(local, build);
    after_build_ = counters::read();
    start.write();
    make_side(remote, build);
    after_build_.write();
  }

  // The event to the local timeline's handlers, in the order of its chain.
  bool send(oglui::event e) {
    const std::string before = text_of(local);
    const std::size_t recorded = undo()->get_undo_count();
    const bool claimed = dispatch(local, e);
    sent_.push_back(e);
    if (undo()->get_undo_count() > recorded) steps_.push_back(before);
    return claimed;
  }
  oglui::event make_event(int offset, int type = oglui::event_type::button_pressed) const {
    oglui::event e;
    e.event_type = type;
    e.id = base + offset;
    return e;
  }

  void expect_replay_matches() {
    const std::size_t recorded = undo()->get_undo_count();
    const counters local_now = counters::read();
    after_build_.write();
    for (oglui::event e : sent_) {
      e.network_event = true;
      dispatch(remote, e);
    }
    EXPECT_EQ(undo()->get_undo_count(), recorded) << "a replayed event records nothing";
    expect_same_text(text_of(remote), text_of(local));
    local_now.write();
  }

  void expect_undo_restores() {
    ASSERT_EQ(undo()->get_undo_count(), steps_.size());
    for (std::size_t k = steps_.size(); k-- > 0;) {
      SCOPED_TRACE("undo of step " + std::to_string(k + 1));
      undo()->undo();
      expect_same_text(text_of(local), steps_[k]);
    }
  }

  // Undoes the last recorded step at once: the text before it comes back.
  void expect_last_step_undoes() {
    ASSERT_FALSE(steps_.empty());
    ASSERT_EQ(undo()->get_undo_count(), steps_.size());
    undo()->undo();
    expect_same_text(text_of(local), steps_.back());
    steps_.pop_back();
    sent_.pop_back();
  }

  // The texts are long: a mismatch shows the lines around the first difference.
  static void expect_same_text(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    std::istringstream a(actual), e(expected);
    std::vector<std::string> context;
    std::string la, le;
    int line = 0;
    while (true) {
      const bool more_a = static_cast<bool>(std::getline(a, la));
      const bool more_e = static_cast<bool>(std::getline(e, le));
      ++line;
      if (!more_a && !more_e) break;
      if (more_a != more_e || la != le) {
        std::string shown;
        for (const std::string& c : context) shown += "  " + c + "\n";
        ADD_FAILURE() << "texts differ at line " << line << " after:\n"
                      << shown << "actual:   " << (more_a ? la : "<end>") << "\nexpected: " << (more_e ? le : "<end>");
        return;
      }
      context.push_back(la);
      if (context.size() > 12) context.erase(context.begin());
    }
  }

  // The show's `<sequence_interface>` text without the id counters.
  static std::string text_of(const side& s) {
    std::ostringstream out;
    write_sequence_interface(out, s.data->sequence_iface);
    return without_id_counters(out.str());
  }

  // The text without its elements <next_generate_NAME>VALUE</next_generate_NAME>
  // (NAME of lower-case letters and '_', VALUE without '<') and the line end
  // after each. Scanned by hand: the sends of a test take the text before and
  // after each event, which a regular expression made the bulk of their time.
  static std::string without_id_counters(const std::string& text) {
    static const std::string open = "<next_generate_";
    static const std::string close = "</next_generate_";
    // The end of [a-z_]+ followed by '>' from `at`, past the '>'; npos when none.
    const auto name_end = [&text](std::size_t at) {
      std::size_t end = at;
      while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
      return end > at && end < text.size() && text[end] == '>' ? end + 1 : std::string::npos;
    };
    std::string kept;
    kept.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
      const std::size_t value = name_end(at + open.size());
      if (value == std::string::npos) continue;
      const std::size_t value_end = text.find('<', value);
      if (value_end == std::string::npos || text.compare(value_end, close.size(), close) != 0) continue;
      std::size_t end = name_end(value_end + close.size());
      if (end == std::string::npos) continue;
      if (end < text.size() && text[end] == '\n') ++end;
      kept.append(text, copied, at - copied);
      copied = end;
      at = end - 1;
    }
    kept.append(text, copied, std::string::npos);
    return kept;
  }

  virtual bool dispatch(side& s, oglui::event& e) {
    time_line& line = *s.line;
    return line.compositions_callback(e) || line.all_layers_callback(e) || line.layers_callback(e) ||
           line.containers_callback(e);
  }

  side local;
  side remote;

 private:
  struct counters {
    int sub_sequence = 0, layer = 0, container = 0;
    static counters read() {
      return {next_generate_sub_sequence_id, next_generate_layer_id, next_generate_container_id};
    }
    void write() const {
      next_generate_sub_sequence_id = sub_sequence;
      next_generate_layer_id = layer;
      next_generate_container_id = container;
    }
  };

  void make_side(side& s, const std::function<void(show_data&, time_line&)>& build) {
    s.data = std::make_unique<show_data>();
    s.line = std::make_unique<time_line>();
    s.line->ui_id_base = base;
    s.line->set_show_data(s.data.get());
    s.line->set_update_callback([&s](const type::show_update_event&) { ++s.updates; });
    s.editor = std::make_unique<layer_interface>();
    s.editor->ui_id_base = base;
    s.editor->set_show_data(s.data.get());
    s.editor->set_update_callback([&s](const type::show_update_event&) { ++s.updates; });
    build(*s.data, *s.line);
  }

  counters after_build_;
  std::vector<oglui::event> sent_;
  std::vector<std::string> steps_;
};

}  // namespace oxel::show::test_support
