// Which camera picture is the picture of a code frame. A frame is drawn,
// then put out by every place that shows its projector; a camera can see it
// only from then on, so only a picture the camera took after that is of the
// frame, and only once the projector to camera delay has passed. A picture
// that still shows the frame before (the camera delivered its old picture
// again, where this camera would have shown the change) or that is no
// inverse of the frame it should invert is taken again; a frame whose picture cannot be had within the limits ends the
// run, saying why, and solves nothing.
#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::calibration {

void structured_light_auto_calibration::set_pattern_place(const void* place) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  pattern_place_ = place;
}

void structured_light_auto_calibration::put_out_pattern(const void* place) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  showings_.put_out(place, timing::get_precise_time_us(), now_ms());
}

std::int32_t structured_light_auto_calibration::current_output_projector() const {
  const slac_preset_data* view = const_cast<structured_light_auto_calibration*>(this)->get_current_view();
  if (view == nullptr || current_output_index_ < 0 ||
      static_cast<std::size_t>(current_output_index_) >= view->output_id_list.size())
    return -1;
  return view->output_id_list[static_cast<std::size_t>(current_output_index_)].projector_id;
}

std::optional<double> structured_light_auto_calibration::current_frame_seen_after(std::int32_t delay_ms) {
  const std::int32_t projector = current_output_projector();
  // No output of the view is used: no frame is shown, nor stored.
  if (projector < 0) return -std::numeric_limits<double>::infinity();
  const std::string frame = "code frame " + std::to_string(frame_index_);
  if (const std::optional<slac_frame_showings::showing> shown = showings_.shown(projector, frame_index_)) {
    if (now_ms() - shown->at_ms <= delay_ms) {
      wait_reason_ = "the camera delay after " + frame + " came out did not pass";
      return std::nullopt;
    }
    return shown->at_us;
  }
  if (!showings_.is_shown_here(projector)) {
    bool peers = false;
    {
      const std::lock_guard<std::recursive_mutex> network_lock(sender_mutex_);
      peers = !peer_address_.empty();
    }
    // The servers the run's position goes to show it: the delay alone tells.
    if (peers) return -std::numeric_limits<double>::infinity();
    wait_reason_ = "no output of this server showed " + frame;
    return std::nullopt;
  }
  wait_reason_ = frame + " did not come out on every output that shows the projector";
  return std::nullopt;
}

void structured_light_auto_calibration::watch_frame_wait() {
  const std::array<std::int32_t, 3> key{current_camera_index_, current_output_index_, frame_index_};
  if (key == wait_key_) return;
  wait_key_ = key;
  wait_since_ms_ = now_ms();
  wait_reason_.clear();
  picture_retakes_ = 0;
}

void structured_light_auto_calibration::refuse_when_waited_too_long(std::int32_t delay_ms) {
  const std::int32_t limit = std::max(frame_wait_limit_ms, 10 * delay_ms);
  if (now_ms() - wait_since_ms_ <= limit) return;
  const std::string why = wait_reason_.empty() ? "code frame " + std::to_string(frame_index_) + " was never taken"
                                               : wait_reason_;
  refuse_acquisition(why + " within " + std::to_string(limit / 1000) + " s");
}

bool structured_light_auto_calibration::accept_frame_picture(const slac_preset_data& view) {
  const std::array<std::int32_t, 3> key{current_camera_index_, current_output_index_, frame_index_};
  int& unchanged = unchanged_pictures_[{view.input_id, current_output_index_}];
  if (frame_index_ == 0) {
    picture_checks_.restart();
    unchanged = 0;
    stepped_back_from_ = -1;
  }
  std::string wrong;
  const bool follows = previous_key_[0] == key[0] && previous_key_[1] == key[1] && previous_key_[2] == key[2] - 1;
  if (follows) {
    std::array<std::int32_t, 2> size{0, 0};
    if (current_output_index_ >= 0 && static_cast<std::size_t>(current_output_index_) < view.output_id_list.size())
      size = view.output_id_list[static_cast<std::size_t>(current_output_index_)].output_resolution;
    const code_picture_checks::judgement verdict =
        picture_checks_.judge(code_, frame_index_, size[0], size[1], previous_picture_, view.last_frame,
                              picture_retakes_ + 1 > picture_retake_limit);
    if (!verdict.note.empty()) {
      singleton<log_manager>::get_instance()->add_message(verdict.note, INFO, "SLAC");
      ++unchanged;
    }
    wrong = verdict.wrong;
    if (verdict.retake_from >= 1 && stepped_back_from_ != frame_index_) {
      // The picture kept for that frame may be of the frame before it: the
      // sequence is shown and taken again from there, then this frame.
      const std::int32_t from = verdict.retake_from;
      const auto before = std::find_if(kept_pictures_.begin(), kept_pictures_.end(),
                                       [&](const auto& kept) { return kept.first == from - 1; });
      if (before != kept_pictures_.end()) {
        stepped_back_from_ = frame_index_;
        picture_checks_.step_back(from);
        singleton<log_manager>::get_instance()->add_message(
            wrong + ": its frame " + std::to_string(from) + " showed no change from frame " +
                std::to_string(from - 1) + " and is taken again, and the frames after it",
            INFO, "SLAC");
        previous_picture_ = before->second;
        kept_pictures_.erase(std::next(before), kept_pictures_.end());
        frame_index_ = from;
        previous_key_[2] = from - 1;
        step_time_ms_ = now_ms();
        return false;
      }
    }
    if (verdict.late) {
      // Every picture kept so far shows the frame before its own, or some
      // do: the camera delivers its pictures later than the delay allows
      // for, by up to the time from one frame to the next.
      const slac_preset* preset = current_state();
      const std::int32_t delay = extra_delay_ms_ + (preset != nullptr ? preset->cam_delay : 0);
      const std::int32_t enough = delay + std::max<std::int32_t>(now_ms() - previous_taken_ms_, 1);
      const std::string which = verdict.late_at_some_frames ? "some showing the frame before their own"
                                                            : "each showing the frame before its own";
      refuse_acquisition(wrong + ": the camera's pictures are late, " + which + "; set a camera delay "
                         "(\"Delay/Latency (ms)\" in the SLAC Settings) of " + std::to_string(enough) +
                         " ms or more, against " + std::to_string(delay) + " ms now");
      return false;
    }
  }
  if (!wrong.empty()) {
    if (++picture_retakes_ > picture_retake_limit) {
      refuse_acquisition(wrong + ", taken " + std::to_string(picture_retakes_) + " times");
      return false;
    }
    singleton<log_manager>::get_instance()->add_message(wrong + ": taken again", INFO, "SLAC");
    // The next picture a camera delay later, and newer than this one.
    step_time_ms_ = now_ms();
    return false;
  }
  previous_picture_ = view.last_frame;
  previous_key_ = key;
  // Far enough back for a doubted inverse pair and the frames after it.
  if (frame_index_ == 0) kept_pictures_.clear();
  kept_pictures_.emplace_back(frame_index_, view.last_frame);
  while (kept_pictures_.size() > 4) kept_pictures_.pop_front();
  previous_taken_ms_ = now_ms();
  return true;
}

void structured_light_auto_calibration::refuse_acquisition(const std::string& why) {
  refuse_run("its camera's pictures could not be matched to its code frames", why);
}

void structured_light_auto_calibration::refuse_run(const std::string& reason, const std::string& why) {
  std::string name = std::to_string(current_output_projector());
  if (scene_link_ != nullptr) {
    const slac_scene_device device = scene_link_->get_device(current_output_projector());
    if (!device.name.empty()) name = device.name;
  }
  singleton<log_manager>::get_instance()->add_message(
      "Projector \"" + name + "\" was unable to auto-calibrate : " + reason + " (" + why + ").", WARNING, "SLAC");
  projector_solve_outcome outcome;
  outcome.device = "Projector \"" + name + "\"";
  // The report's line says what failed; its tooltip, which frame and why.
  outcome.reason = "was unable to auto-calibrate: " + reason;
  outcome.detail = why + ".";
  run_outcomes_.push_back(outcome);
  stop();
}

}  // namespace oxel::calibration
