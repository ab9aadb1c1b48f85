#pragma once

#include <functional>
#include <string>

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

// The viewer of the multi-view calibration's report, shown in the "SLAC"
// window or in a "Calibration Report" window of its own. The report owns it
// and fills it; it starts empty and hidden. Whoever holds it is told when
// the toolkit deletes it with its container.
class calibration_report_widget : public widget {
 public:
  calibration_report_widget(const std::string& name, int id);
  ~calibration_report_widget() override;
  calibration_report_widget(const calibration_report_widget&) = delete;
  calibration_report_widget& operator=(const calibration_report_widget&) = delete;

  void set_deleted_callback(std::function<void()> callback) { deleted_ = std::move(callback); }

 private:
  std::function<void()> deleted_;
};

}  // namespace oxel::oglui
