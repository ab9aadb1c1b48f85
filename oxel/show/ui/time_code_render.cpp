// The time-code panel's frame step: reading the time-code inputs and
// drawing the selected input's code into the display texture.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "oxel/font/font_manager.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/io/midi_interface.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::show {
namespace {

// The "Preview" view of the Time Code window, which shows the display picture.
constexpr int preview_offset = 71;
// Milliseconds for which the display stays red after a code change; see get_display_color.
constexpr double change_highlight_ms = 200.0;

// The local clock as HHMMSSFF at the input's rate: frames = milliseconds /
// (1000000 / fps). A rate of 0 or above 1000000 (a damaged show) would
// divide by zero: frame 0, with one warning per input.
std::int64_t system_clock_code(const date_time& now, const time_code_parameters& input) {
  std::int64_t frames = 0;
  // fps is in thousandths of a frame per second, so step is the length of one frame in whole
  // milliseconds: 25000 gives 40, and 480 ms is then frame 12.
  const int step = input.fps > 0 ? 1000000 / input.fps : 0;
  if (step > 0) {
    frames = now.milliseconds / step;
  } else {
    static std::set<int> warned;
    // insert reports true only the first time an id is seen, which keeps a call made on each frame
    // from flooding the log.
    if (warned.insert(input.id).second) {
      singleton<log_manager>::get_instance()->add_message(
          "time_code_interface::render_ltc : time code input " + std::to_string(input.id) + " has frame rate " +
              std::to_string(input.fps) + ", frame 0 used",
          WARNING, "show.time_code");
    }
  }
  // Each field takes two decimal digits. 13:05:09 with frame 12 gives (130000 + 500 + 9) * 100 +
  // 12 = 13050912, the layout get_display_text takes apart again.
  return (static_cast<std::int64_t>(now.hour) * 10000 + now.minute * 100 + now.second) * 100 + frames;
}

}  // namespace

// Runs in two stages. The first reads each input that has a decoder and stores its code and
// stamps, whether or not the panel can be seen. The second draws the selected input into an
// off-screen texture and then puts that texture on the preview, and is skipped while the preview
// is not displayed.
void time_code_interface::render_ltc() {
  show_data* data = get_show_data();
  if (data == nullptr) return;
  for (auto& [input_id, decoder] : decoders) {
    time_code_parameters* input = data->time_codes.find_time_code(input_id);
    if (input == nullptr || decoder == nullptr) continue;
    // Set before the enable test, so that a disabled or stopped input also carries the present
    // state; the display colour depends on it.
    input->running = ltc_running;
    const bool on = ltc_running && input->enable;
    decoder->enable(on);
    // An input that is off keeps its last code and stamps.
    if (!on) continue;
    decoder->set_frame_rate(input->fps / 1000.0);
    decoder->set_device(input->device);
    decoder->set_channel(input->channel);
    // Starts from the stored code, so a mode that brings no new one leaves it as it was. The stamp
    // defaults to now, and only the decoder of mode 0 supplies its own.
    std::int64_t code = input->current_timecode;
    std::int64_t stamp = timing::get_precise_time_ms();
    switch (input->mode) {
      case 0:
        code = decoder->get_last_code();
        stamp = decoder->get_last_stamp();
        break;
      case 1: {
        // An input that is missing or does not open keeps its last code.
        io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
        if (midi.get_time_code(input->midi) != nullptr) code = midi.get_input_time_code(input->midi);
        break;
      }
      case 2:
        code = system_clock_code(local_clock ? local_clock() : date_time::get_local_time(), *input);
        break;
      default:
        break;
    }
    // The comparison must come before the new code is stored, or no change would ever be seen. The
    // change is stamped with the present time, not the decoder's stamp, because get_display_color
    // measures its age against the same clock.
    if (code != input->current_timecode) input->last_change_stamp = timing::get_precise_time_ms();
    input->current_timecode = code;
    input->last_code_stamp = stamp;
  }

  // The lookup asks for type_widget_gl, which is what the static cast relies on.
  auto* preview = static_cast<oglui::widget_gl*>(
      singleton<oglui::oglui_interface>::get_instance()->get_item(item_id + preview_offset, oglui::type_widget_gl));
  if (preview == nullptr || !preview->is_displayed()) return;

  // The texture is allocated again only when it is absent or its size differs, not on each frame.
  if (!texture.is_created() || texture.get_width() != display_width || texture.get_height() != display_height)
    texture.allocate(display_width, display_height, GL_RGB8);
  if (!display_framebuffer) display_framebuffer = std::make_unique<gl::framebuffer>(0);
  gl::framebuffer& target = *display_framebuffer;
  target.bind();
  target.attach_texture(texture, 0);
  target.push_viewport(0, 0, display_width, display_height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one texture pixel, with the origin at the top left and y growing downward.
  glOrtho(0.0, display_width, display_height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Both switches are read before they are changed, so that they can be put back after the text is
  // drawn.
  const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean blend_was_on = glIsEnabled(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  const std::array<double, 4> color = get_display_color();
  glColor4d(color[0], color[1], color[2], color[3]);
  const gl::font_style style("trebuc", 48);
  font_manager* fonts = singleton<font_manager>::get_instance();
  const std::string text = get_display_text();
  const int width = fonts->get_text_width(text, style);
  // Half the space left over goes before the text: a width of 200 in a texture of 600 starts at
  // 200.
  fonts->create_text(text, static_cast<float>(display_width - width) / 2.0f, static_cast<float>(display_height), style,
                     6);
  // The current colour is GL state that outlives the text, so it is set back to white.
  glColor4d(1.0, 1.0, 1.0, 1.0);

  if (!blend_was_on) glDisable(GL_BLEND);
  if (depth_was_on) glEnable(GL_DEPTH_TEST);
  // Each matrix stack is popped in its own mode, matching the two pushes above. Modelview comes
  // last and stays the current mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  target.pop_viewport();
  target.detach_texture(0);
  target.unbind();

  // The picture fills the preview.
  preview->update_content_size();
  // Read after update_content_size, so the picture fits the present size of the preview. The max
  // calls below keep the quad at least 1 by 1 when the area is empty.
  const oglui::vector2i area = preview->get_content_size();
  preview->begin_draw(false);
  glColor4d(1.0, 1.0, 1.0, 1.0);
  texture.draw(0.0f, 0.0f, static_cast<float>(std::max(1, area.x())), static_cast<float>(std::max(1, area.y())),
               false, false, false);
  preview->end_draw();
}

std::string time_code_interface::get_display_text() const {
  show_data* data = get_show_data();
  time_code_parameters* input = data != nullptr ? data->time_codes.find_time_code(selected_id) : nullptr;
  // No show or no selected input displays as 00:00:00:00, and so does a negative code, whose
  // remainders would otherwise print minus signs.
  std::int64_t code = input != nullptr ? input->get_show_timecode(input->fps, false) : 0;
  if (code < 0) code = 0;
  char text[32];
  // Takes the code apart in pairs of digits from the left: 13050912 becomes 13:05:09:12. The
  // remainders hold each field to two digits, so the text is 11 characters long and fits the
  // buffer.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", static_cast<int>(code / 1000000 % 100),
                static_cast<int>(code / 10000 % 100), static_cast<int>(code / 100 % 100), static_cast<int>(code % 100));
  return text;
}

std::array<double, 4> time_code_interface::get_display_color() const {
  show_data* data = get_show_data();
  const time_code_parameters* input = data != nullptr ? data->time_codes.find_time_code(selected_id) : nullptr;
  if (input == nullptr) return {1.0, 1.0, 1.0, 1.0};
  // Tested before the change highlight, so an input that has just been stopped or disabled turns
  // grey at once, even if its code changed a moment ago. The running flag is the one render_ltc
  // stored.
  if (!input->running || !input->enable) return {0.5, 0.5, 0.5, 0.5};
  if (static_cast<double>(timing::get_precise_time_ms() - input->last_change_stamp) < change_highlight_ms)
    return {1.0, 0.0, 0.0, 1.0};
  return {1.0, 1.0, 1.0, 1.0};
}

}  // namespace oxel::show
