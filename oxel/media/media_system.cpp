/*
 * Owns the media preferences, library, callbacks and parts, and saves and loads them as one text
 * section. The constructor builds four parts and links them back to this object; start makes the
 * undo part, passes on the timer choice and initialises all five in a fixed order. Preferences and
 * callbacks go in and out as copies under one recursive mutex. Loading parses into locals first,
 * puts them in place together once the closing tag is met, and then posts a refresh task.
 */
#include "oxel/media/media_system.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_undo_module.h"
#include "oxel/media/media_view.h"
#include "oxel/media/media_task_refresh_library.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

media_system::media_system()
    : view_(std::make_unique<media_view>()),
      controller_(std::make_unique<media_controller>()),
      task_manager_(std::make_unique<media_task_manager>()),
      network_manager_(std::make_unique<media_network_manager>()) {
  // The back pointers are set once all four parts exist; the undo part gets its own in start.
  for (media_system_module* part : std::initializer_list<media_system_module*>{
           view_.get(), controller_.get(), task_manager_.get(), network_manager_.get()})
    part->set_media_system(this);
}

media_system::~media_system() {
  // The undo part first, then the network manager, then the task manager.
  undo_module_.reset();
  // Both managers are released here, while the other parts still exist: members are destroyed only
  // after this body ends.
  network_manager_->release();
  task_manager_->release();
}

void media_system::start(bool run_timers) {
  // A second call does nothing, so its run_timers value is ignored too.
  if (started_) return;
  started_ = true;
  undo_module_ = std::make_unique<media_undo_module>();
  undo_module_->set_media_system(this);
  // The timer choice must reach both managers before the loop below, since initialize is where
  // they start their timers.
  task_manager_->set_timer_enabled(run_timers);
  network_manager_->set_timer_enabled(run_timers);
  for (media_system_module* part : std::initializer_list<media_system_module*>{
           view_.get(), controller_.get(), task_manager_.get(), network_manager_.get(), undo_module_.get()})
    part->initialize();
}

void media_system::update() {
  // Before start there is no undo part, and the call does nothing.
  if (undo_module_) undo_module_->update();
}

media_system_preferences media_system::get_system_preferences() const {
  std::lock_guard lock(mutex_);
  return preferences_;
}

void media_system::set_system_preferences(const media_system_preferences& preferences) {
  std::lock_guard lock(mutex_);
  preferences_ = preferences;
  preferences_changed_ = true;
}

bool media_system::are_preferences_changed() const {
  std::lock_guard lock(mutex_);
  return preferences_changed_;
}

media_system_callbacks media_system::get_callbacks() const {
  std::lock_guard lock(mutex_);
  // The caller gets a copy and can run the functions after the mutex is released.
  return callbacks_;
}

void media_system::set_callbacks(const media_system_callbacks& callbacks) {
  std::lock_guard lock(mutex_);
  callbacks_ = callbacks;
}

namespace {

// Reads the view record at the start of a "<view>" element's text into
// `view`; what follows the record (less the record's own last line break)
// becomes `extra`. Without a record the whole text is extra and the view
// stays as it was.
void parse_view_text(const std::string& text, media_view& view, std::string& extra) {
  std::istringstream probe(text);
  std::string first;
  // The tag must stand alone as a word: with text joined to it, the whole input counts as extra.
  if (!(probe >> first) || first != "<media_view>") {
    extra = text;
    return;
  }
  // A second stream is needed because the probe has already consumed the opening tag that
  // view.read expects.
  std::istringstream in(text);
  view.read(in);
  if (in.fail()) {
    extra.clear();
    return;
  }
  // tellg gives -1 once the stream has hit its end, which means nothing follows the record.
  // Otherwise, if reading stopped just before "\nabc", extra becomes "\nabc" and the next line
  // makes it "abc".
  extra = in.tellg() < 0 ? std::string() : text.substr(static_cast<std::size_t>(in.tellg()));
  if (!extra.empty() && extra.front() == '\n') extra.erase(0, 1);
}

}  // namespace

std::string media_system::get_view_text() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  view_->write(out);
  // What follows the view record is kept as read, less what would not read
  // back the same: the CRs ending its lines, or the whole of it when a line
  // would close the view.
  const std::string extra = detail::without_line_end_crs(view_extra_);
  if (detail::is_writable_free_text(extra, "</view>")) out << extra;
  return out.str();
}

void media_system::write(std::ostream& out) const {
  std::lock_guard lock(mutex_);
  // The line breaks around the tags matter: read compares whole whitespace-separated words, so a
  // tag joined to other text would not be recognised.
  out << "<media_system>\n" << "<system_preferences>\n";
  preferences_.write(out);
  out << "\n</system_preferences>\n" << "<library>\n";
  library_.write(out);
  // get_view_text locks mutex_ again on this thread, which works only because the mutex is
  // recursive.
  out << "\n</library>\n" << "<view>\n" << get_view_text() << "\n</view>\n" << "\n</media_system>\n";
}

bool media_system::read(std::istream& in) {
  if (!detail::take_open_tag(in, "<media_system>")) return false;
  // The preferences, view and extra text start from the present values, so a section without their
  // element puts the same back. The library contents start as a default record instead, and that
  // is what replaces the library when there is no <library> element.
  media_system_preferences preferences = get_system_preferences();
  media_library::contents contents;
  media_view view;
  view.copy_records(*view_);
  std::string view_extra;
  {
    std::lock_guard lock(mutex_);
    view_extra = view_extra_;
  }
  std::string token;
  while (in && token != "</media_system>") {
    if (!(in >> token)) break;
    if (token == "<system_preferences>") {
      preferences.read(in);
      detail::expect_token(in, "</system_preferences>", "media_system::read");
    } else if (token == "<library>") {
      media_library::read_contents(in, contents);
      detail::expect_token(in, "</library>", "media_system::read");
    } else if (token == "<view>") {
      parse_view_text(detail::read_free_text(in, "</view>"), view, view_extra);
    }
  }
  // Reaching the end of the stream right after the closing tag is fine, because fail() ignores the
  // end-of-file bit.
  if (token != "</media_system>" || in.fail()) {
    log_error.begin_message("media") << "media_system::read : the <media_system> section is cut or broken; the "
                                        "media library and its preferences are kept as they were"
                                     << log_end;
    return false;
  }
  {
    // One hold of the mutex covers all the replacements, so a thread that takes it sees the old
    // section or the new one, not a mix.
    std::lock_guard lock(mutex_);
    preferences_ = preferences;
    view_->copy_records(view);
    view_extra_ = view_extra;
    library_.replace_contents(std::move(contents));
  }
  task_manager_->post_task(std::make_shared<media_task_refresh_library>(preferences.monitored_directories), false);
  return true;
}

}  // namespace oxel::media
