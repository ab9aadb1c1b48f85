/*
 * Provides the fixture shared by tests of the curve editor panel. SetUp starts the toolkit,
 * creates the panel, adds one curve and installs a callback that records each delivered event
 * before the editor may act on it. Tests then compare the widget's curve with the stored one
 * through the two point accessors.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/event.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::gl::splines::test {

inline constexpr int base_id = 5000;
inline constexpr int curve_id = 7;

// Both handles start on the point itself; with interpolation 1 the editor moves them to their
// places.
inline control_point curve_point(double x, double y) {
  control_point p;
  p.position = vector2d(x, y);
  p.ease_in = p.ease_out = p.position;
  p.interpolation = 1;
  return p;
}

// An editor named "Gamma" whose panel was created at base id 5000, showing
// curve 7 through (0, 0), (0.5, 0.5) and (1, 1); delivered toolkit events
// are collected and, when `forward_events_` is set, handed to the editor.
class curve_editor_fixture : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    // The toolkit comes first because create() registers the panel with it; TearDown releases them
    // in the reverse order.
    oglui_fixture::SetUp();
    editor_ = std::make_unique<curve_editor_interface>("Gamma");
    editor_->create(base_id);
    curve_entry entry;
    entry.active = 1;
    entry.id = curve_id;
    entry.name = "gamma";
    for (const vector2d& p : {vector2d(0.0, 0.0), vector2d(0.5, 0.5), vector2d(1.0, 1.0)})
      entry.curve.control_points.push_back(curve_point(p.x(), p.y()));
    for (int i = 0; i < 3; ++i) entry.curve.control_points[i].id = i;
    editor_->add_curve(entry);
    editor_->refresh_widget();
    oglui::test::ui().set_event_callback([this](oglui::event& e) {
      // Records a copy before the editor sees the event.
      events_.push_back(e);
      if (forward_events_) editor_->process_event(e);
      return true;
    });
  }
  void TearDown() override {
    editor_.reset();
    oglui_fixture::TearDown();
  }

  // An event of one of the panel's items.
  static oglui::event panel_event(int offset, int type = oglui::event_type::value_changed) {
    oglui::event e;
    e.id = base_id + offset;
    e.event_type = type;
    return e;
  }
  curve_editor_widget& widget() { return *editor_->get_widget(); }
  // Refers to the widget's live points, whereas stored_points() returns a copy taken at the call.
  const std::vector<control_point>& widget_points() { return widget().get_curve().curve.control_points; }
  std::vector<control_point> stored_points() { return editor_->get_curve(curve_id).control_points; }

  std::unique_ptr<curve_editor_interface> editor_;
  std::vector<oglui::event> events_;
  bool forward_events_ = true;
};

}  // namespace oxel::gl::splines::test
