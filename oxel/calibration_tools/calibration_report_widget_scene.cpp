// The report viewer's 3D view: device frustums coloured by their error, the
// reconstructed points, the reference crosses and the selected views' boxes.
#include <GL/glew.h>

#include <string>

#include "oxel/calibration/multi_view_calibration_report.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

namespace {

// Colour of a reference cross whose point has no entry among the report's reference point errors.
constexpr calibration::report_color blue{0.0, 0.0, 1.0, 1.0};

}  // namespace

// Rebuilds the vertex lists from the given report, so calling it again replaces the old geometry
// instead of adding to it. draw_scene() draws these lists as they stand until the next call.
void calibration_report_widget::build_scene_content(const calibration::multi_view_calibration_report& report,
                                                    double scale) {
  const std::map<std::uint64_t, calibration::error_statistics> statistics = report.get_reprojection_statistics();
  const auto& devices = report.get_calibration().get_devices();
  const auto& points = report.get_calibration().get_points();
  frustums_.clear();
  for (const auto& [id, device] : devices) {
    const auto s = statistics.find(id);
    // A device without statistics counts as error 0 and gets the colour of a perfect view. It
    // still has a frustum, because the loop walks the devices and not the statistics.
    const double mean = s != statistics.end() ? s->second.mean : 0.0;
    const auto lines = calibration::frustum_vertices(device, calibration::view_error_color(scale * mean));
    frustums_.insert(frustums_.end(), lines.begin(), lines.end());
  }
  points_.clear();
  for (const auto& [id, p] : points) {
    gl::vertex_3f v;
    v.x = static_cast<float>(p[0]);
    v.y = static_cast<float>(p[1]);
    v.z = static_cast<float>(p[2]);
    points_.push_back(v);
  }
  references_.clear();
  const auto& errors = report.get_reference_point_errors();
  // Walks the priors rather than the errors, so a known point that has no error yet still shows
  // its cross. An error of 0.07 becomes 7 after the factor 100 and is coloured against the limits
  // 0, 5 and 10.
  for (const auto& [id, prior] : report.get_problem().point_priors) {
    const auto e = errors.find(id);
    const auto cross = calibration::reference_cross(
        prior.position, e != errors.end() ? calibration::error_color(100.0 * e->second, 0.0, 5.0, 10.0) : blue);
    references_.insert(references_.end(), cross.begin(), cross.end());
  }
  calibration::report_framing framing;
  // The flag is tested first, so no framing is computed without a request. If frame_result()
  // returns false the flag stays set, and the next fill tries again.
  if (recentre_ && calibration::frame_result(devices, points, framing)) {
    viewer_->look_at({framing.eye[0], framing.eye[1], framing.eye[2]},
                     {framing.centre[0], framing.centre[1], framing.centre[2]});
    recentre_ = false;
  }
}

// Works on the saved report_, not on the one last passed to build_scene_content(). The view's id
// is read from the row's name cell because a row's number changes with the sort.
void calibration_report_widget::build_selection_boxes() {
  selection_boxes_.clear();
  const auto& devices = report_->get_calibration().get_devices();
  for (int row : views_table_->get_selection().get_selected_rows()) {
    const std::string& id_text = views_table_->get_cell(calibration::report_column::name, row).id_text;
    // std::stoull throws on an empty string, so a row without an id has to be skipped here.
    if (id_text.empty()) continue;
    const auto device = devices.find(std::stoull(id_text));
    // A selected view that the report has no calibrated device for gets no box.
    if (device == devices.end()) continue;
    const auto box = calibration::device_box_vertices(device->second);
    selection_boxes_.insert(selection_boxes_.end(), box.begin(), box.end());
  }
}

void calibration_report_widget::draw_scene() {
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  // These are named objects so that they live until the function returns, after the last draw
  // call.
  const gl::state_keeper point_smooth(gl::graphic_state::point_smooth);
  const gl::state_keeper line_smooth(gl::graphic_state::line_smooth);
  const gl::state_keeper point_size(gl::graphic_state::point_size);
  const gl::state_keeper line_width(gl::graphic_state::line_width);
  const gl::state_keeper colour(gl::graphic_state::current_color);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  gfx.set_point_size(7.0f);
  gfx.set_line_width(5.0f);
  gfx.set_color(1.0f, 1.0f, 1.0f, 1.0f);
  // The same vertices are drawn twice, first as dots at the corners and then taken in pairs as the
  // lines between them.
  gfx.draw_colored_vertices(frustums_, GL_POINTS);
  gfx.draw_colored_vertices(frustums_, GL_LINES);
  gfx.set_color(1.0f, 1.0f, 1.0f, 1.0f);
  gfx.draw_vertices_3d(points_, GL_POINTS);
  gfx.set_color(0.0f, 0.0f, 1.0f, 1.0f);
  gfx.draw_colored_vertices(references_, GL_LINES);
  // Rebuilt on every draw, so a changed selection shows in the next frame without any
  // notification.
  build_selection_boxes();
  gfx.set_color(1.0f, 1.0f, 1.0f, 1.0f);
  gfx.draw_colored_vertices(selection_boxes_, GL_LINES);
}

}  // namespace oxel::oglui
