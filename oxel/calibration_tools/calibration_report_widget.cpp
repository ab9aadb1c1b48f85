#include "oxel/calibration_tools/calibration_report_widget.h"

namespace oxel::oglui {

calibration_report_widget::calibration_report_widget(const std::string& name, int id)
    : widget(name, id, false, false, true) {}

calibration_report_widget::~calibration_report_widget() {
  if (deleted_) deleted_();
}

}  // namespace oxel::oglui
