/*
 * Connects the program's model to the user interface toolkit: it registers keys and I/O modules,
 * builds the windows and passes events on. init does the setup in an order that its later steps
 * rely on. At run time to_window_message turns window events into the message codes that on_key
 * and on_mouse take; these feed the toolkit, which answers through the event, mouse and value
 * callbacks set in init. Both input methods drop their input while the model's input lock is on,
 * apart from the key chords that change the lock.
 */
#include "header/varelo_controller.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "header/menu_window_support.h"
#include "header/varelo_model.h"
#include "oxel/assert.h"
#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dx_input.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/io/light_sensor_config.h"
#include "oxel/io/midi_interface.h"
#include "oxel/io/projector/projector_device_manager.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/undo_manager.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/keyboard_mapping_source.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_view_lists.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "platform/os/input.h"
#include "platform/window/events.h"
#include "platform/window/virtual_keys.h"

namespace {

oxel::oglui::oglui_interface* toolkit() {
  return oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
}

namespace vk = platform::window::vk;

// One key binding. Letters and digits use their upper-case character as the key code, other keys a
// virtual key number. Several rows may share an action and item_id, as the three keys for
// Play/Pause do, but no two rows share the same key and modifiers, so each chord has one meaning.
struct shortcut_row {
  const char* action;
  int key;
  bool ctrl;
  bool alt;
  bool shift;
  int item_id;
};

// The built-in bindings, registered in this order.
constexpr shortcut_row shortcut_table[] = {
    {"Show/Hide UI", 9, false, false, false, 16},
    {"Select Previous UI Container", 9, true, false, false, 18},
    {"Select Next UI Container", 9, true, false, true, 17},
    {"Toggle Fullscreen (VNC)", 9, false, false, true, 19},
    {"Play/Pause", 32, false, false, false, 10003064},
    {"Play/Pause", 179, false, false, false, 10003064},
    {"Play/Pause", 250, false, false, false, 10003064},
    {"Show Console", 'H', true, true, true, 10003065},
    {"Undo", 'Z', true, false, false, 313},
    {"Redo", 'Y', true, false, false, 314},
    {"Load Default Project", 'L', true, false, false, 130001003},
    {"Load Project...", 'L', true, false, true, 130001005},
    {"Save Default Project", 'S', true, false, false, 130001007},
    {"Save Incremental", 'S', true, true, false, 130001013},
    {"Save Project...", 'S', true, false, true, 130001008},
    {"Quit Varelo", 'Q', true, false, false, 130001010},
    {"Show Settings", 'S', false, true, false, 130001501},
    {"Show Shadow", 'Z', false, true, false, 130001506},
    {"Show 3D Scene", 'C', false, true, false, 130001502},
    {"Show I/O Manager", 'I', false, true, false, 130001503},
    {"Show Mapping Manager", 'N', false, true, false, 130001505},
    {"Show Network Monitor", 'M', false, true, false, 130001504},
    {"Show Timeline", 'T', false, true, false, 130002001},
    {"Show Screen Mixer", 'T', false, true, true, 130002014},
    {"Show File Manager", 'F', false, true, false, 130002002},
    {"Show Keyframe Editor", 'K', false, true, false, 130002004},
    {"Show Cue Editor", 'Q', false, true, false, 130002005},
    {"Show Color Correction", 'G', false, true, false, 130002013},
    {"Show FX Graph", 'X', false, true, false, 130002012},
    {"Show Preview Window", 'V', false, true, false, 130002006},
    {"Show Output Control", 'O', false, true, false, 130002501},
    {"Show Timecode Menu", 'D', false, true, false, 130002502},
    {"Show Rendering Menu", 'R', false, true, false, 130002503},
    {"Show Undo Stack Menu", 'U', false, true, false, 130002504},
    {"Show Logs Menu", 'L', false, true, false, 130003501},
    {"Reset UI Pan/Zoom", '0', false, true, false, 130004001},
    {"Show/Hide All UI Widgets", 'W', true, false, true, 130004002},
    {"Toggle Canvas View", 122, false, false, false, 130004504},
    {"Load Workspace 1", '5', false, true, false, 130005001},
    {"Load Workspace 2", '6', false, true, false, 130005002},
    {"Load Workspace 3", '7', false, true, false, 130005003},
    {"Load Workspace 4", '8', false, true, false, 130005004},
    {"Save Workspace 1", '5', true, true, false, 130005006},
    {"Save Workspace 2", '6', true, true, false, 130005007},
    {"Save Workspace 3", '7', true, true, false, 130005008},
    {"Save Workspace 4", '8', true, true, false, 130005009},
    {"Show Help Menu", 112, false, false, false, 130005501},
    {"Show Advanced Options Menu", 118, true, true, true, 120215000},
    {"Activate/Deactive VSync", 'V', true, true, true, 328},
};

// F11 without modifiers is also bound in the table above. on_key picks out the lock chord before
// the toolkit sees the key, so the two uses do not meet.
constexpr int f11_key = 122;
constexpr int f12_key = 123;

}  // namespace

// Has to run before create_subsystem_windows, because the I/O Manager gets its tabs from the
// modules registered here. Without a model there is no host, and nothing is registered.
void varelo_controller::register_io_modules() {
  if (model_ == nullptr) return;
  oxel::io::io_module_interface& host = model_->get_io_module_interface();
  host.register_module(2000, oxel::singleton<oxel::io::midi_interface>::get_instance());
  host.register_module(3000, oxel::singleton<oxel::io::artnet>::get_instance());
  host.register_module(input_device_module_offset, &oxel::input_device::input_device_manager::instance());
  host.register_module(6000, oxel::singleton<oxel::audio::audio_device_manager>::get_instance());
  host.register_module(7000, oxel::singleton<audio_analysis_interface>::get_instance());
  host.register_module(network_switch_module_offset, oxel::singleton<oxel::io::network_switch_interface>::get_instance());
  host.register_module(matrix_switcher_module_offset,
                       oxel::singleton<oxel::io::matrix_switcher::matrix_switcher_device_manager>::get_instance());
  host.register_module(10000, oxel::singleton<oxel::io::projector::projector_device_manager>::get_instance());
  // An unset or empty variable leaves the port roots alone. Otherwise they are changed before the
  // module joins the host: a root of "/tmp/t" puts the ports under "/tmp/t/dev/".
  auto* beacons = oxel::singleton<oxel::io::kalvex::ostrel_io_module>::get_instance();
  // The tests hand the beacons a sysfs tree of their own, whose "dev"
  // folder holds the ports it names.
  if (const char* root = std::getenv("VARELO_TEST_SERIAL_ROOT"); root != nullptr && *root != '\0')
    beacons->get_config().set_port_roots(root, std::string(root) + "/dev/");
  host.register_module(ostrel_module_offset, beacons);
  host.register_module(16000, oxel::singleton<oxel::io::light_sensor_config>::get_instance());
  host.register_module(17000, oxel::singleton<oculus_rift>::get_instance());
  host.register_module(18000, oxel::singleton<htc_vive>::get_instance());
  host.register_module(dx_input_module_offset, oxel::singleton<oxel::io::dx_input>::get_instance());
}

// Gives the model three callbacks for each menu entry: whether the window is displayed, whether it
// is in front, and one that shows or hides it. The ids are those of the matching rows in the
// shortcut table, so a key and its menu entry mean the same window. The callbacks keep a copy of
// the model pointer taken here, so clearing model_ later does not reach them.
void varelo_controller::register_show_menu_windows() {
  oxel::varelo_model* model = model_;
  // The show is asked anew each time: a window of no show is neither shown nor changed.
  auto with_show = [model](auto ask) {
    // Wraps a call so that it runs only when there is a show. Otherwise the result is the default
    // value of the call's own type: false for the two questions, and nothing for the callback that
    // shows or hides, where the expression becomes void().
    return [model, ask](auto... value) {
      oxel::show::show_interface* show = model->get_show();
      return show != nullptr ? ask(*show, value...) : decltype(ask(*show, value...))();
    };
  };
  using show_t = oxel::show::show_interface;
  model->set_menu_window(
      130002001,
      {with_show([](show_t& s) { return s.is_timeline_displayed(); }),
       with_show([](show_t& s) { return s.is_timeline_in_front(); }),
       with_show([](show_t& s, bool visible) { s.show_timeline_panel(visible); })});
  model->set_menu_window(
      130002014,
      {with_show([](show_t& s) { return s.is_screen_mixer_displayed(); }),
       with_show([](show_t& s) { return s.is_screen_mixer_in_front(); }),
       with_show([](show_t& s, bool visible) { s.show_screen_mixer(visible); })});
  model->set_menu_window(
      130002002,
      {with_show([](show_t& s) { return s.get_media_file_interface().is_oglui_displayed(); }),
       with_show([](show_t& s) { return s.get_media_file_interface().is_in_front(); }),
       with_show([](show_t& s, bool visible) { s.get_media_file_interface().show_panel(visible); })});
  model->set_menu_window(
      130002502,
      {with_show([](show_t& s) { return s.get_time_code_interface().is_oglui_displayed(); }),
       with_show([](show_t& s) { return s.get_time_code_interface().is_in_front(); }),
       with_show([](show_t& s, bool visible) {
         s.get_time_code_interface().show_panel(visible);
         // Runs on hiding as well as on showing, and after the visibility has been set. The
         // rendering and FX panels below follow the same order.
         s.get_time_code_interface().update_oglui();
       })});
  model->set_menu_window(
      130002503,
      {with_show([](show_t& s) { return s.get_rendering_interface().is_oglui_displayed(); }),
       with_show([](show_t& s) { return s.get_rendering_interface().is_in_front(); }),
       with_show([](show_t& s, bool visible) {
         s.get_rendering_interface().show_panel(visible);
         s.get_rendering_interface().update_oglui();
       })});
  // show_entry here and show_windows further down take the flag first and the 0 second. bool and
  // int convert into each other silently, so swapped arguments would still compile.
  model->set_menu_window(
      130002004,
      {with_show([](show_t& s) { return s.get_keyframe_editor().is_window_visible(0); }),
       with_show([](show_t& s) { return s.get_keyframe_editor().is_window_in_front(0); }),
       with_show([](show_t& s, bool visible) { s.get_keyframe_editor().show_entry(visible, 0); })});
  model->set_menu_window(
      130002012,
      {with_show([](show_t& s) { return s.get_fx_tree_interface().is_oglui_displayed(); }),
       with_show([](show_t& s) { return s.get_fx_tree_interface().is_in_front(); }),
       with_show([](show_t& s, bool visible) {
         s.get_fx_tree_interface().show_panel(visible);
         s.get_fx_tree_interface().update_oglui();
       })});
  model->set_menu_window(
      130002006,
      {with_show([](show_t& s) { return s.get_preview_window_manager().is_window_displayed(0); }),
       with_show([](show_t& s) { return s.get_preview_window_manager().is_window_in_front(0); }),
       with_show([](show_t& s, bool visible) { s.get_preview_window_manager().show_windows(visible, 0); })});
}

// Expects the I/O modules to be registered already. Without a model it adds just the mapping
// window and a "Shadow" window with nothing in it.
void varelo_controller::create_subsystem_windows() {
  oxel::oglui::oglui_interface* ui = toolkit();
  // Returns null when a top container already has this id, and the callers then skip their filling
  // step. A non-null result is therefore a new window that still needs its contents. The window is
  // handed to the toolkit and not deleted here.
  auto add_window = [ui](const char* name, int id, int width, int height) -> oxel::oglui::widget* {
    for (oxel::oglui::container* c : ui->get_top_containers())
      if (c->get_id() == id) return nullptr;
    auto* window = new oxel::oglui::widget(name, id, false, true, false);
    window->set_size(width, height);
    ui->add_container(window);
    return window;
  };
  // The mapping manager numbers its items, and the event that adds a
  // confirmed mapping, from its window's id.
  if (oxel::oglui::widget* mappings = add_window("Mapping Manager", mapping_manager_item, 600, 400)) {
    mappings->set_resizable(true);
    // Replaces the 600 × 400 given at creation.
    mappings->set_size(1220, 420);
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->build_oglui(mappings);
  }
  // The I/O Manager: one tab per registered module.
  if (model_ != nullptr && model_->get_io_module_interface().get_panel() == nullptr) {
    oxel::io::io_module_interface& host = model_->get_io_module_interface();
    host.build_ui(io_host_id_base, 6, nullptr);
    // Resizable: a page may be taller than the window (a tracking camera's
    // controls end with its presets' "Save" and "Load").
    if (oxel::oglui::tab_widget* panel = host.get_panel()) {
      // A starting size, which the check of the tabs below may raise but does not lower.
      panel->set_size(980, 500);
      panel->set_resizable(true);
      // At least as tall as its tallest page below the title bar and the
      // rows of tabs (the MIDI page's lists end lower than 500).
      int tallest = 0;
      for (const oxel::oglui::container* page : panel->get_tabs()) tallest = std::max(tallest, page->get_height());
      if (const oxel::oglui::container* shown = panel->get_current_tab()) {
        // The shown page's y position stands for the space that the title bar and tabs take. With
        // y = 60, a tallest page of 620 and a margin of 10, the panel grows from 500 to 690. All
        // pages count, not just the shown one, so that switching tabs does not cut off a taller
        // page.
        const int needed = shown->get_position().y() + tallest + panel->get_margin();
        if (needed > panel->get_height()) panel->set_size(panel->get_width(), needed);
      }
    }
  }
  // The 3D editor builds its own window; it takes drags from the File
  // Manager's media views.
  if (model_ != nullptr) {
    // Repeats the numbering that the show's windows get in init, where build_oglui_interface
    // starts from the same show_id_base. Both places have to use the same base, or the editor
    // would be given ids that belong to no media view.
    const int media_views = show_id_base + oxel::show::media_file_interface::media_manager_base_offset;
    model_->get_data().get_scene_graph().sg_ui_.build_oglui(
        scene_editor_id_base, {media_views + oxel::media::media_view_detail::table_offset,
                               media_views + oxel::media::media_view_thumbnail::list_offset});
  }
  // The input-recording panel fills its window.
  if (oxel::oglui::widget* shadow_window = add_window("Shadow", shadow_id_base, 500, 300))
    if (model_ != nullptr) {
      shadow_window->set_size(1040, 330);
      // Only the id is passed on, the same one under which the window was added above.
      model_->get_shadow_interface().build_panel(shadow_id_base);
    }
}

void varelo_controller::refresh_scene_editor() {
  if (model_ == nullptr) return;
  // The editor's device follows a selection of one primitive when it names none.
  oxel::sg::scene_graph& scene = model_->get_data().get_scene_graph();
  // The selection steps in only when the editor's own id finds no primitive, so a valid choice
  // made in the editor is kept. When the scene offers no selected primitive either, the editor's
  // choice stays as it is.
  if (scene.get_primitive(scene.sg_ui_.selected_sg_model) == nullptr)
    if (oxel::sg::primitive* one = scene.get_selected_primitive()) scene.sg_ui_.select_model(one->get_id(), false);
  // The editor's refresh gives a project's own presets the panels' base and
  // refreshes every panel of the window.
  scene.sg_ui_.update_oglui();
}

// The model is not owned here: the pointer is cleared and nothing is deleted.
varelo_controller::~varelo_controller() {
  model_ = nullptr;
  view_ = nullptr;
}

void varelo_controller::register_key_shortcuts() {
  oxel::oglui::oglui_interface* ui = toolkit();
  for (const shortcut_row& row : shortcut_table) {
    // Only the interface toggle also fires under a modal box.
    const bool while_modal = row.item_id == 16;
    ui->add_global_key_shortcut(oxel::oglui::key_shortcut(row.action, "Global", row.key, row.ctrl, row.alt,
                                                          row.shift, row.item_id,
                                                          oxel::bit_field<std::uint32_t>(2u), while_modal));
  }
}

// The model has to be set before this call. The checks of model_ further down skip the steps that
// cannot do without it, while the toolkit's own setup goes on.
void varelo_controller::init() {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  register_key_shortcuts();
  oxel::oglui::oglui_interface* ui = toolkit();
  ui->set_secondary_color(oxel::oglui::color4{0.75, 0.75, 0.75, 1.0});
  // The callbacks capture this object, as do those of the undo window below, so it has to live for
  // as long as they may be called.
  ui->set_event_callback([this](oxel::oglui::event& e) { return on_event(e); });
  ui->set_mouse_callback([this](const oxel::oglui::mouse_event& e) { on_mouse_report(e); });
  ui->set_value_provider([this](oxel::oglui::event& e) { return on_value_query(e); });
  if (model_ != nullptr) {
    // The show's windows (the Timeline window and the panels) are built once,
    // numbering their items from here.
    if (model_->get_show() != nullptr) model_->get_show()->build_oglui_interface(show_id_base);
    // Needs no show yet, since its callbacks look the show up on each call.
    register_show_menu_windows();
    // The auto-calibration hands its result files to the File Manager's import.
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_result_event_id(
        show_id_base + oxel::show::media_file_interface::media_manager_base_offset +
        oxel::media::media_controller::import_files_offset);
  }
  register_io_modules();
  // The keys that nothing else uses go to the mappings from now on.
  oxel::singleton<keyboard_mapping_source>::get_instance();
  // The audio analysis offers its analyzers' bands to the mappings.
  oxel::singleton<audio_analysis_interface>::get_instance();
  create_subsystem_windows();
  // The menus come after the shortcuts, so that every entry shows its keys.
  menu_.init();
  auto* color_correction = oxel::singleton<oxel::color_correction_interface>::get_instance();
  color_correction->fill_oglui(color_correction_id_base);
  color_correction->set_panel_visible(false);
  auto* cues = oxel::singleton<oxel::cue_interface>::get_instance();
  cues->build_ui(cue_editor_id_base);
  cues->set_panel_visible(false);
  // The undo stack's panel numbers its items from here.
  oxel::singleton<oxel::undo_manager>::get_instance()->build_oglui(undo_stack_id_base);
  // build takes its window id from the manager, so it follows the call that gives the manager its
  // base id. It also has to come before the menu callbacks are used, because they find nothing
  // until the window exists.
  undo_window_.build(*ui);
  if (model_ != nullptr)
    model_->set_menu_window(130002504, {[this] { return undo_window_.is_displayed(); },
                                        [this] { return undo_window_.is_in_front(); },
                                        [this](bool visible) { undo_window_.show(visible); }});
  // The list of every shortcut registered above.
  menu_.create_shortcut_keys_window();
  // The workspace that the project brings shows what it needs.
  ui->hide_all_containers();
  // Set last, so that true means that the windows, menus and callbacks are in place.
  initialized_ = true;
}

void varelo_controller::set_gui_visible(bool visible) {
  if (!visible)
    oxel::log_info.begin_message("") << "User interface hidden" << oxel::log_end;
  toolkit()->set_ui_visible(visible);
}

// ---------------------------------------------------------------- callbacks

bool varelo_controller::on_event(oxel::oglui::event& e) {
  // The switch deals with the toolkit's own settings, but it does not consume them: the model
  // receives each event afterwards, handled here or not. The result is true in every case.
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  oxel::oglui::oglui_interface* ui = toolkit();
  switch (e.id) {
    case 292:  // Snap distance
      ui->set_snap_distance(static_cast<int>(e.d_value));
      break;
    case 302:  // Brightness
      // A floor of 1 keeps the control from dimming the interface to nothing: 0 becomes 1, while
      // 80 passes unchanged.
      ui->set_global_brightness(static_cast<float>(std::max(e.d_value, 1.0)));
      break;
    case 303:  // Widget opacity
      ui->set_widget_opacity(static_cast<float>(e.d_value));
      break;
    case 309:  // Text Color button
      // The picker is given 310 as the id for its answer, so the chosen colour comes back through
      // this same switch as event 310. The two numbers have to stay equal.
      ui->show_color_picker("Text Color", ui->get_default_item_color(), 310, std::string(),
                            oxel::varelo_model::anonymous_id, std::string());
      break;
    case 337:  // Display Scale
      // Held at 1 or more, as the brightness is: 0.5 becomes 1.
      ui->set_display_scale(static_cast<float>(std::max(e.d_value, 1.0)));
      break;
    case 310:  // the chosen text colour
      // The colour arrives spread over the event: three channels in a_data, b_data and c_data, and
      // the fourth in d_value, which other events use for their single number.
      ui->set_default_item_color(oxel::oglui::color4{e.a_data, e.b_data, e.c_data, e.d_value});
      break;
    default:
      break;
  }
  if (model_ != nullptr) model_->oglui_callback(e);
  return true;
}

// Decides which item a mouse event really belongs to before the model routes it. Where the canvas
// background or a show view displays the 3D scene, the event is passed on under the scene view's
// id and marked as coming from another view. Events of other items go through unchanged.
void varelo_controller::on_mouse_report(const oxel::oglui::mouse_event& report) {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  if (model_ == nullptr) return;
  oxel::oglui::mouse_event e = report;
  if (e.item_id == canvas_background_item) {
    // In modes other than 3 and 5 the event stays with the canvas background.
    const int mode = model_->get_canvas_view_mode();
    if (mode == 3) {
      e.item_id = scene_view_item;
      e.output_view = true;
    } else if (mode == 5) {
      // Here the right half of the canvas counts as the scene's view, so x is measured from the
      // middle. With a width of 1000, x = 700 becomes 200 of 500, and a pointer in the left half
      // gets a negative x. x has to be moved before the width is halved, since it needs the full
      // width.
      e.x -= e.width / 2;
      e.width /= 2;
      e.item_id = scene_view_item;
      e.output_view = true;
    }
  } else if (e.item_id == show_view_item) {
    oxel::show::show_interface* show = model_->get_show();
    // The view's index travels as text in string_id. atoi gives 0 for text that does not start
    // with a number, so such an event counts for view 0.
    const int index = std::atoi(e.string_id.c_str());
    if (show != nullptr && show->get_view_kind(index) == 2) e.item_id = scene_view_item;
    // Whether handed to the 3D view or kept by the show's output view (whose
    // effects may take the pointer: the keyer's picker), the event happened
    // in a view other than the item it reaches.
    e.output_view = true;
  }
  model_->route_mouse_event(e, false);
}

bool varelo_controller::on_value_query(oxel::oglui::event& e) {
  oxel::show::show_interface* show = model_ != nullptr ? model_->get_show() : nullptr;
  // Ids in this range, both ends included, belong to the show alone. Its answer is final: when it
  // returns false, or when there is no show, neither the scene editor nor the cases below are
  // asked.
  if (e.id >= 20000000 && e.id <= 119999999) return show != nullptr && show->get_oglui_value(e);
  // The 3D editor reads its controls' values from the scene first.
  if (show != nullptr && show->scene_graph != nullptr && show->scene_graph->sg_ui_.get_control_value(e)) return true;
  // 227 asks for the brightness and 228 for the contrast of the primitives whose ids string_id
  // lists, separated by spaces. Each primitive that has the values overwrites d_value, so the last
  // one decides: for "4 9" that is 9. The stored factor is shown in percent, 1.0 as 100.
  if (e.id == 227 || e.id == 228) {
    oxel::sg::scene_graph* scene = show != nullptr ? show->scene_graph : nullptr;
    std::istringstream ids(e.string_id);
    int id = 0;
    while (scene != nullptr && ids >> id) {
      const menu_windows::picture_adjustment p = menu_windows::picture_adjustment_of(scene->get_primitive(id));
      // A primitive without picture adjustment is passed over and leaves the value found so far.
      if (p.brightness == nullptr) continue;
      e.d_value = (e.id == 227 ? *p.brightness : *p.contrast) * 100.0;
    }
    // Also true when no listed primitive had a value or there is no scene; d_value then keeps what
    // the caller put in.
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- window messages

int varelo_controller::on_key(int message, int key) {
  platform::os::modifier_state keys;
  if (platform::os::input_backend* input = platform::os::registered_input_backend())
    keys = input->get_modifier_state();
  // The chord asks for the left Alt and the left Shift, whereas the mappings at the end are given
  // the general alt and shift states.
  const bool lock_chord = keys.control && keys.left_alt && keys.left_shift;
  // 0 means unlocked; 1 and 2 both keep keys from the interface and the mappings. The F11 chord
  // switches to mode 2 from 0 or 1, and from 2 back to 0. The F12 chord does the same for mode 1,
  // but it is tested after the return for mode 2, so it has no effect there.
  const int mode = model_ != nullptr ? model_->get_input_lock_mode() : 0;
  const bool key_down = message == window_message::key_down || message == window_message::sys_key_down;
  // The lock is changed by sending the model an event, as for a control of the interface, and not
  // by keeping a state here. The mode is read from the model again at the next key.
  auto post_lock = [this](int value) {
    oxel::oglui::event e(0, lock_state_item, value);
    if (model_ != nullptr) model_->oglui_callback(e);
  };
  if (lock_chord && key_down && key == f11_key) {
    post_lock(mode == 2 ? 0 : 2);
    return 0;
  }
  // Stands after the F11 test, because that chord is the way out of mode 2 by keyboard.
  if (mode == 2) return 0;
  if (lock_chord && key_down && key == f12_key) {
    post_lock(mode == 1 ? 0 : 1);
    return 0;
  }
  // By now both chords have been tested, so mode 1 can still be left with F12 or raised to 2 with
  // F11.
  if (mode == 1) return 0;
  oxel::oglui::oglui_interface* ui = toolkit();
  int action = 0;
  bool used = false;
  switch (message) {
    case window_message::key_down:
    case window_message::sys_key_down:
      action = keyboard_mapping_source::pressed;
      // The toolkit gets the key first and reports whether it had a use for it, which decides
      // below whether the mappings see it.
      used = ui->on_key(key, platform::window::key_phase::first_press);
      break;
    case window_message::key_up:
    case window_message::sys_key_up:
      action = keyboard_mapping_source::released;
      used = ui->on_key(key, platform::window::key_phase::release);
      break;
    case window_message::character:
      // Characters go to the toolkit alone; they do not reach the mappings, which work on key
      // presses and releases.
      ui->on_char(static_cast<unsigned char>(key & 0xFF));
      return 0;
    default:
      return 0;
  }
  // Keeps one key from doing two things: a key that the toolkit took does not also trigger a
  // mapping. While the toolkit is dimming, the mappings get no keys at all, used or not.
  if (used || ui->is_dimming()) return 0;
  keyboard_mapping_source::modifiers held;
  held.ctrl = keys.control;
  held.alt = keys.alt;
  held.shift = keys.shift;
  oxel::singleton<keyboard_mapping_source>::get_instance()->on_key(key, action, held);
  return 0;
}

int varelo_controller::on_mouse(int message, unsigned button_flags, int x, int y, int wheel_delta) {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  // Unlike on_key, which has to let the chords through, this drops the event in any mode other
  // than 0.
  if (model_ != nullptr && model_->get_input_lock_mode() != 0) return 0;
  oxel::oglui::oglui_interface* ui = toolkit();
  namespace wm = window_message;
  switch (message) {
    case wm::mouse_move:
      // A move with a button held is a drag. It goes through on_mouse_button with -1 for both
      // button and action, which tells it apart from a press or release; a move without buttons
      // has its own call.
      if ((button_flags & (wm::left_button_flag | wm::right_button_flag | wm::middle_button_flag)) == 0)
        ui->on_mouse_move(x, y);
      else
        ui->on_mouse_button(x, y, -1, -1);
      return 0;
    // The last two arguments are the button and its action. Buttons are 0 for left, 1 for middle
    // and 2 for right; actions are 0 for press, 1 for release and 4 for double click.
    case wm::left_button_down: ui->on_mouse_button(x, y, 0, 0); return 0;
    case wm::left_button_up: ui->on_mouse_button(x, y, 0, 1); return 0;
    case wm::left_button_double_click: ui->on_mouse_button(x, y, 0, 4); return 0;
    case wm::right_button_down: ui->on_mouse_button(x, y, 2, 0); return 0;
    case wm::right_button_up: ui->on_mouse_button(x, y, 2, 1); return 0;
    case wm::middle_button_down: ui->on_mouse_button(x, y, 1, 0); return 0;
    case wm::middle_button_up: ui->on_mouse_button(x, y, 1, 1); return 0;
    // The wheel is passed as the middle button with action 5 for a positive delta and 6 otherwise.
    // Only the direction counts, so one message is one step however large its delta.
    case wm::mouse_wheel: ui->on_mouse_button(x, y, 1, wheel_delta > 0 ? 5 : 6); return 0;
    default: return 0;
  }
}

// Returns false for an event that has no matching message. `message` is then left as the caller
// had it, so the result has to be checked before it is used; `key` and `button_flags` are set in
// both cases.
bool varelo_controller::to_window_message(const platform::window::event& in, int& message, int& key,
                                          unsigned& button_flags) {
  using platform::window::event_type;
  using platform::window::mouse_button;
  namespace wm = window_message;
  key = 0;
  button_flags = 0;
  // The flags tell which buttons are held during the event, as opposed to in.button, which names
  // the one that changed. on_mouse needs them to tell a drag from a plain move.
  if (in.buttons_held & platform::window::left_held) button_flags |= wm::left_button_flag;
  if (in.buttons_held & platform::window::right_held) button_flags |= wm::right_button_flag;
  if (in.buttons_held & platform::window::middle_held) button_flags |= wm::middle_button_flag;
  // Picks one of three codes by the event's button. A button other than these gives false, so its
  // events are dropped.
  auto by_button = [&](int left, int right, int middle) {
    switch (in.button) {
      case mouse_button::left: message = left; return true;
      case mouse_button::right: message = right; return true;
      case mouse_button::middle: message = middle; return true;
      default: return false;
    }
  };
  switch (in.type) {
    case event_type::key_down:
      // Keys pressed with Alt arrive as system keys.
      message = in.alt ? wm::sys_key_down : wm::key_down;
      key = in.key;
      return true;
    case event_type::key_up:
      // on_key treats the system and plain forms alike, so releasing Alt before the other key does
      // not lose the release.
      message = in.alt ? wm::sys_key_up : wm::key_up;
      key = in.key;
      return true;
    case event_type::character:
      message = wm::character;
      // For this message `key` carries a character code and not a key code; on_key tells the two
      // apart by the message.
      key = static_cast<int>(in.character);
      return true;
    // The position and the wheel's delta are not converted here, since on_mouse takes them as
    // arguments of their own.
    case event_type::mouse_move: message = wm::mouse_move; return true;
    case event_type::mouse_wheel: message = wm::mouse_wheel; return true;
    case event_type::button_down:
      return by_button(wm::left_button_down, wm::right_button_down, wm::middle_button_down);
    case event_type::button_up: return by_button(wm::left_button_up, wm::right_button_up, wm::middle_button_up);
    case event_type::button_double_click:
      return by_button(wm::left_button_double_click, wm::right_button_double_click, wm::middle_button_double_click);
    default: return false;
  }
}

// ---------------------------------------------------------------- settings

void varelo_controller::read_workspace(int index) {
  // Does nothing while the interface is hidden; the caller is not told.
  if (toolkit()->is_ui_visible()) toolkit()->read_workspace(index);
}

void varelo_controller::write_workspace(int index) {
  // Follows the same rule as reading: with the interface hidden, the stored workspace stays as it
  // was.
  if (toolkit()->is_ui_visible()) toolkit()->write_workspace(index);
}

// True means that the file could be opened; what the toolkit makes of its contents is not part of
// the result. When it cannot be opened, the settings in use stay as they are.
bool varelo_controller::read_toolkit_settings(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "error: \nunable to find file : " << path << "\n";
    return false;
  }
  toolkit()->read(in);
  return true;
}

bool varelo_controller::write_toolkit_settings(std::ostream& out) {
  toolkit()->write(out);
  // Reports the state of the stream after writing, so a stream that had already failed before the
  // call gives false as well.
  return static_cast<bool>(out);
}
