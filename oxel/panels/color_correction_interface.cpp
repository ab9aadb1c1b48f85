/*
 * Keeps the colour corrections the panel works with: the lists per target, the stored ones, the
 * looks in force and the one being edited. New corrections for a target are recorded in any case,
 * but they reach the panel only when that target is the current one. Applying a correction puts a
 * copy of it into the target's look, which get_look hands out. Separately, it keeps a list of
 * exposed parameters and reports their addition, value changes and removal to registered
 * callbacks.
 */
#include "oxel/panels/color_correction_interface.h"

#include <algorithm>
#include <utility>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/log_stream.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/panels/color_correction_hue_wheel.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"

namespace oxel {

namespace {

// Returned by reference for unknown targets, so they must outlive the calls.
const std::vector<std::shared_ptr<color_correction>> no_corrections;
const std::string no_name;

}  // namespace

color_correction_look::color_correction_look(std::shared_ptr<color_correction> correction_p)
    : correction(std::move(correction_p)) {}

color_correction_interface::color_correction_interface() = default;

int color_correction_interface::add_exposable_parameter_callback(exposable_parameter_callback callback) {
  // Handles only count up, so the handle of a removed callback does not come to name a later one.
  const int handle = next_callback_handle_++;
  exposable_callbacks_.emplace_back(handle, std::move(callback));
  return handle;
}

void color_correction_interface::remove_exposable_parameter_callback(int handle) {
  std::erase_if(exposable_callbacks_, [handle](const auto& entry) { return entry.first == handle; });
}

// The kind is 0 for changed values, 1 for an added parameter and 2 for a removed one. A callback
// removed during the round is still called in it, and one added during it waits for the next.
void color_correction_interface::notify_exposable_parameter(const auto_parameter* parameter, int kind) {
  // A callback may register or remove callbacks: call a copy of the list.
  const auto callbacks = exposable_callbacks_;
  for (const auto& entry : callbacks)
    if (entry.second) entry.second(parameter, kind);
}

void color_correction_interface::add_exposable_parameter(std::shared_ptr<auto_parameter> parameter) {
  if (!parameter) return;
  exposable_.push_back(parameter);
  notify_exposable_parameter(parameter.get(), 1);
}

bool color_correction_interface::set_exposable_parameter_values(std::int64_t id, const std::vector<double>& values) {
  const auto found = std::find_if(exposable_.begin(), exposable_.end(), [id](const auto& p) { return p->id == id; });
  if (found == exposable_.end()) return false;
  // Held while the callbacks run, should one of them withdraw it.
  const std::shared_ptr<auto_parameter> changed = *found;
  // Component k is addressed as parameter id + k: for id 40, three values go to 40, 41 and 42.
  // Surplus values are ignored, and components without a value keep theirs.
  for (std::size_t k = 0; k < values.size() && k < static_cast<std::size_t>(changed->get_component_count()); ++k) {
    oglui::event e(oglui::type_slider, changed->id + static_cast<int>(k), 0);
    e.event_type = oglui::event_type::value_changed;
    e.value_type = oglui::value_type::real;
    // All value fields are filled, since the parameter's type decides which one is read: 0.7
    // arrives as 0.7, 0 and true.
    e.d_value = values[k];
    e.i_value = static_cast<int>(values[k]);
    e.b_value = values[k] > 0.5;
    apply_auto_parameter_event(changed.get(), changed->id + static_cast<int>(k), e);
  }
  // Sent once after all components are written, so that callbacks do not see a half-changed
  // vector.
  notify_exposable_parameter(changed.get(), 0);
  return true;
}

void color_correction_interface::remove_exposable_parameter(std::int64_t id) {
  const auto found = std::find_if(exposable_.begin(), exposable_.end(),
                                  [id](const auto& p) { return p->id == id; });
  if (found == exposable_.end()) return;
  // Keeps the parameter alive for the callbacks, which run when it has already left the list.
  const std::shared_ptr<auto_parameter> removed = *found;
  exposable_.erase(found);
  notify_exposable_parameter(removed.get(), 2);
}

std::shared_ptr<color_correction> color_correction_interface::make_clip_correction() {
  return std::make_shared<color_correction>(0);
}

std::shared_ptr<color_correction> color_correction_interface::create_cc(std::shared_ptr<color_correction> source) {
  if (!source) {
    log_warning.begin_message("color.correction") << "color_correction_interface::create_cc : Invalid CC." << log_end;
    return nullptr;
  }
  // A full copy: unlike copy_settings_from, it also takes over the name, target and id.
  auto copy = std::make_shared<color_correction>(*source);
  copy->curves.update_identity_flag();
  // Copies come and go with clips: the list forgets the dropped ones each
  // time it has doubled since it last did, so that a copy costs the same
  // however many clips the show holds.
  if (live_corrections_.size() >= std::max<std::size_t>(16, 2 * swept_corrections_)) {
    std::erase_if(live_corrections_, [](const std::weak_ptr<color_correction>& c) { return c.expired(); });
    swept_corrections_ = live_corrections_.size();
  }
  // Held weakly, so the list does not keep a copy alive once its owners drop it.
  live_corrections_.push_back(copy);
  return copy;
}

std::vector<std::shared_ptr<color_correction>> color_correction_interface::get_live_corrections() const {
  std::vector<std::shared_ptr<color_correction>> live;
  // lock tests and takes ownership in one step, so a returned correction cannot expire. Expired
  // entries are skipped here and erased only by create_cc.
  for (const std::weak_ptr<color_correction>& c : live_corrections_)
    if (std::shared_ptr<color_correction> alive = c.lock()) live.push_back(std::move(alive));
  return live;
}

std::unique_ptr<undo_action> color_correction_interface::make_inverse_action(const undo_action&) {
  return nullptr;
}

void color_correction_interface::apply_action(const undo_action&) {}

// Target ids and names, exposed parameters and callbacks are left as they are.
void color_correction_interface::clear() {
  current_.reset();
  target_corrections_.clear();
  stored_.clear();
  looks_.clear();
  preview_source_mode_ = 0;
}

void color_correction_interface::set_panel_visible(bool visible) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::item* panel = singleton<oglui::oglui_interface>::get_instance()->get_item(base_id_, oglui::type_any);
  if (panel != nullptr) panel->set_visible(visible);
}

void color_correction_interface::apply_correction(const color_correction& correction) {
  // The look owns its copy, so later edits to the argument show only after another call. For a
  // known target just the correction is replaced and the rest of the look stays.
  auto copy = std::make_shared<color_correction>(correction);
  const auto found = looks_.find(correction.target);
  if (found == looks_.end())
    looks_.emplace(correction.target, color_correction_look(std::move(copy)));
  else
    found->second.correction = std::move(copy);
}

// Null when nothing has been applied to the target. The pointer leads into looks_, so it must not
// be kept across clear.
const color_correction_look* color_correction_interface::get_look(int target) const {
  const auto found = looks_.find(target);
  return found == looks_.end() ? nullptr : &found->second;
}

bool color_correction_interface::apply_stored_correction(int id, color_correction& correction) {
  const auto found = stored_.find(id);
  if (found == stored_.end() || !found->second) return false;
  // The target is not copied, so the look updated next is that of the caller's correction. An
  // unknown id returns false and changes nothing.
  correction.copy_settings_from(*found->second);
  apply_correction(correction);
  return true;
}

void color_correction_interface::store_correction(const color_correction& correction, int id) {
  // An id already in use is overwritten in place, so holders of that stored correction see the new
  // settings.
  std::shared_ptr<color_correction>& stored = stored_[id];
  if (!stored) stored = std::make_shared<color_correction>(0);
  stored->copy_settings_from(correction);
  stored->id = id;
  stored->target = 0;
}

void color_correction_interface::set_target_corrections(int target, const std::string& name,
                                                        std::vector<std::shared_ptr<color_correction>> corrections,
                                                        std::shared_ptr<color_correction> correction) {
  target_corrections_[target] = std::move(corrections);
  // A target outside the name table still gets its corrections, but no name.
  if (target >= 0 && target < target_count) target_names_[static_cast<std::size_t>(target)] = name;
  if (target != current_target_) return;
  // Compared before the move below empties the argument. The test is on the pointer: the same
  // object with edited values counts as unchanged and causes neither a panel refresh nor a new
  // look.
  const bool changed = correction != current_;
  current_ = std::move(correction);
  if (!changed) return;
  update_oglui();
  if (current_) apply_correction(*current_);
}

// Unlike set_target_corrections, this refreshes the panel even for the same correction and leaves
// the target's look alone.
void color_correction_interface::set_target(int target, std::shared_ptr<color_correction> correction,
                                            std::vector<int> correction_ids, const std::string& label) {
  target_ids_[target] = std::move(correction_ids);
  if (target >= 0 && target < target_count) target_names_[static_cast<std::size_t>(target)] = label;
  if (target != current_target_) return;
  current_ = std::move(correction);
  update_oglui();
}

const std::vector<int>& color_correction_interface::get_target_ids(int target) const {
  static const std::vector<int> none;
  const auto found = target_ids_.find(target);
  return found == target_ids_.end() ? none : found->second;
}

const std::vector<std::shared_ptr<color_correction>>& color_correction_interface::get_target_corrections(
    int target) const {
  const auto found = target_corrections_.find(target);
  return found == target_corrections_.end() ? no_corrections : found->second;
}

const std::string& color_correction_interface::get_target_name(int target) const {
  if (target < 0 || target >= target_count) return no_name;
  return target_names_[static_cast<std::size_t>(target)];
}

// The angle is in degrees, as hue_wheel::make expects; without a current correction, or for
// another item, the mark rests at 0, the top.
double color_correction_interface::get_wheel_hue(int item_id) const {
  if (!current_) return 0.0;
  const int offset = item_id - base_id_;
  if (offset == shadows_wheel_offset) return current_->shadows_hue;
  if (offset == midtones_wheel_offset) return current_->midtones_hue;
  if (offset == highlights_wheel_offset) return current_->highlights_hue;
  return 0.0;
}

void color_correction_interface::draw_hue_wheel(int item_id, double x, double y, double size, float alpha) const {
  hue_wheel::make(x, y, size, get_wheel_hue(item_id), alpha).draw();
}

}  // namespace oxel
