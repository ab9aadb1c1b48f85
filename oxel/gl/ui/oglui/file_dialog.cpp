// The file dialog's life: construction, polling, pointer resizing and notices.
#include "oxel/gl/ui/oglui/file_dialog.h"

#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/program_folders.h"
#include "oxel/timing/clock.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

constexpr int poll_interval_ms = 1000;
constexpr int button_row_margin = 6;
namespace vk = platform::window::vk;

// Looked up at each call instead of being kept in the dialog.
oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

}  // namespace

// These four are shared by every file dialog in the process, so a setting changed in one is what
// the next one starts with.
int file_dialog::sort_mode = 0;
file_dialog_view_settings file_dialog::view_settings;
std::map<std::string, std::string> file_dialog::last_folders;
file_dialog::folder_store file_dialog::kept_folders;

// `kind_` joins title and mode, so "Open" with mode 1 becomes "Open|1" and dialogs with one title
// but different modes remember separate folders. The view is built before the buttons, and layout
// runs before centring, which needs the final size.
file_dialog::file_dialog(const std::string& title, int id, bool blocks_shortcuts,
                         const message_box_button& confirm, const message_box_button& cancel,
                         const message_box_button& third, const std::vector<file_filter>& file_types,
                         int mode_p, const std::string& start_folder)
    : message_box(title, id, view_settings.position, blocks_shortcuts),
      mode(mode_p),
      file_types_(file_types),
      kind_(title + "|" + std::to_string(mode_p)) {
  has_file_types_ = !file_types_.empty() && mode != choose_folder;
  drop_strings_accepted_ = {detail::file_browser_string, detail::folder_tree_string};
  // The two roots are made-up folder entries: their path is a display name, not a place on disk,
  // and their times and size are 0.
  computer_root_ = std::make_shared<file_browser_entry>(detail::computer_name, detail::computer_name,
                                                        true, 0, 0, "", 0, 0);
  network_root_ = std::make_shared<file_browser_entry>(detail::network_name, detail::network_name,
                                                       true, 0, 0, "", 0, 0);
  // The first dialog of a kind in a session opens where the last session left it.
  if (!last_folders.contains(kind_) && kept_folders.load)
    if (std::string kept = kept_folders.load(kind_); !kept.empty()) last_folders[kind_] = std::move(kept);
  const auto remembered = last_folders.find(kind_);
  // Both candidates are tested because a remembered or requested folder may have been removed
  // since; the process's current directory is the last resort.
  const std::string start = remembered != last_folders.end() && win32::is_directory(remembered->second)
                                ? remembered->second
                            : win32::is_directory(start_folder) ? start_folder
                                                                : win32::get_current_directory();
  auto* content = new detail::view_widget("", false, true);
  content->set_scroll_modes(scroll_mode::when_needed, scroll_mode::never);
  build_view(content);
  content_ = content;
  add_item(content_);
  refresh_drives(win32::get_file_time_now());
  open_folder(start, false);

  buttons_[0] = confirm;
  buttons_[1] = cancel;
  if (mode == open_files) buttons_[2] = third;
  build_content_buttons();

  refresh_file_list();
  layout();
  last_check_time_ = win32::get_file_time_now();
  last_poll_time_ = timing::get_system_time_ms();

  // A position of (-1, -1) means no dialog has been placed yet. Only then is it centred: a width
  // of 800 on a 1920 screen gives x = 960 - 400 = 560. Storing the result makes later dialogs skip
  // this and open at the shared position.
  if (view_settings.position == vector2i(-1, -1)) {
    set_position_policy(position_policy::absolute);
    set_position(ui().get_screen_width() / 2 - get_width() / 2,
                 ui().get_screen_height() / 2 - get_height() / 2);
    view_settings.position = position_;
  }
  close_button_ = true;
  close_button_style_ = 12;
}

// Keeps the place the user moved the dialog to, for the next one; the size is stored while
// dragging, in on_mouse.
file_dialog::~file_dialog() { view_settings.position = position_; }

// Both `content_` and `message_` are emptied around build_content and put back after it, so
// whatever it stored in `content_` is replaced by the view.
void file_dialog::build_content_buttons() {
  // The message box's row without a message: the view is already the content.
  const item* before = items_.empty() ? nullptr : items_.back();
  const std::string message = message_;
  message_.clear();
  item* content = content_;
  content_ = nullptr;
  build_content();
  content_ = content;
  message_ = message;
  // A different last item means that build_content added a row; otherwise the existing items keep
  // their margin and position.
  if (!items_.empty() && items_.back() != before) {
    if (container* row = as_container(items_.back())) {
      row->set_margin(button_row_margin);
      row->set_position_policy(position_policy::bottom_right);
    }
  }
}

void file_dialog::focus_file_name() {
  if (!file_name_field_) return;
  ui().set_focus_item(file_name_field_);
  file_name_field_->set_edit_mode(true);
}

// Polling is driven by drawing, so a dialog that is not drawn does not look at the disk. The
// comparison is strict: 1000 ms after the last poll nothing happens, at 1001 it refreshes.
void file_dialog::draw(const vector2i& origin, float alpha) {
  const std::uint64_t now_ms = timing::get_system_time_ms();
  if (now_ms - last_poll_time_ > poll_interval_ms) {
    // File time is read before the refresh, so the stored check time is never later than the
    // moment the look at the disk began.
    const std::uint64_t now = win32::get_file_time_now();
    refresh_drives(now);
    refresh_current_folder(now, false);
    last_check_time_ = now;
    // Read again instead of reusing `now_ms`, so a slow refresh does not count towards the
    // interval. Without this, one that takes 3 seconds would be repeated on the very next frame.
    last_poll_time_ = timing::get_system_time_ms();
  }
  message_box::draw(origin, alpha);
}

bool file_dialog::on_mouse(mouse_state& mouse) {
  // The base class goes first, so the size stored and laid out below already includes what this
  // drag changed.
  const bool handled = message_box::on_mouse(mouse);
  if (mouse.state == mouse_action::drag) {
    view_settings.size = get_size();
    layout();
  }
  return handled;
}

// Marks the dialog closed and invisible without deleting it.
void file_dialog::hide() {
  open_ = false;
  set_visible(false);
}

void file_dialog::show_notice(const std::string& message) {
  // Repeated failures (a vanished folder polled every second) must not stack boxes.
  for (container* c : ui().get_modal_containers()) {
    // The type test has to precede the static_cast, which checks nothing itself.
    if (c->get_type() != type_message_box) continue;
    const auto* box = static_cast<const message_box*>(c);
    // Only an open box with the same title and text counts, so a notice can appear again once
    // dismissed, and different messages get boxes of their own.
    if (box->is_open() && box->get_title() == detail::notice_title && box->get_message() == message)
      return;
  }
  auto* box = new message_box(detail::notice_title, message, invalid_id, ui().get_mouse_position(), true,
                              message_box_button("OK", 0, event(), vk::enter));
  // Centred after construction because the box's width and height are needed; the mouse position
  // passed above is only provisional.
  box->set_position(ui().get_screen_width() / 2 - box->get_width() / 2,
                    ui().get_screen_height() / 2 - box->get_height() / 2);
  ui().push_modal_container(box, false);
}

}  // namespace oxel::oglui
