// Saving the current layer's picture as a PNG file.
#include <GL/glew.h>

#include <algorithm>
#include <string>

#include "oxel/file_utils.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/picture/picture.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace oxel::show {
namespace {

// A part of a file name: no folder separators, no drive colon.
std::string file_name_part(std::string text) {
  // One character replaces one, so the length stays the same: "Intro: A/B" becomes "Intro- A-B".
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
  return text;
}

}  // namespace

// Returns the path of the written file, or an empty string if there was nothing to read or the
// write failed. Reads through OpenGL, so the calling thread needs a current context.
std::string show_interface::save_layer_picture() {
  auto* log = singleton<log_manager>::get_instance();
  sequence* current = get_sequence_interface().find_sequence(get_sequence_interface().current_sequence_id);
  if (current == nullptr) {
    log->add_message("show_interface::save_current_layer_picture() : invalid sequence", WARNING, "timeline");
    return {};
  }
  layer* row = current->get_current_layer();
  if (row == nullptr) return {};
  gl::texture* source = &row->output_texture;
  const auto clip = row->get_current_container();
  if (clip && clip->state.mm == clip_kind_master) {
    sub_sequence* screen = current->get_current_sub_sequence();
    // Without a current sub-sequence the source is null, and the check below ends the save.
    source = screen != nullptr ? &screen->get_output_texture() : nullptr;
  }
  if (source == nullptr || !source->is_valid()) return {};

  const int width = source->get_width();
  const int height = source->get_height();
  picture<4> pixels(width, height);
  gl::framebuffer reader(0);
  // glReadPixels reads from the bound framebuffer, so the texture is attached to a temporary one
  // first.
  reader.bind();
  reader.attach_texture(*source, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Four channels of one byte match picture<4>; a row of 3 pixels takes 12 bytes with no padding.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  reader.detach_texture(0);
  reader.unbind();

  // One time value supplies both date and time, so the name can't mix two days around midnight.
  const date_time now = snapshot_clock ? snapshot_clock() : date_time::get_local_time();
  // A time text such as 14:05:09 would turn into 14-05-09. Saves with equal layer name, date and
  // time texts get the same path.
  const std::string name = "snapshot_" + file_name_part(row->name) + "_" + file_name_part(now.to_string()) + "_" +
                           file_name_part(now.get_time_string());
  const std::string& folder = singleton<system::folder_registry>::get_instance()->get_folder(snapshot_folder_id);
  const std::string path = file_utils::build_path(folder, name, ".png");
  // The read-back's first row is the bottom of the picture; the writer puts
  // the last row first, so the file comes out upright.
  if (!picture<4>::write_png(path, pixels)) {
    log->add_message("show_interface::save_current_layer_picture() : unable to write " + path, WARNING, "timeline");
    return {};
  }
  media::media_system* media = get_media_system();
  // Sent after the write succeeded, so the file exists when the event arrives. Without a media
  // system or user interface the picture is still saved and its path returned.
  if (media != nullptr && singleton<oglui::oglui_interface>::exists()) {
    // The File Manager's import event: the picture joins the media library.
    oglui::event written(0, media->get_controller().get_base_id() + media::media_controller::import_files_offset);
    written.event_type = 0;
    written.b_value = true;
    written.s_value = path;
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(written);
  }
  return path;
}

}  // namespace oxel::show
