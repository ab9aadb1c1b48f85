/*
 * Builds two toolkit windows, the about window and the notices window that its button toggles.
 * create_about_window loads and uploads the banner picture when needed, then calls
 * add_about_texts, which fills the window and builds the second one. Both windows are looked up by
 * id in the toolkit first, so repeated creation adds no duplicates, while the picture and its
 * texture stay in function statics, apart from the windows. The upload needs a current GL context.
 */
#include "header/about_window.h"

#include <GL/glew.h>

#include <algorithm>

#include "header/menu_window_support.h"
#include "header/program_folders.h"
#include "header/varelo_project_data.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/picture/picture.h"
#include "oxel/system/folder_registry.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

// Loaded at most once per process, while the main context is current.
oxel::picture<4>& about_picture() {
  static oxel::picture<4> picture;
  return picture;
}

oxel::gl::texture_rectangle& about_texture() {
  static oxel::gl::texture_rectangle texture;
  return texture;
}

}  // namespace

void create_about_window() {
  oglui_interface* ui = toolkit();
  if (ui->get_container(about_window_id, type_widget) != nullptr) return;
  auto* about = new widget("About", about_window_id, true, true, false);
  about->set_size(640, 486);
  about->set_margin(8);

  oxel::picture<4>& picture = about_picture();
  // An empty picture means not yet loaded or failed earlier, so a failed read is tried again if
  // the window is ever rebuilt.
  if (picture.width() <= 0 || picture.height() <= 0) {
    const std::string& skin = oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(folder_skin);
    // A missing file is logged by the reader; the window opens without its picture.
    if (!oxel::picture<4>::read_png(skin + about_picture_file, picture, true)) picture = oxel::picture<4>();
  }
  oxel::gl::texture_rectangle& texture = about_texture();
  // Uploads only a picture that has pixels, and only while there is no valid texture, so a rebuilt
  // window reuses the earlier one.
  if (picture.width() > 0 && picture.height() > 0 && !texture.is_valid())
    texture.create(picture.width(), picture.height(), picture.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false);
  auto* banner = new icon("", invalid_id);
  if (texture.is_valid()) banner->set_texture(texture, true);
  banner->set_keep_aspect_ratio(true);
  about->add_item(banner);

  add_about_texts(about);
  ui->add_container(about);
}

void add_about_texts(container* about) {
  if (about == nullptr) return;
  about->add_item(new label(Varelo::data::version_text, invalid_id));
  about->add_item(new label("Copyright (c) the Varelo-Drevan developers. All rights reserved.", invalid_id));
  about->add_item(new label("This program uses third party libraries under their own licences.", invalid_id));
  about->add_item(new line(300, 8, 1.0f, false, invalid_id));
  auto* more = new button("More Copyrights", more_copyrights_id);
  more->set_tooltip("Show additional third party copyright notices");
  item::set_event_callback(more, [](const event& e) {
    if (e.event_type == event_type::button_pressed) toggle_notices_window();
  });
  about->add_item(more);

  oglui_interface* ui = toolkit();
  // The button above is added in any case; an existing notices window is kept as it is, without a
  // second copy of the text.
  if (ui->get_container(notices_window_id, type_widget) != nullptr) return;
  auto* notices = new widget("Additional third party copyright notices", notices_window_id, false, true, false);
  notices->set_size(640, 486);
  ui->add_container(notices);
  notices->set_spacing(4);
  notices->set_max_size(notices_max_width, notices_max_height);

  auto* text = new label("", invalid_id);
  text->set_text_mode(7);
  text->set_width(400);
  text->set_alignment(1, 1);
  text->set_label(third_party_notices());
  // In edit mode a label is as wide as its text (plus the caret's room).
  text->set_editable(true);
  text->set_edit_mode(true);
  // Must be read before edit mode goes off, since only then does the width follow the text instead
  // of the 400 set above.
  const vector2i measured = text->get_size();
  text->set_size(measured.x(), text->get_size().y());
  text->set_edit_mode(false);
  text->set_editable(false);
  // A minimum above the maximum would let the window grow past it.
  notices->set_min_size(std::min(text->get_width() + 20, notices_max_width), notices_max_height);
  notices->add_item(text);
}

// Looks the window up on each call instead of keeping a pointer, and returns false when
// add_about_texts has not built it; true says that it was hidden or brought to the front, not
// which.
bool toggle_notices_window() {
  container* notices = toolkit()->get_container(notices_window_id, type_widget);
  if (notices == nullptr) return false;
  if (notices->is_visible())
    notices->hide();
  else
    toolkit()->set_foreground_container(notices);
  return true;
}

}  // namespace menu_windows
