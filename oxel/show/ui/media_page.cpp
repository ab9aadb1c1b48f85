// The Clip Editor's page of a Media clip: what the library knows of the file,
// the in and out points, play modes and play position, speed, volume, the
// playback options and the media list of the clip's playlist.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::show {
namespace {

// Item offsets of the page.
enum media_page_offset : int {
  // The page's widget ids are ui_id_base plus these offsets, and layer_interface::on_media_event
  // subtracts the base and switches on the same numbers as literals. Changing a value here without
  // changing its case there leaves the widget's events unrouted or sends them to another edit.
  volume_item = 157,
  file_label_item = 159,
  in_point_item = 181,
  out_point_item = 185,
  duration_label_item = 187,
  resolution_label_item = 188,
  thumbnail_item = 189,
  speed_item = 192,
  media_free_run_item = 179,
  frame_accurate_item = 180,
  frame_blending_item = 184,
  // These three must stay consecutive and in this order, because the event handler stores offset -
  // 221 in parameter 18: loop writes 0, once writes 1 and ping writes 2. update_media_properties_w
  // reads the same numbers back to set the toggles.
  loop_item = 221,
  once_item = 222,
  ping_item = 223,
  absolute_time_item = 242,
  internal_slider_item = 243,
  codec_label_item = 262,
  format_label_item = 263,
  alpha_label_item = 264,
  set_original_length_item = 276,
  duration_item = 277,
  internal_toggle_item = 282,
  in_item = 283,
  out_item = 284,
  in_lock_item = 285,
  out_lock_item = 286,
  rt_splitting_item = 293,
  media_search_item = 30146,
  previous_item = 174,
  next_item = 175,
  set_original_size_item = 158,
  file_list_item = 24000,
  audio_config_item = 3000002,
  playlist_item = 50643065,
};

constexpr int plain_style = 15;
constexpr int error_style = 16;
constexpr int warning_style = 18;
constexpr int lock_style = 132;
// Unlike the styles above, this number is a key for a texture lookup in the skin, see
// media_page_picture.
constexpr int not_valid_style = 70;
// The list is this much shorter than the preview beside the page.
constexpr int media_list_height_margin = 268;
// Used as it is, without ui_id_base; the code here reaches the page through
// get_kind_page(clip_kind_media).
constexpr int page_id = -999999999;
// Static menu option "Disable RT splitting".
constexpr int disable_rt_splitting_option = 33;

// Returns a bare pointer from new that the helper does not keep; callers hand it on with add_item.
// row() builds on this function, so a change to the constructor flags here reaches both layouts.
oglui::widget* column(int margin, int spacing) {
  auto* w = new oglui::widget("", oglui::invalid_id, true, false, true);
  w->set_margin(margin);
  w->set_spacing(spacing);
  return w;
}

// A column switched to layout mode 1, which is the one difference between the two helpers.
oglui::widget* row(int margin, int spacing) {
  oglui::widget* w = column(margin, spacing);
  w->set_layout_mode(1);
  return w;
}

// Starts without text; update_media_properties_w finds the label by its id and writes the fact
// into it.
oglui::label* fact_label(int id, int width) {
  auto* l = new oglui::label("", id);
  l->set_size(width, 20);
  l->set_style(plain_style);
  l->set_alignment(0, 1);
  return l;
}

// The width follows from the text: a caption gets 30, like the In and Out buttons, and an empty
// label gets 88, like a time_slider. So the "AT" caption and its value line up with the rows above
// them.
oglui::label* small_label(const std::string& text, int id, const std::string& tooltip = "") {
  auto* l = new oglui::label(text, id);
  l->set_size(text.empty() ? 88 : 30, 16);
  l->set_style(plain_style);
  if (!tooltip.empty()) l->set_tooltip(tooltip);
  return l;
}

// The value is a frame count, as event_frames reads it. The max given here holds just until the
// first update sets a range from the media file.
oglui::slider_ltc* time_slider(const std::string& text, int id, double max) {
  auto* s = new oglui::slider_ltc(text, id, 0, 0, max);
  s->set_size(88, 16);
  return s;
}

// Null when there is no media system, so callers must test it. The pointer refers to the system's
// own library and must not be deleted.
media::media_library* library() {
  media::media_system* system = show_interface::get_media_system();
  return system != nullptr ? &system->get_media_library() : nullptr;
}

// A parameter's value, 0 without its default keyframe.
double parameter(const layer_container& clip, std::int64_t id) {
  // Since a missing parameter reads as 0, the page shows its toggle as off, and a missing play
  // mode (parameter 18) as loop.
  return clip.has_default_keyframe(id) ? clip.get_default_value(id) : 0.0;
}

// A negative position, which steer_playback treats as no open file, is raised to 0 before
// conversion, so the page shows time zero for it.
std::string time_code_ms(double milliseconds) {
  timing::time t;
  t.from_milliseconds(std::max(0.0, milliseconds));
  return t.to_string();
}

// The item's thumbnail, else the skin's "not valid" picture; an invalid
// texture when neither can be had (no GL context, no skin picture).
gl::texture_rectangle media_page_picture(media::thumbnail_textures& thumbnails, const media::media_library* lib,
                                         const std::string& name) {
  // The texture is returned from here just when it is valid; a missing library or a missing
  // thumbnail falls through to the skin's picture.
  if (lib != nullptr)
    if (gl::texture_rectangle found = thumbnails.get(*lib, name); found.is_valid()) return found;
  // The skin is asked for its texture only with a current GL context. Without one the caller
  // receives a default texture.
  if (platform::window::get_current_context() == nullptr) return {};
  oglui::skin_texture* found = nullptr;
  // The lookup reports through the pointer, which stays null unless it is set. The dynamic_cast
  // then gives null both for that case and for a skin texture of another class, so one test below
  // covers the two.
  singleton<oglui::oglui_interface>::get_instance()->get_skin().find_texture(found, not_valid_style, 0);
  auto* picture = dynamic_cast<oglui::gl_skin_texture*>(found);
  return picture != nullptr ? picture->get_texture() : gl::texture_rectangle();
}

// The list as tall as the preview beside the page allows, at least one row.
void fit_media_list_height(oglui::list& files, const oglui::container* preview) {
  // Without a preview the list keeps the sizes it has.
  if (preview == nullptr) return;
  // A preview 600 high gives 600 - 268 = 332. One 200 high would give -68, so the lower bound
  // takes over: a 16 high row plus the spacing above and below it.
  const int height = std::max(preview->get_height() - media_list_height_margin, 16 + 2 * files.get_spacing());
  // Minimum and maximum get the same height, which pins the list to it, while both widths are
  // written back unchanged.
  files.set_min_size(files.get_min_size().x(), height);
  files.set_max_size(files.get_max_size().x(), height);
}

// Whether the clip's screen is a plain 3D object of the scene that splits
// the canvas, which RT splitting needs.
bool media_screen_splits(const sequence& seq, const layer_container& clip, sg::scene_graph* scene) {
  // The clip does not name its screen itself; the screen id comes from the sub sequence that holds
  // the clip. A missing scene, sub sequence or screen object answers false, which hides the toggle
  // on the page.
  const sub_sequence* part = seq.find_sub_sequence_of_container(clip.id);
  if (scene == nullptr || part == nullptr) return false;
  const sg::object* screen = scene->get_object_primitive(part->screen_id);
  return screen != nullptr && screen->type() == sg::default_object_type && screen->get_splitting();
}

}  // namespace

// Builds the widget tree the first time and fills it on each call that gets past the guard. The
// widgets are created with placeholder values and no member pointers to them, because
// update_media_properties_w looks them up by id afterwards.
void layer_interface::build_media_properties_w() {
  if (!has_window() || page_area_w_ == nullptr) return;
  if (get_kind_page(clip_kind_media) == nullptr) {
    const int base = ui_id_base;
    auto* page = new oglui::widget("", page_id, true, false, true);
    page->set_margin(0);
    page->set_spacing(2);

    // The file's facts beside its thumbnail.
    oglui::widget* info_block = column(4, 4);
    oglui::widget* info_row = row(0, 0);
    auto* thumbnail = new oglui::icon("", base + thumbnail_item);
    thumbnail->set_size(60, 60);
    info_row->add_item(thumbnail);
    oglui::widget* facts = column(0, 0);
    // The three rows of facts share a width of 360: this label alone, then 144 + 216, then 144 +
    // 108 + 108. A changed width needs its neighbours adjusted to keep the block even.
    facts->add_item(fact_label(base + file_label_item, 360));
    oglui::widget* second = row(0, 0);
    second->add_item(fact_label(base + duration_label_item, 144));
    second->add_item(fact_label(base + resolution_label_item, 216));
    facts->add_item(second);
    oglui::widget* third = row(0, 0);
    third->add_item(fact_label(base + codec_label_item, 144));
    third->add_item(fact_label(base + format_label_item, 108));
    third->add_item(fact_label(base + alpha_label_item, 108));
    facts->add_item(third);
    info_row->add_item(facts);
    info_block->add_item(info_row);
    page->add_item(info_block);
    page->add_item(new oglui::line(425, 8, 1.0f, false, oglui::invalid_id));

    oglui::widget* controls = row(0, 20);
    // First column: in and out points, length, play modes, play position.
    oglui::widget* times = column(2, 2);
    // One menu per point, held by shared_ptr because its button and its slider both refer to it.
    // Its entry sends in_lock_item or out_lock_item, and the handler stores that in state.lip or
    // state.lop.
    auto in_menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    in_menu->add_toggle(oglui::menu_toggle("Lock", base + in_lock_item, false));
    auto out_menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    out_menu->add_toggle(oglui::menu_toggle("Lock", base + out_lock_item, false));
    // Adds a finished row to the times column, captured by reference. The button and the slider
    // have separate ids because they act differently: the button cuts at the shown picture, the
    // slider sets the point to its own value.
    const auto time_row = [&](const std::string& button_text, int button_id, const std::string& slider_text,
                              int slider_id, const std::shared_ptr<oglui::contextual_menu>& menu) {
      oglui::widget* r = row(0, 2);
      auto* b = new oglui::button(button_text, base + button_id);
      b->set_size(30, 16);
      b->set_style(plain_style);
      oglui::slider_ltc* s = time_slider(slider_text, base + slider_id, 100);
      if (menu) {
        b->set_contextual_menu(menu);
        s->set_contextual_menu(menu);
      }
      r->add_item(b);
      r->add_item(s);
      times->add_item(r);
    };
    time_row("In", in_item, "In point", in_point_item, in_menu);
    time_row("Out", out_item, "Out point", out_point_item, out_menu);
    // Laid out like the In and Out rows, but with a plain caption in place of the button and no
    // menu. The length has no lock of its own; its handler respects the lock of the out point.
    oglui::widget* length = row(0, 2);
    length->add_item(small_label("Dur", oglui::invalid_id));
    length->add_item(time_slider("Duration", base + duration_item, 100));
    times->add_item(length);
    oglui::widget* modes = row(0, 18);
    // The order on screen differs from the stored numbers: "once" stands first but writes 1,
    // "loop" writes 0. The id decides the value, so these rows can be reordered freely.
    static const struct {
      const char* text;
      int id;
      int style;
    } mode_toggles[] = {{"once", once_item, 51}, {"loop", loop_item, 52}, {"ping", ping_item, 53}};
    for (const auto& m : mode_toggles) {
      auto* t = new oglui::toggle(m.text, base + m.id, false);
      t->set_style(m.style);
      modes->add_item(t);
    }
    times->add_item(modes);
    oglui::widget* absolute = row(0, 2);
    // The caption has no usable id because nothing updates it. The empty label after it carries
    // the id under which the play position is written.
    absolute->add_item(small_label("AT", oglui::invalid_id, "Absolute play time"));
    absolute->add_item(small_label("", base + absolute_time_item, "Absolute play time"));
    times->add_item(absolute);
    oglui::widget* internal = row(0, 2);
    auto* it_toggle = new oglui::toggle("IT", base + internal_toggle_item, false);
    it_toggle->set_size(30, 16);
    it_toggle->set_tooltip("Internal play time");
    internal->add_item(it_toggle);
    // The range is empty until an update gives it the clip's in and out points.
    oglui::slider_ltc* internal_slider = time_slider("In", base + internal_slider_item, 0);
    internal_slider->set_tooltip("Internal play time");
    internal->add_item(internal_slider);
    times->add_item(internal);
    controls->add_item(times);

    // Second column: speed, volume and the audio routing.
    oglui::widget* levels = column(2, 4);
    levels->add_item(new oglui::slider("Media Speed", base + speed_item, 1, -5, 5));
    levels->add_item(new oglui::slider("Media Volume", base + volume_item, 0, 0, 100));
    levels->add_item(new oglui::button("Audio Config", base + audio_config_item));
    controls->add_item(levels);

    // Third column: the playback options and the set-original buttons.
    oglui::widget* third_column = column(2, 2);
    auto* options = new oglui::widget("Options", oglui::invalid_id, true, true, true);
    options->set_margin(0);
    options->set_spacing(2);
    options->add_item(new oglui::toggle("Free Run", base + media_free_run_item, false));
    auto* accurate = new oglui::toggle("Frame Accurate", base + frame_accurate_item, false);
    accurate->set_tooltip(
        "enabled - frame-accurate and default mode, always draws the exact frame and tries to prebuffer the next "
        "frame\ndisabled - one frame latency (first frame is black) but this is the fastest playback mode "
        "available.");
    options->add_item(accurate);
    options->add_item(new oglui::toggle("Frame Blending", base + frame_blending_item, false));
    options->add_item(new oglui::toggle("RT-Splitting", base + rt_splitting_item, false));
    third_column->add_item(options);
    third_column->add_item(new oglui::button("Set Original Size", base + set_original_size_item));
    third_column->add_item(new oglui::button("Set Original Length", base + set_original_length_item));
    controls->add_item(third_column);
    page->add_item(controls);
    page->add_item(new oglui::line(425, 8, 1.0f, false, oglui::invalid_id));

    // The playlist, its search field, the arrows and the media list.
    oglui::widget* playlist_block = column(4, 4);
    oglui::widget* playlist_row = row(0, 2);
    auto* playlists = new oglui::combo("Playlist", base + playlist_item);
    playlists->set_size(168, playlists->get_height());
    playlists->set_dropdown_max_height(240);
    playlist_row->add_item(playlists);
    oglui::widget* search_row = row(0, 2);
    // Its event puts the text into media_search_text and refills the media list. The update writes
    // the member back into the label, so the member is the one to change from code.
    auto* search = new oglui::label("", base + media_search_item);
    search->set_text_mode(1);
    search->set_style(plain_style);
    search->set_size(188 - 20 - 2, 16);
    search_row->add_item(search);
    auto* magnifier = new oglui::label("", oglui::invalid_id);
    magnifier->set_style(68);
    search_row->add_item(magnifier);
    playlist_row->add_item(search_row);
    oglui::widget* arrows = row(0, 1);
    auto* previous = new oglui::button("previous list item", base + previous_item);
    previous->set_style(116);
    auto* next = new oglui::button("next list item", base + next_item);
    next->set_style(117);
    arrows->add_item(previous);
    arrows->add_item(next);
    playlist_row->add_item(arrows);
    playlist_block->add_item(playlist_row);
    auto* files = new oglui::list("Media File List", base + file_list_item, true, true, true);
    files->set_items_size(400, 16);
    // The width is a 400 wide row plus the spacing on both sides: 404 for a spacing of 2. The
    // heights set here are provisional, since the update at the end of this function calls
    // fit_media_list_height when a preview exists.
    files->set_max_size(400 + 2 * files->get_spacing(), 326);
    files->set_min_size(400 + 2 * files->get_spacing(), files->get_height());
    playlist_block->add_item(files);
    page->add_item(playlist_block);

    page_area_w_->add_item(page);
    // The page has to be registered before the update below, which fetches it through
    // get_kind_page and returns at once when it finds none.
    kind_pages_[clip_kind_media] = page;
    // Forgetting the names that the list was last filled for makes the next update see a
    // difference for a clip that names a media or a playlist, so the new, still empty list gets
    // filled.
    media_list_media_.clear();
    media_list_playlist_.clear();
  }
  // Runs for an existing page too, so calling the build again acts as a refresh.
  update_media_properties_w();
}

// Copies the state of the single selected clip into the widgets and changes nothing in the clip.
// Without such a clip the function returns early and the widgets keep what they showed last.
void layer_interface::update_media_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_media);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  const std::shared_ptr<layer_container> clip = seq != nullptr ? seq->get_single_selected_container() : nullptr;
  if (!clip) return;
  const int base = ui_id_base;
  // 1. The file's item; an empty one when the library lacks it.
  media::media_library* lib = library();
  const media::media item = lib != nullptr ? lib->get_media(clip->state.mn2) : media::media();
  // 2. The playlist entries, renamed in place.
  if (auto* playlists = oglui::find_typed_item<oglui::combo>(page, base + playlist_item, oglui::type_combo); playlists && lib) {
    // System playlists come first and user playlists after them; an entry's index in this joined
    // list is its index in the combo and its item id.
    std::vector<std::string> names = lib->get_system_playlist_names();
    for (const std::string& name : lib->get_user_playlist_names()) names.push_back(name);
    // Surplus entries go from the end, so the remaining indices stay valid. With five entries and
    // three names, entries 4 and 3 are removed and 0 to 2 are renamed below.
    while (playlists->get_item_count() > static_cast<int>(names.size()))
      playlists->remove_item_at(playlists->get_item_count() - 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (static_cast<int>(i) < playlists->get_item_count())
        playlists->set_item_name(static_cast<int>(i), names[i]);
      else
        playlists->add_item(oglui::combo_item(names[i], static_cast<int>(i)));
    }
    // The first match wins, so a name found in both groups selects the system playlist. A name in
    // neither group gives index -1.
    const auto found = std::find(names.begin(), names.end(), clip->state.pname);
    playlists->set_selected_index(found != names.end() ? static_cast<int>(found - names.begin()) : -1);
  }
  // 3. The list's height follows the preview's.
  if (auto* files = oglui::find_typed_item<oglui::list>(page, base + file_list_item, oglui::type_list))
    fit_media_list_height(*files, preview_container_w_);
  // 4. The media list, refilled only when what it shows may differ.
  const std::size_t count = lib != nullptr ? lib->get_media_count() : 0;
  // The media name counts as well as the playlist, because the fill also selects the row of the
  // clip's media. The search text is not compared here; its event handler refills the list
  // directly.
  if (count != media_list_count_ || clip->state.mn2 != media_list_media_ || clip->state.pname != media_list_playlist_)
    update_media_file_list_w();
  // Recorded here and not in the fill, so a fill started elsewhere, such as by a search, leaves
  // these three values as they were.
  media_list_count_ = count;
  media_list_media_ = clip->state.mn2;
  media_list_playlist_ = clip->state.pname;
  // 5. The search text.
  if (auto* search = oglui::find_typed_item<oglui::label>(page, base + media_search_item, oglui::type_label);
      search != nullptr && search->get_label() != media_search_text)
    search->set_label(media_search_text);
  // 6. The thumbnail.
  if (auto* icon = oglui::find_typed_item<oglui::icon>(page, base + thumbnail_item, oglui::type_icon)) {
    // The size is set again after the texture so that the icon stays at 60 by 60.
    icon->set_texture(media_page_picture(media_thumbnails, lib, clip->state.mn2), false);
    icon->set_size(60, 60);
  }
  // 7. The file's name and whether it is here and on every server.
  if (auto* file = oglui::find_typed_item<oglui::label>(page, base + file_label_item, oglui::type_label)) {
    file->set_label(clip->state.mn2);
    // The name property decides whether the library has the file at all, so it is tested before
    // the network state. An item without the network property is treated like one whose flag is
    // false and gets the warning.
    if (!item.has_property(media::media_property_name)) {
      file->set_tooltip("File is missing locally");
      file->set_style(error_style);
    } else if (item.has_property(media::media_property_net) &&
               item.get_property_value<bool>(media::media_property_net)) {
      file->set_tooltip(clip->state.mn2);
      file->set_style(plain_style);
    } else {
      file->set_tooltip("File is not persistent on network");
      file->set_style(warning_style);
    }
  }
  // 8. The facts.
  const bool has_duration = item.has_property(media::media_property_duration);
  // A label that is not found is skipped silently, so a mistyped offset shows up as a text that
  // never changes.
  const auto set_text = [&](int offset, const std::string& text) {
    if (auto* l = oglui::find_typed_item<oglui::label>(page, base + offset, oglui::type_label)) l->set_label(text);
  };
  set_text(duration_label_item,
           has_duration ? "Duration : " + item.get_duration().to_string() : std::string("Duration : 00:00:00 "));
  if (item.has_property(media::media_property_resolution)) {
    const auto size = item.get_property_value<math::vector<2, int>>(media::media_property_resolution);
    set_text(resolution_label_item, "Resolution : " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
  } else {
    set_text(resolution_label_item, "Resolution : Unknown");
  }
  set_text(codec_label_item, item.has_property(media::media_property_codec)
                                 ? "Codec : " + media::get_encoding_name(item.get_codec())
                                 : std::string("Codec : Unknown"));
  // An unknown encoding becomes -1. That matches none of the numbers in the alpha test below, so
  // the page shows "Alpha : No" for it.
  const bool has_encoding = item.has_property(media::media_property_encoding);
  const int encoding = has_encoding ? static_cast<int>(item.get_property_value<video::pixel_encoding>(
                                          media::media_property_encoding))
                                    : -1;
  set_text(format_label_item,
           has_encoding ? "Format : " + media::get_pixel_format_name(encoding) : std::string("Format : Unknown"));
  const bool alpha = encoding == 8 || encoding == 10 || encoding == 12 || encoding == 16;
  set_text(alpha_label_item, alpha ? "Alpha : Yes" : "Alpha : No");
  // 9. The toggles.
  const std::int64_t d = has_duration ? item.get_duration().to_frames() : 0;
  // Exact comparison with whole numbers works here because the handler writes this parameter as an
  // integer: a click on once stores 222 - 221 = 1, and the second test below matches it.
  const double play_mode = parameter(*clip, 18);
  // Switches are stored as numbers, and above 0.5 counts as on; steer_playback reads parameter 9
  // with the same threshold.
  page->set_toggle_value_by_id(base + media_free_run_item, parameter(*clip, 9) > 0.5, false);
  page->set_toggle_value_by_id(base + loop_item, play_mode == 0.0, false);
  page->set_toggle_value_by_id(base + once_item, play_mode == 1.0, false);
  page->set_toggle_value_by_id(base + ping_item, play_mode == 2.0, false);
  page->set_toggle_value_by_id(base + frame_accurate_item, parameter(*clip, 10) > 0.5, false);
  page->set_toggle_value_by_id(base + frame_blending_item, parameter(*clip, 11) > 0.5, false);
  page->set_toggle_value_by_id(base + rt_splitting_item, parameter(*clip, 146) > 0.5, false);
  // 10. RT splitting is offered only while the configuration allows it and
  // the clip's screen splits.
  if (oglui::item* rt = page->find_item(base + rt_splitting_item, oglui::type_toggle)) {
    // The menu option disables the feature, hence the negation. Hiding the toggle does not touch
    // parameter 146, so a clip keeps its setting while the toggle is hidden.
    const bool allowed = !config_singleton::get_static_menu_state(disable_rt_splitting_option) &&
                         media_screen_splits(*seq, *clip, data_->sequence_iface.scene_graph);
    if (rt->is_visible() != allowed) rt->set_visible(allowed);
  }
  // 11. to 13. The in and out points and the length between them.
  const std::int64_t in_frames = clip->state.os.to_frames();
  const std::int64_t out_frames = clip->state.oe.to_frames();
  if (auto* in = oglui::find_typed_item<oglui::slider_ltc>(page, base + in_point_item, oglui::type_slider_ltc)) {
    // The out point lies after the last frame played, so the in point must stop one frame earlier.
    // For a file of 250 frames the in point goes up to 249 and the out point up to 250.
    in->set_max_value(static_cast<double>(d - 1));
    in->set_value(static_cast<double>(in_frames), true);
  }
  if (auto* out = oglui::find_typed_item<oglui::slider_ltc>(page, base + out_point_item, oglui::type_slider_ltc)) {
    out->set_max_value(static_cast<double>(d));
    out->set_value(static_cast<double>(out_frames), true);
  }
  if (auto* length = oglui::find_typed_item<oglui::slider_ltc>(page, base + duration_item, oglui::type_slider_ltc)) {
    // The point handlers keep the out point at least one frame after the in point, so the shortest
    // length is 1. In at 50 and out at 200 shows 150.
    length->set_min_value(1);
    length->set_max_value(static_cast<double>(d));
    length->set_value(static_cast<double>(out_frames - in_frames), true);
  }
  static constexpr std::pair<int, int> lock_of[] = {{in_item, in_lock_item}, {out_item, out_lock_item}};
  for (const auto& [button_id, lock_id] : lock_of)
    if (auto* b = oglui::find_typed_item<oglui::button>(page, base + button_id, oglui::type_button)) {
      // The locks are independent, so each button takes its own flag. The colour is derived from
      // the clip on each update and is not stored in the page.
      const bool locked = button_id == in_item ? clip->state.lip : clip->state.lop;
      b->set_style(locked ? lock_style : plain_style);
      b->set_size(30, 16);
      // The button and its slider share the menu with the "Lock" entry.
      if (const std::shared_ptr<oglui::contextual_menu> menu = b->get_contextual_menu())
        if (auto* lock = static_cast<oglui::menu_toggle*>(menu->find_item(base + lock_id, oglui::type_menu_toggle)))
          lock->set_value(locked);
    }
  // 14. Speed and volume as they are.
  if (auto* s = oglui::find_typed_item<oglui::slider>(page, base + speed_item, oglui::type_slider))
    s->set_value(parameter(*clip, 15), true);
  if (auto* s = oglui::find_typed_item<oglui::slider>(page, base + volume_item, oglui::type_slider))
    s->set_value(parameter(*clip, 14), true);
  // 15. The play position, when the clip's layer is in the current sequence.
  layer* owner = seq->find_layer_of_container(clip);
  // Everything below needs the clip's row; without it the play position widgets stay as they were.
  if (owner == nullptr) return;
  // The time inside the followed composition, else the show's.
  const timing::time now = data_->sequence_iface.follow_composition ? data_->sequence_iface.get_composition_time()
                                                                    : data_->master_clock.get_current_time();
  const std::shared_ptr<layer_container> current = owner->find_container_at(now, data_->max_show_time);
  // The row may be playing another clip at this time. Ids are compared, as playing_layer does, so
  // the position of a neighbouring clip is not shown as this one's.
  const bool playing = current && current->id == clip->id;
  const bool free_run = clip->values.free_run;
  // There are four outcomes. A clip without free run shows its media position while playing and
  // time zero otherwise; one with free run shows the composition position while playing and an
  // empty text otherwise.
  std::string absolute_text;
  if (!free_run)
    absolute_text = time_code_ms(playing ? static_cast<double>(owner->get_media_position_ms(false)) : 0.0);
  else if (playing)
    absolute_text = time_code_ms(static_cast<double>(owner->get_composition_position()));
  set_text(absolute_time_item, absolute_text);
  // The pause belongs to the row's clock and not to the clip, so clips on the same row show the
  // same state.
  page->set_toggle_value_by_id(base + internal_toggle_item, owner->clock_paused, false);
  if (auto* internal = oglui::find_typed_item<oglui::slider_ltc>(page, base + internal_slider_item, oglui::type_slider_ltc)) {
    const layer_container& shown = playing ? *current : *clip;
    // The slider runs in file frames between the in and out points, and its handler subtracts the
    // in point before seeking: with in at 50, moving it to 120 seeks to 70.
    internal->set_min_value(static_cast<double>(shown.state.os.to_frames()));
    internal->set_max_value(static_cast<double>(shown.state.oe.to_frames()));
    // A negative frame is raised to 0.
    internal->set_value(playing ? static_cast<double>(std::max<std::int64_t>(0, owner->get_media_frame(false))) : 0.0,
                        true);
  }
}

// Fills the list with the clip's playlist, filtered by the search text, and selects the clip's
// media. It reuses the existing rows and does not check whether a refill is needed;
// update_media_properties_w makes that check for its own calls.
void layer_interface::update_media_file_list_w() {
  oglui::container* page = get_kind_page(clip_kind_media);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  const std::shared_ptr<layer_container> clip = seq != nullptr ? seq->get_single_selected_container() : nullptr;
  auto* files = oglui::find_typed_item<oglui::list>(page, ui_id_base + file_list_item, oglui::type_list);
  if (!clip || files == nullptr) return;
  fit_media_list_height(*files, preview_container_w_);
  // Rows are about to get other names, so the old selection is dropped first. It stays at -1 when
  // no row names the clip's media.
  files->select_item(-1);
  // 2. The playlist's items as the media manager lists them.
  media::media_library* lib = library();
  std::vector<std::string> names;
  // When this callable is set it supplies the names in place of the media system's view, so the
  // list can be filled without a media system.
  if (playlist_medias) {
    names = playlist_medias(clip->state.pname, media_search_text);
  } else {
    media::media_system* system = show_interface::get_media_system();
    if (system == nullptr) return;
    std::vector<media::media> items;
    system->get_view().get_playlist_medias(clip->state.pname, items, media_search_text);
    for (const media::media& m : items) names.push_back(m.get_name());
  }
  // Counts the fills that reached this point; calls that returned earlier are not included.
  ++media_file_list_fills;
  // 3. and 4. Rows reused, new ones appended together, the rest hidden.
  const std::vector<oglui::list_item*> rows = files->get_list_items();
  // New rows are kept apart so that rows still describes the list as it was before the fill, which
  // the hiding loop below relies on.
  std::vector<oglui::list_item*> added;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With 10 rows and 6 names, rows 0 to 5 are reused and 6 to 9 hidden. With 10 rows and 13
    // names, three rows are created.
    oglui::list_item* r = i < rows.size() ? rows[i] : nullptr;
    if (r == nullptr) {
      r = new oglui::list_item("", -1);
      added.push_back(r);
    }
    r->set_label(names[i]);
    r->set_tooltip(names[i]);
    // A reused row may have been hidden by an earlier, shorter fill.
    r->set_visible(true);
    // A name without any picture must also clear the icon, or a reused row would go on showing the
    // picture of the name it held before.
    if (gl::texture_rectangle picture = media_page_picture(media_thumbnails, lib, names[i]); picture.is_valid())
      r->set_icon_texture(picture, 1.0);
    else if (r->get_icon_texture().is_valid())
      r->clear_icon();
  }
  if (!added.empty()) files->add_list_items(added);
  // Hidden rows stay in the list for a later, longer fill. When there are more names than old
  // rows, this loop does not run.
  for (std::size_t i = names.size(); i < rows.size(); ++i) rows[i]->set_visible(false);
  // 5. The last row naming the clip's media.
  for (std::size_t i = names.size(); i-- > 0;)
    if (names[i] == clip->state.mn2) {
      // A name's index is also its row's index, because reused rows keep their order and new ones
      // are appended after them. The search runs backwards and stops at the first hit, so a media
      // listed at 2 and 7 selects row 7.
      files->select_item(static_cast<int>(i));
      break;
    }
  // Done last, once the new rows, the visibility and the selection are settled.
  files->update_layout();
}

}  // namespace oxel::show
