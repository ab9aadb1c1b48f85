#include "oxel/shadow/shadow_engine.h"

#include <string>

#include "oxel/shadow/shadow_text_internal.h"

namespace oxel::shadow {

void shadow_engine::set_flags(std::int32_t mask, bool on, bool reset) {
  if (reset) record_types_ = 0;
  if (on)
    record_types_ |= mask;
  else
    record_types_ &= ~mask;
}

void shadow_engine::fit_surface(std::int32_t recorded_width, std::int32_t recorded_height,
                                std::int32_t current_width, std::int32_t current_height) {
  recorded_width_ = recorded_width;
  recorded_height_ = recorded_height;
  scale_x_ = scale_y_ = 1.0;
  offset_x_ = offset_y_ = 0.0;
  // A surface without area has no proportions to keep.
  if (recorded_width <= 0 || recorded_height <= 0 || current_width <= 0 || current_height <= 0) return;
  const double recorded_aspect = static_cast<double>(recorded_width) / recorded_height;
  const double current_aspect = static_cast<double>(current_width) / current_height;
  if (recorded_aspect > current_aspect) {
    scale_y_ = current_aspect / recorded_aspect;
    offset_y_ = (1.0 - scale_y_) * 0.5;
  } else if (recorded_aspect < current_aspect) {
    scale_x_ = recorded_aspect / current_aspect;
    offset_x_ = (1.0 - scale_x_) * 0.5;
  }
}

std::ostream& shadow_engine::write(std::ostream& out, const shadow_engine& engine) {
  out << "<shadow_engine>\n"
      << "<pt>\n" << engine.play_types_ << "\n</pt>\n"
      << "<rt>\n" << engine.record_types_ << "\n</rt>\n"
      << "<pio>\n" << engine.tracker_id_offset_ << "\n</pio>\n"
      << "\n</shadow_engine>\n";
  return out;
}

std::istream& shadow_engine::read(std::istream& in, shadow_engine& engine) {
  if (!xml_utils::read_open_tag(in, "shadow_engine")) return in;
  std::string token;
  while (in >> token && token != "</shadow_engine>") {
    if (token == "<pt>") {
      std::int32_t play_types = engine.play_types_;
      xml_utils::read_close_tag(in, "pt", play_types);
      engine.set_play_types(play_types);
    } else if (token == "<rt>") {
      xml_utils::read_close_tag(in, "rt", engine.record_types_);
    } else if (token == "<pio>") {
      xml_utils::read_close_tag(in, "pio", engine.tracker_id_offset_);
    }
  }
  detail::check_closing_tag(token, "</shadow_engine>");
  return in;
}

}  // namespace oxel::shadow
