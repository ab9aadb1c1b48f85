/*
 * Keeps one "enable" switch in step between a member, a toggle on the module's page and a saved
 * record, and starts the headset on the first live frame. build_ui must run before events arrive,
 * because the page id it stores is the base from which item ids are computed and decoded. Events
 * and read_xml change the member, while update_ui carries it back to the toggle. Connecting to a
 * runtime is left to the derived class through initialise.
 */
#include "oxel/io/headset_module.h"

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace {

// Tests for existence first, so that update_ui gets a null it can check when there is no toolkit.
oxel::oglui::oglui_interface* toolkit() {
  using oxel::oglui::oglui_interface;
  return oxel::singleton<oglui_interface>::exists() ? oxel::singleton<oglui_interface>::get_instance() : nullptr;
}

}  // namespace

headset_module::headset_module(std::string channel, std::string record_tag)
    : channel_(std::move(channel)), record_tag_(std::move(record_tag)), oglui_base_id_(oxel::oglui::invalid_id) {}

void headset_module::configured_planes(double& near_plane, double& far_plane) {
  const oxel::config_singleton* config = oxel::singleton<oxel::config_singleton>::get_instance();
  near_plane = config->get_gl_near_plane();
  far_plane = config->get_gl_far_plane();
}

bool headset_module::begin_live_frame() {
  if (!live_) {
    // Set before the attempt, so a failing initialise runs once and not on each frame.
    // end_live_period clears it, which lets the next period try again.
    live_ = true;
    // A module that failed stays skipped for the rest of the period.
    if (!is_initialised()) initialise();
  }
  return is_initialised();
}

void headset_module::build_ui(oxel::oglui::container* page) {
  namespace oglui = oxel::oglui;
  if (page == nullptr) return;
  // Stored before any item is made, since item ids are offsets from it: page id 500 gives the
  // toggle id 502.
  oglui_base_id_ = page->get_id();
  page->delete_all_items(false);
  page->set_margin(8);
  page->set_spacing(8);
  page->add_item(new oglui::toggle("enable", oglui_base_id_ + enable_toggle, enabled_));
  add_page_items(*page);
  update_ui();
}

void headset_module::update_ui() {
  namespace oglui = oxel::oglui;
  oglui::oglui_interface* ui = toolkit();
  if (oglui_base_id_ < 0 || ui == nullptr) return;
  // The page, then its "enable" inside it; a page or switch that is gone ends the refresh.
  auto* page = dynamic_cast<oglui::container*>(ui->get_item(oglui_base_id_, oglui::type_widget));
  if (page == nullptr) return;
  if (auto* on = dynamic_cast<oglui::toggle*>(page->find_item(oglui_base_id_ + enable_toggle, oglui::type_toggle)))
    on->set_value(enabled_);
}

void headset_module::on_ui_event(const oxel::oglui::event& e) {
  OXEL_ASSERT(oglui_base_id_ >= 0, "oglui_base_id_ >= 0");
  if (oglui_base_id_ == oxel::oglui::invalid_id) return;
  // Undoes the sum made in build_ui: event id 502 on page 500 gives 2, the toggle. Other offsets
  // go to the derived module.
  const int offset = e.id - oglui_base_id_;
  if (offset == enable_toggle)
    enabled_ = e.b_value;
  else
    on_page_event(offset, e);
}

std::istream& headset_module::read_xml(std::istream& in) {
  namespace xml = oxel::xml_utils;
  if (!xml::read_open_tag(in, record_tag_)) return in;
  const xml::record_scope record([this] { return "headset module <" + record_tag_ + ">"; }, channel_);
  std::streampos before = in.tellg();
  std::string token;
  if (in >> token && token == "<en>") {
    xml::read_close_tag(in, "en", enabled_);
    // The return point moves past <en>, so a rewind gives back only the token after it and the
    // switch just read is kept.
    before = in.tellg();
    in >> token;
  }
  // A record cut short leaves the next token (the host's closing tag) in place.
  if (!xml::check_closing_tag(xml::token_met(in, token), xml::get_close_tag(record_tag_), __FILE__, __LINE__)) {
    // The error state has to go first, because seekg does nothing on a stream whose fail bit is
    // set.
    in.clear();
    in.seekg(before);
  }
  return in;
}

std::ostream& headset_module::write_xml(std::ostream& out) {
  out << "<" << record_tag_ << ">\n";
  out << "<en> " << enabled_ << " </en>\n";
  out << "</" << record_tag_ << ">\n";
  return out;
}
