// The show's windows are built once from the id base in a fixed order,
// answer whether they are displayed, size the timeline editor under the
// preview canvas and are refreshed every frame by their change bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_view.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
using oxel::oglui::test::ui;

// The registered top-level containers of that id and title.
int count_windows(int id, const std::string& title) {
  int found = 0;
  for (const oglui::container* c : ui().get_top_containers())
    if (c->get_id() == id && c->get_label() == title) ++found;
  return found;
}

oglui::container* find_window(int id) { return oglui::as_container(ui().get_item(id, oglui::type_widget)); }

// A registered widget standing for a panel a later builder makes.
oglui::widget* add_window(int id, const std::string& title, bool visible = true) {
  auto* w = new oglui::widget(title, id, visible, true, false, oglui::vector2i(0, 0));
  ui().add_container(w);
  return w;
}

class show_panels_assembly : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    show = std::make_unique<show_interface>();
    show->set_media_system(&media);
  }
  void TearDown() override {
    show->set_media_system(nullptr);
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  // Reports a refresh of the modules as a panel would.
  void request(std::uint32_t modules) {
    type::show_update_event e;
    e.kind = type::show_update_event::refresh_modules;
    e.modules.set_bits(modules);
    show->on_update_event(e);
  }

  media::media_system media;
  std::unique_ptr<show_interface> show;
};

TEST_F(show_panels_assembly, the_build_runs_its_thirteen_steps_in_order) {
  std::vector<std::string> steps;
  show->build_hook = [&steps](const std::string& step) { steps.push_back(step); };
  show->build_oglui_interface(base);
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "set_ui_id_base", "timeline_window", "preview_window_manager().build_oglui_interface()",
                       "layer_interface().build_oglui_interface()",
                       "layer_interface().update_shared_properties_w()",
                       "layer_interface().update_selection_properties_w()", "layer_interface().update_audio_config_w()",
                       "keyframe_editor().build_oglui_interface()", "time_line().build_editor_window()",
                       "time_code_interface().build_oglui()", "rendering_interface().build_oglui()",
                       "media_file_interface().build_oglui_interface()",
                       "fx_graph_interface().build_oglui_interface()", "add_container(Timeline)",
                       "fit_timeline_editor()"}))
      << "the clip editor window stands in the Timeline window: its pages are refreshed once";
  for (const int module_base :
       {show->ui_id_base, show->get_layer_interface().ui_id_base, show->get_time_line().ui_id_base,
        show->get_keyframe_editor().ui_id_base, show->get_time_code_interface().ui_id_base,
        show->get_rendering_interface().ui_id_base, show->get_fx_tree_interface().ui_id_base})
    EXPECT_EQ(module_base, base);
  EXPECT_EQ(show->get_layer_interface().audio_config_refreshes, 1);
  EXPECT_EQ(show->get_layer_interface().shared_properties_refreshes, 1);
  EXPECT_EQ(show->get_layer_interface().selection_properties_refreshes, 1);
  EXPECT_TRUE(show->update_requests.get_bit_value(rendering_interface::module_type))
      << "the rendering interface reported itself";

  // The Timeline window: registered last, after the File Manager.
  oglui::container* timeline = find_window(base + 50);
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->get_label(), "Timeline");
  EXPECT_EQ(ui().get_top_containers().back(), timeline);
  EXPECT_TRUE(timeline->is_visible());
  EXPECT_TRUE(timeline->has_title_bar());
  EXPECT_FALSE(timeline->is_fixed());
  EXPECT_TRUE(timeline->has_close_button());
  EXPECT_TRUE(timeline->has_minimize_button());
  EXPECT_TRUE(timeline->has_fit_button()) << "maximisable";
  EXPECT_EQ(timeline->get_layer(), 0);
  EXPECT_EQ(timeline->get_bar_size().y(), 18);
  EXPECT_EQ(timeline->get_scroll_bar_size(), 18);
  EXPECT_EQ(timeline->get_position().x(), 0);
  // The timeline editor stands inside it.
  oglui::item* editor = timeline->find_item(base + 1000, oglui::type_widget);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get_parent(), timeline);
  EXPECT_EQ(count_windows(base + 50, "Timeline"), 1);
  EXPECT_TRUE(show->is_timeline_displayed());

  // Built again, the windows are replaced.
  show->build_oglui_interface(base);
  EXPECT_EQ(count_windows(base + 50, "Timeline"), 1);
  EXPECT_EQ(count_windows(base + 3000, "File Manager"), 1);
}

TEST_F(show_panels_assembly, the_file_manager_holds_the_media_managers_panel_and_starts_hidden) {
  media.get_controller().register_commands(7000);
  show->build_oglui_interface(base);
  oglui::container* files = find_window(base + 3000);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->get_label(), "File Manager");
  EXPECT_FALSE(files->is_visible());
  EXPECT_EQ(files->get_position().x(), 700);
  EXPECT_EQ(files->get_layout_mode(), 0);
  EXPECT_EQ(files->get_bar_size().y(), 18);
  EXPECT_EQ(files->get_scroll_bar_size(), 18);
  ASSERT_EQ(files->get_item_count(), 1);
  const oglui::container* content = oglui::as_container(files->get_item_at_index(0));
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->get_item_at_index(0)->get_id(), base + 51100000) << "the window body built for base + 51100000";
  EXPECT_EQ(media.get_view().get_base_id(), base + 51100000);
  EXPECT_EQ(media.get_controller().get_base_id(), base + 51100000);
  EXPECT_EQ(media.get_controller().find_handler(7000 + 6, 12), nullptr) << "the command table starts again";

  // A second build leaves exactly one.
  show->get_media_file_interface().build_oglui_interface(base);
  EXPECT_EQ(count_windows(base + 3000, "File Manager"), 1);
  EXPECT_EQ(show->get_media_file_interface().window, find_window(base + 3000));
  EXPECT_FALSE(show->get_media_file_interface().is_oglui_displayed());
  show->get_media_file_interface().show_panel(true);
  EXPECT_TRUE(show->get_media_file_interface().is_oglui_displayed());
}

// The File Manager's window is deleted with its widgets when the show lets go
// of its media system (at the end of the program): the system's panels forget
// those widgets, for a note queued for the main thread
// (a task's lock of the previewed file) still reaches them afterwards.
TEST_F(show_panels_assembly, the_media_system_let_go_forgets_the_file_managers_widgets) {
  media::media_view& view = media.get_view();
  // The panels the File Manager's window holds.
  const std::vector<media::media_sub_view*> window_panels{&view.toolbar, &view.status_bar, &view.playlist,
                                                          &view.detail,  &view.thumbnail,  &view.preview,
                                                          &view.tasks};
  show->build_oglui_interface(base);
  for (media::media_sub_view* panel : window_panels)
    ASSERT_NE(panel->get_root(), nullptr) << "every panel is built into the window";
  show->set_media_system(nullptr);
  EXPECT_EQ(count_windows(base + 3000, "File Manager"), 0);
  for (media::media_sub_view* panel : window_panels)
    ASSERT_EQ(panel->get_root(), nullptr) << "a panel keeps a widget of the deleted window";
  // The preview's answer to a lock note: it closes without its widgets.
  view.preview.set_mode(media::media_view_preview::mode_none);
}

// A project that comes with a media system of its own (a load, a reset)
// gets a File Manager built on that system's view, standing where the one
// before stood, as large, and shown or hidden as it was.
TEST_F(show_panels_assembly, the_file_manager_built_for_the_next_media_system_keeps_its_place_size_and_state) {
  show->build_oglui_interface(base);
  media_file_interface& files = show->get_media_file_interface();
  ASSERT_NE(files.window, nullptr);
  files.window->set_position(120, 40);
  files.window->set_size(900, 500);
  files.show_panel(true);
  media::media_system next;
  show->set_media_system(&next);
  ASSERT_EQ(count_windows(base + 3000, "File Manager"), 1);
  ASSERT_EQ(files.window, find_window(base + 3000));
  EXPECT_EQ(files.window->get_position(), oglui::vector2i(120, 40));
  EXPECT_EQ(files.window->get_size(), oglui::vector2i(900, 500));
  EXPECT_TRUE(files.is_oglui_displayed());
  EXPECT_EQ(next.get_view().get_base_id(), base + 51100000) << "the window body is the next system's view";

  files.show_panel(false);
  show->set_media_system(&media);
  ASSERT_EQ(count_windows(base + 3000, "File Manager"), 1);
  EXPECT_FALSE(files.is_oglui_displayed()) << "a hidden File Manager stays hidden";
  EXPECT_EQ(files.window->get_position(), oglui::vector2i(120, 40));
}

TEST_F(show_panels_assembly, the_rendering_window_is_hidden_by_the_build_until_shown) {
  // The rendering dialog's builder comes later; its window is in place here.
  add_window(base + 1800, "Rendering");
  show->build_oglui_interface(base);
  rendering_interface& rendering = show->get_rendering_interface();
  EXPECT_FALSE(rendering.is_oglui_displayed());
  rendering.show_panel(true);
  EXPECT_TRUE(rendering.is_oglui_displayed());
}

TEST_F(show_panels_assembly, the_queries_need_the_window_displayed_with_every_ancestor) {
  show->set_ui_id_base(base);
  struct query_case {
    const char* name;
    int id;
    std::function<bool()> ask;
  };
  const std::vector<query_case> cases = {
      {"timeline", base + 50, [this] { return show->is_timeline_displayed(); }},
      {"clip editor", base + 4, [this] { return show->get_layer_interface().is_oglui_displayed(); }},
      {"preview 0", base + 37, [this] { return show->get_preview_window_manager().is_window_displayed(0); }},
      {"preview 2", base + 39, [this] { return show->get_preview_window_manager().is_window_displayed(2); }},
      {"effect graph", base + 50763200, [this] { return show->get_fx_tree_interface().is_oglui_displayed(); }},
      {"rendering", base + 1800, [this] { return show->get_rendering_interface().is_oglui_displayed(); }},
      {"time code", base + 70, [this] { return show->get_time_code_interface().is_oglui_displayed(); }},
  };
  for (const query_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.ask()) << "no window";
    oglui::widget* holder = add_window(c.id + 7, "holder");
    auto* w = new oglui::widget(c.name, c.id, true, true, false, oglui::vector2i(0, 0));
    holder->add_item(w);
    EXPECT_TRUE(c.ask());
    holder->set_visible(false);
    EXPECT_FALSE(c.ask()) << "a hidden parent hides it";
    holder->set_visible(true);
    ui().set_ui_visible(false);
    EXPECT_FALSE(c.ask()) << "the interface is hidden";
    ui().set_ui_visible(true);
    w->set_visible(false);
    EXPECT_FALSE(c.ask());
    ui().remove_container(holder, true);
  }
  // A label of the same id is no window (the toolkit reports the type asked wrongly).
  oglui::widget* holder = add_window(base + 900, "holder");
  holder->add_item(new oglui::label("not a widget", base + 50));
  oxel::test::expect_assertions wrong_type_is_reported;
  EXPECT_FALSE(show->is_timeline_displayed());
}

TEST_F(show_panels_assembly, the_keyframe_editor_query_reads_the_windows_own_flag) {
  keyframe_editor& editor = show->get_keyframe_editor();
  EXPECT_FALSE(editor.is_window_visible(0)) << "no entry";
  editor.entries.push_back(std::make_unique<keyframe_editor::entry>());
  EXPECT_FALSE(editor.is_window_visible(0)) << "an entry without a window";
  oglui::widget* holder = add_window(700, "holder");
  auto* w = new oglui::widget("Keyframe Editor", 701, true, true, false, oglui::vector2i(0, 0));
  holder->add_item(w);
  editor.entries[0]->container_id = 701;
  holder->set_visible(false);
  EXPECT_TRUE(editor.is_window_visible(0)) << "true under a hidden parent";
  w->set_visible(false);
  EXPECT_FALSE(editor.is_window_visible(0));
  for (const int index : {-1, 1, 5}) EXPECT_FALSE(editor.is_window_visible(index)) << index;
}

TEST_F(show_panels_assembly, every_frame_tells_the_media_manager_and_serves_the_bits_once) {
  show->build_oglui_interface(base);
  media::media_view& view = media.get_view();
  view.toolbar.dirty = true;
  show->update_requests.set_bits(0);
  show->update_oglui_interface();
  EXPECT_TRUE(view.toolbar.dirty) << "the File Manager is hidden: no panel is refreshed";
  show->get_media_file_interface().show_panel(true);
  show->update_requests.set_bits(0);
  show->update_oglui_interface();
  EXPECT_FALSE(view.toolbar.dirty) << "also with no bit set";

  // Bits 3, 6, 8 and above only go away.
  const int toolbar = show->get_time_line().get_toolbar_refresh_count();
  const int panels = show->get_layer_interface().get_panel_rebuild_count();
  show->update_requests.set_bits((1u << 3) | (1u << 6) | (1u << 8) | (1u << 10) | (1u << 31));
  show->update_oglui_interface();
  EXPECT_EQ(show->update_requests.get_bits(), 0u);
  EXPECT_EQ(show->get_time_line().get_toolbar_refresh_count(), toolbar);
  EXPECT_EQ(show->get_layer_interface().get_panel_rebuild_count(), panels);

  // Bit 2 without a clip editor window: only the audio configuration.
  layer_interface& clips = show->get_layer_interface();
  oglui::container* built = clips.get_clip_editor_window();
  ASSERT_NE(built, nullptr);
  built->get_parent()->remove_item(built, true);
  clips.forget_window();
  clips.shared_properties_refreshes = 0;
  clips.selection_properties_refreshes = 0;
  const int audio = clips.audio_config_refreshes;
  request(1u << 2);
  request(1u << 2);
  show->update_oglui_interface();
  EXPECT_EQ(clips.audio_config_refreshes, audio + 1) << "served once however many reports came";
  EXPECT_EQ(clips.shared_properties_refreshes, 0);
  EXPECT_EQ(clips.selection_properties_refreshes, 0);
  // With the window both pages come first.
  add_window(base + 4, "Clip Editor");
  request(1u << 2);
  show->update_oglui_interface();
  EXPECT_EQ(clips.shared_properties_refreshes, 1);
  EXPECT_EQ(clips.selection_properties_refreshes, 1);
  EXPECT_EQ(clips.audio_config_refreshes, audio + 2);
}

// The clip editor's preview canvas inside the Timeline window, at the given size.
oglui::widget_gl* size_canvas(int width, int height) {
  oglui::container* timeline = find_window(base + 50);
  auto* canvas = static_cast<oglui::widget_gl*>(timeline->find_item(base + 127, oglui::type_widget_gl));
  canvas->set_min_size(0, 0);
  canvas->set_size(width, height);
  return canvas;
}

// A show read into a built editor is on screen at once: the tabs name the
// sequences read, before any frame runs.
TEST_F(show_panels_assembly, a_show_read_refreshes_the_editor_tabs_from_the_sequences_read) {
  show->build_oglui_interface(base);
  time_line& line = show->get_time_line();
  ASSERT_NE(line.sequences_tab_w, nullptr);
  line.toolbar_refresh_requested = true;
  line.update_toolbar_oglui();
  ASSERT_EQ(line.sequences_tab_w->get_tab_count(), 1);

  show_interface other;
  other.get_sequence_interface().add_sequence()->name = "Encore";
  std::ostringstream out;
  write_show_section(out, other);
  std::istringstream in(out.str());
  const int refreshes = line.get_toolbar_refresh_count();
  read_show_section(in, *show);
  EXPECT_EQ(line.get_toolbar_refresh_count(), refreshes + 1);
  ASSERT_EQ(line.sequences_tab_w->get_tab_count(), 2);
  EXPECT_EQ(line.sequences_tab_w->get_tab(1)->get_label(), "Encore");
}

TEST_F(show_panels_assembly, the_fit_sizes_the_timeline_editor_under_the_canvas) {
  show->build_oglui_interface(base);
  EXPECT_EQ(show->si_super_widget_size.second, 914) << "the clip editor's canvas, 560 x 380";
  oglui::widget_gl* canvas = size_canvas(500, 380);
  show->fit_timeline_editor();
  EXPECT_EQ(show->si_super_widget_size.second, 914);
  oglui::item* editor = find_window(base + 50)->find_item(base + 1000, oglui::type_widget);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get_height(), 396) << "16 taller than the canvas";
  EXPECT_EQ(editor->get_width(), 1160);

  // The width follows a canvas of 685 or more.
  struct width_case {
    int canvas;
    int editor;
  };
  for (const width_case c : {width_case{100, 1160}, {684, 1160}, {685, 1160}, {686, 1161}, {900, 1375}}) {
    canvas->set_size(c.canvas, 380);
    show->fit_timeline_editor();
    EXPECT_EQ(editor->get_width(), c.editor) << c.canvas;
  }

  // H is saved with the show.
  std::ostringstream out;
  write_show_section(out, *show);
  EXPECT_NE(out.str().find("<si_super_widget_size>\n0 914</si_super_widget_size>"), std::string::npos);

  // A height read from a show file is kept; the editor takes what remains.
  canvas->set_size(500, 300);
  std::string text = out.str();
  text.replace(text.find("0 914</si_super"), 5, "0 1000");
  std::istringstream in(text);
  read_show_section(in, *show);
  EXPECT_EQ(show->si_super_widget_size.second, 1000);
  EXPECT_EQ(editor->get_height(), 1000 - 300 - 138) << "the reader fits the editor";

  // Without the editor or the window the fit stops silently.
  show->get_time_line().destroy_window();
  show->si_super_widget_size = {0, 0};
  show->fit_timeline_editor();
  EXPECT_EQ(show->si_super_widget_size.second, 2 * 300 + 154) << "H is stored before the editor is looked for";
  // Without the canvas the fit stops before it stores anything.
  canvas->get_parent()->remove_item(canvas, true);
  show->si_super_widget_size = {0, 0};
  show->fit_timeline_editor();
  EXPECT_EQ(show->si_super_widget_size.second, 0) << "no canvas: the fit stopped";
  show->remove_oglui();
  show->si_super_widget_size = {0, 0};
  show->fit_timeline_editor();
  EXPECT_EQ(show->si_super_widget_size.second, 0);
}

}  // namespace
}  // namespace oxel::show
