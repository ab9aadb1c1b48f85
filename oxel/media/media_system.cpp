#include "oxel/media/media_system.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_undo_module.h"
#include "oxel/media/media_task_refresh_library.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

media_system::media_system()
    : module_(std::make_unique<media_system_module>(*this)),
      task_manager_(std::make_unique<media_task_manager>()),
      network_manager_(std::make_unique<media_network_manager>()) {
  module_->set_media_system(this);
}

media_system::~media_system() {
  module_->set_task_sink(nullptr);
  // The undo module first, then the network manager, then the task manager.
  undo_module_.reset();
  network_manager_.reset();
  task_manager_.reset();
}

void media_system::start(bool run_timers) {
  if (started_) return;
  started_ = true;
  task_manager_->initialize(this, run_timers);
  network_manager_->initialize(this, run_timers);
  // Registered with the undo manager only by a media system that runs tasks.
  undo_module_ = std::make_unique<media_undo_module>(*this);
  module_->set_task_sink([this](std::shared_ptr<media_task> task, bool forward) {
    if (forward) network_manager_->post_task(*task);
    task_manager_->post_task(task);
  });
}

void media_system::update() {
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
  if (!(probe >> first) || first != "<media_view>") {
    extra = text;
    return;
  }
  std::istringstream in(text);
  view.read(in);
  if (in.fail()) {
    extra.clear();
    return;
  }
  extra = in.tellg() < 0 ? std::string() : text.substr(static_cast<std::size_t>(in.tellg()));
  if (!extra.empty() && extra.front() == '\n') extra.erase(0, 1);
}

}  // namespace

media_view media_system::get_view() const {
  std::lock_guard lock(mutex_);
  return view_;
}

void media_system::set_view(const media_view& view) {
  std::lock_guard lock(mutex_);
  view_ = view;
}

std::string media_system::get_view_text() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  view_.write(out);
  // What follows the view record is kept as read, less what would not read
  // back the same: the CRs ending its lines, or the whole of it when a line
  // would close the view.
  const std::string extra = detail::without_line_end_crs(view_extra_);
  if (detail::is_writable_free_text(extra, "</view>")) out << extra;
  return out.str();
}

void media_system::write(std::ostream& out) const {
  std::lock_guard lock(mutex_);
  out << "<media_system>\n" << "<system_preferences>\n";
  preferences_.write(out);
  out << "\n</system_preferences>\n" << "<library>\n";
  library_.write(out);
  out << "\n</library>\n" << "<view>\n" << get_view_text() << "\n</view>\n" << "\n</media_system>\n";
}

bool media_system::read(std::istream& in) {
  if (!detail::take_open_tag(in, "<media_system>")) return false;
  media_system_preferences preferences = get_system_preferences();
  media_library::contents contents;
  media_view view = get_view();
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
  if (token != "</media_system>" || in.fail()) {
    log_error.begin_message("media") << "media_system::read : the <media_system> section is cut or broken; the "
                                        "media library and its preferences are kept as they were"
                                     << log_end;
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    preferences_ = preferences;
    view_ = view;
    view_extra_ = view_extra;
    library_.replace_contents(std::move(contents));
  }
  module_->post_task(std::make_shared<media_task_refresh_library>(preferences.monitored_directories), false);
  return true;
}

bool media_system::on_event(const oglui::event& e) {
  if (e.type != 0 || e.id != ui_id_base + import_file_offset) return false;
  // The dialog answers a selection of several files with their paths joined by '|'.
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= e.s_value.size()) {
    std::size_t bar = e.s_value.find('|', start);
    if (bar == std::string::npos) bar = e.s_value.size();
    if (bar > start) paths.push_back(e.s_value.substr(start, bar - start));
    start = bar + 1;
  }
  if (paths.empty()) return true;
  imported_paths_.insert(imported_paths_.end(), paths.begin(), paths.end());
  // A started system imports the files with their follow-up work (conversion,
  // refresh, ...); before the start the names only join the library.
  if (started_) {
    module_->import_files(paths, {}, true);
    return true;
  }
  for (const std::string& path : paths) {
    const auto slash = path.find_last_of("/\\");
    library_.put_media(media::make_named(slash == std::string::npos ? path : path.substr(slash + 1)));
  }
  return true;
}

}  // namespace oxel::media
