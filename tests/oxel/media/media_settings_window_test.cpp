// The media manager's settings panel built in the toolkit: "Settings" shows
// it, its widgets post preference tasks (or, for the servers and the
// splitting object, change the preferences at once), and once the tasks ran
// the widgets show the stored values.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"

namespace oxel::media {
namespace {

// Widget and command ids are this base plus an offset. Building the view, registering the commands
// and looking up widgets must use the same base, or events and lookups miss their widgets.
constexpr int settings_base = 51100000;
using panel_ids = media_view_system_preferences;

// Fetches the instance on each call instead of keeping a reference, because the fixture destroys
// the toolkit around each test.
oglui::oglui_interface& toolkit() { return *singleton<oglui::oglui_interface>::get_instance(); }

// The cast yields null for a widget of another class as well as for a null lookup result, so a
// test should assert on the pointer before relying on it.
template <class Item>
Item* find(int offset, int type) {
  return dynamic_cast<Item*>(toolkit().get_item(settings_base + offset, type));
}

// Connects a media system, its view and the toolkit, and plays the part of the task runner. Edits
// enter through the controller, the resulting tasks are picked out of the task manager, and the
// executor applies them when a test asks. This lets a test look at the state between posting and
// running.
class settings_window : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolkit is shared by the whole process, so start from a new one even if something
    // outside this fixture has already created it.
    singleton<oglui::oglui_interface>::destroy_instance();
    toolkit().set_surface_size(1920, 1080);
    // The callback holds this fixture's pointer, so the toolkit must not keep it beyond the
    // fixture's life; TearDown sees to that.
    toolkit().set_event_callback([this](oglui::event& e) { return system.get_controller().dispatch(e); });
    system.get_network_manager().set_local_name("delta");
    // Given out of order on purpose: the server test expects alpha before beta, which then has to
    // come from the panel's sorting.
    system.get_network_manager().set_remotes({"beta", "alpha"}, {"10.0.0.2", "10.0.0.1"});
    system.get_controller().register_commands(settings_base);
    executor.set_media_system(&system);
    window = new oglui::widget("File Manager", 3000, true, true, false);
    window->add_item(view().build(settings_base));
    toolkit().add_container(window);
    view().update(true);
  }
  // Runs before the fixture's members are destroyed, so the toolkit and its callback go while the
  // system they refer to still exists.
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  media_view& view() { return system.get_view(); }
  media_view_system_preferences& panel() { return view().settings; }
  // Goes straight to the controller and not through a widget, so the widget has not already
  // changed its own value. What it shows later must come from a refresh.
  bool dispatch(oglui::event e) { return system.get_controller().dispatch(e); }
  void open() {
    oglui::event click(0, settings_base + media_view_toolbar::settings_offset);
    click.event_type = oglui::event_type::button_pressed;
    ASSERT_TRUE(dispatch(click));
  }
  // A widget's event as the toolkit posts it.
  static oglui::event edit(int offset, int type, int event_type, double d, int i, bool b, int mouse = 1) {
    oglui::event e(event_type, settings_base + offset);
    e.type = type;
    e.event_type = event_type;
    e.d_value = d;
    e.i_value = i;
    e.b_value = b;
    // The handlers tell a drag from a release by this state: the drag test passes 3 and gets no
    // task, while the default 1 posts at once.
    e.mouse_state = mouse;
    return e;
  }
  static oglui::event slid(int offset, double value, int mouse = 1) {
    return edit(offset, oglui::type_slider, oglui::event_type::value_changed, value, 0, false, mouse);
  }
  // Takes the entry's id, not its position: "VCI Compressed" is item 1 in the codec combo but is
  // chosen with id 2.
  static oglui::event chosen(int offset, int id) {
    return edit(offset, oglui::type_combo, oglui::event_type::selection_changed, 0, id, false);
  }
  // Returns the tasks not yet handed out. The pending list is not emptied here, so each task id is
  // recorded in seen and skipped on the next call. Tasks of other kinds are recorded too but not
  // returned. Calling this therefore has an effect: a task taken here will not be run by a later
  // run_posted.
  std::vector<std::shared_ptr<media_task_set_system_preferences>> take_posted() {
    std::vector<std::shared_ptr<media_task_set_system_preferences>> fresh;
    for (const auto& task : system.get_task_manager().get_pending_tasks())
      if (seen.insert(task->get_id()).second)
        if (auto preferences = std::dynamic_pointer_cast<media_task_set_system_preferences>(task))
          fresh.push_back(preferences);
    return fresh;
  }
  // Runs the preference tasks posted since the last call, tells the panel
  // they are done and refreshes the window.
  void run_posted() {
    for (const auto& task : take_posted()) {
      // Execution comes before the done notification, so the panel finds the new values in the
      // system when it is told.
      ASSERT_EQ(executor.execute(task), 0);
      panel().on_notification(std::make_shared<media_task_notification>(media_task_notification::code_done, task));
    }
    view().update(true);
  }
  // Changes the preferences without a task, for values the panel cannot set itself or for a known
  // starting point. No done notification follows, so the panel is marked dirty by hand before the
  // refresh.
  void set_preferences(const std::function<void(media_system_preferences&)>& change) {
    media_system_preferences preferences = system.get_system_preferences();
    change(preferences);
    system.set_system_preferences(preferences);
    panel().dirty = true;
    view().update(true);
  }

  // Declared before the executor, which keeps a pointer to it, so it is destroyed after the
  // executor.
  media_system system;
  media_preferences_task_executor executor;
  // Handed to the toolkit in SetUp; the fixture keeps the pointer but does not delete it.
  oglui::widget* window = nullptr;
  // Ids of the tasks take_posted has already come across.
  std::set<std::string> seen;
};

TEST_F(settings_window, settings_shows_the_floating_panel_with_the_preferences) {
  oglui::widget* root = panel().get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->get_label(), "File Manager Settings");
  const auto& tops = toolkit().get_top_containers();
  EXPECT_NE(std::find(tops.begin(), tops.end(), root), tops.end()) << "a top-level container of its own";
  EXPECT_FALSE(panel().is_displayed()) << "hidden until Settings";
  EXPECT_FALSE(window->get_items().empty());
  open();
  EXPECT_TRUE(panel().is_displayed());
  EXPECT_EQ(toolkit().get_top_container(), root);

  auto* sequences = find<oglui::check_box>(panel_ids::image_sequence_offset, oglui::type_check_box);
  ASSERT_NE(sequences, nullptr);
  EXPECT_TRUE(sequences->get_value());
  EXPECT_TRUE(find<oglui::check_box>(panel_ids::auto_convert_offset, oglui::type_check_box)->get_value());
  EXPECT_FALSE(find<oglui::check_box>(panel_ids::auto_delete_offset, oglui::type_check_box)->get_value());
  auto* codec = find<oglui::combo>(panel_ids::codec_offset, oglui::type_combo);
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->get_selected_name(), "VCI");
  ASSERT_EQ(codec->get_item_count(), 2) << "the H.264 encoder opens here";
  EXPECT_EQ(codec->get_item(1)->name, "VCI Compressed");
  EXPECT_EQ(find<oglui::combo>(panel_ids::frame_rate_offset, oglui::type_combo)->get_selected_name(), "Auto-Detect");
  // The codec decides which of three size groups is visible: the default 1 shows this one, 2 the
  // compressed one and 10 the bit rate one.
  EXPECT_TRUE(panel().get_vci_size_group()->is_visible());
  EXPECT_FALSE(panel().get_compressed_size_group()->is_visible());
  EXPECT_FALSE(panel().get_bit_rate_group()->is_visible());
  auto* split = find<oglui::combo>(panel_ids::split_object_offset, oglui::type_combo);
  ASSERT_NE(split, nullptr);
  ASSERT_GE(split->get_item_count(), 1);
  EXPECT_EQ(split->get_item(0)->name, "No Splitting");
  // The id -1 means that no object is chosen; entries for real objects follow it.
  EXPECT_EQ(split->get_item(0)->id, -1);
  EXPECT_EQ(split->get_selected_id(), -1);
}

// Each edit posts one set-system-preferences task holding the old and the
// new preferences; the panel shows the new value once it ran.
TEST_F(settings_window, an_edit_posts_a_preferences_task_and_shows_once_it_ran) {
  open();
  ASSERT_TRUE(dispatch(edit(panel_ids::image_sequence_offset, oglui::type_check_box, oglui::event_type::value_changed,
                            0, 0, false)));
  // Taken by hand instead of through run_posted, so that the task and the untouched preferences
  // can be examined before it runs.
  auto posted = take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(posted[0]->get_old_system_preferences().image_sequence_enabled);
  EXPECT_FALSE(posted[0]->get_new_system_preferences().image_sequence_enabled);
  EXPECT_TRUE(system.get_system_preferences().image_sequence_enabled) << "nothing changes before the task runs";
  executor.execute(posted[0]);
  panel().on_notification(std::make_shared<media_task_notification>(media_task_notification::code_done, posted[0]));
  view().update(true);
  EXPECT_FALSE(find<oglui::check_box>(panel_ids::image_sequence_offset, oglui::type_check_box)->get_value());

  // "VCI Compressed": the compressed size group takes the VCI one's place.
  ASSERT_TRUE(dispatch(chosen(panel_ids::codec_offset, 2)));
  run_posted();
  EXPECT_EQ(system.get_system_preferences().conversion_parameters.video.codec, 2);
  EXPECT_FALSE(panel().get_vci_size_group()->is_visible());
  EXPECT_TRUE(panel().get_compressed_size_group()->is_visible());

  // The values kept in range, and the bit rate in bits per second.
  struct value_case {
    // Here too value is what the slider sends and want is what ends up stored, which differ in
    // unit for the bit rate.
    int offset;
    double value;
    std::function<double(const converter::video_params&)> stored;
    double want;
  };
  using video = converter::video_params;
  // The slider path has to apply the same limits as a direct edit: 150 is cut to 120, -5 raised to
  // 0, 12 Mbps stored as 12000000, and 30.6 cut to 30, not rounded to 31.
  const value_case cases[] = {
      {panel_ids::mp4_gop_offset, 150, [](const video& v) { return v.mp4_gop; }, 120},
      {panel_ids::mp4_quality_offset, -5, [](const video& v) { return v.mp4_quality; }, 0},
      {panel_ids::mp4_mbps_offset, 12, [](const video& v) { return v.mp4_mbps; }, 12000000},
      {panel_ids::key_frame_interval_offset, 30.6, [](const video& v) { return v.h264_key_frame_interval; }, 30},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(dispatch(slid(c.offset, c.value)));
    // A task carries a whole set of preferences, so it is run before the next edit, which then
    // starts from the result of this one.
    run_posted();
  }
  // Read after all four edits, so an edit that put back an older value of another setting would
  // fail here.
  const video stored = system.get_system_preferences().conversion_parameters.video;
  for (const value_case& c : cases) EXPECT_DOUBLE_EQ(c.stored(stored), c.want) << c.offset;

  // The bit rate group (codec 10 comes from elsewhere) shows Mbps.
  set_preferences([](media_system_preferences& p) { p.conversion_parameters.video.codec = 10; });
  EXPECT_TRUE(panel().get_bit_rate_group()->is_visible());
  EXPECT_FALSE(panel().get_compressed_size_group()->is_visible());
  // The 12000000 stored by the slider case above, shown again as 12 after the change of codec.
  EXPECT_DOUBLE_EQ(find<oglui::slider>(panel_ids::mp4_mbps_offset, oglui::type_slider)->get_value(), 12);
}

TEST_F(settings_window, gpu_conversion_follows_the_conversion_format) {
  open();
  auto* gpu = find<oglui::toggle>(panel_ids::gpu_conversion_offset, oglui::type_toggle);
  ASSERT_NE(gpu, nullptr);
  auto* format = find<oglui::combo>(panel_ids::pixel_format_offset, oglui::type_combo);
  ASSERT_NE(format, nullptr);
  struct format_case {
    const char* entry;
    bool stored;
    bool enabled;
    bool shown;
  };
  // The order moves the toggle from disabled to enabled and back. "RGB 4:4:4" and "YUV 4:2:0" both
  // show off for different reasons: the first allows GPU conversion but has it stored as off, the
  // second has it stored as on but does not allow it.
  const format_case cases[] = {
      {"YUV 4:2:0", true, false, false},  {"Auto", true, true, true},
      {"RGB 4:4:4", false, true, false},  {"YA16 - (4:2:0 + alpha)", true, true, true},
      {"YUV 4:2:2", true, false, false},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Combo events carry ids, so the entry's name is translated first; -1 remains if no entry has
    // that name.
    int id = -1;
    for (int i = 0; i < format->get_item_count(); ++i)
      if (format->get_item(i)->name == c.entry) id = format->get_item(i)->id;
    ASSERT_NE(id, -1);
    set_preferences([&](media_system_preferences& p) { p.conversion_parameters.video.gpu_conversion = c.stored; });
    ASSERT_TRUE(dispatch(chosen(panel_ids::pixel_format_offset, id)));
    run_posted();
    // Both widget pointers were looked up before the loop, so a refresh has to update these
    // widgets in place and not replace them.
    EXPECT_EQ(format->get_selected_name(), c.entry);
    EXPECT_EQ(gpu->is_enabled(), c.enabled);
    EXPECT_EQ(gpu->get_value(), c.shown);
    EXPECT_EQ(gpu->get_tooltip(), c.enabled ? "Use GPU for media file conversion (faster)."
                                            : "GPU Conversion does not support selected Codec.");
  }
}

// Dragging a slider posts nothing until the pointer lets go: then one task.
TEST_F(settings_window, a_dragged_slider_posts_one_task_at_release) {
  open();
  auto* display = find<oglui::slider>(panel_ids::max_mega_pixels_offset, oglui::type_slider);
  ASSERT_NE(display, nullptr);
  // State 3 means the pointer is still down. The events count as handled even though they post
  // nothing.
  for (const double value : {20.0, 30.0, 40.0}) ASSERT_TRUE(dispatch(slid(panel_ids::max_mega_pixels_offset, value, 3)));
  EXPECT_TRUE(take_posted().empty());
  // The release carries its own value, and the single task must hold that 42, not the 40 last seen
  // while dragging.
  ASSERT_TRUE(dispatch(slid(panel_ids::max_mega_pixels_offset, 42.0, 1)));
  const auto posted = take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_DOUBLE_EQ(posted[0]->get_new_system_preferences().conversion_parameters.video.max_mega_pixels, 42.0);
}

// The servers: this one and the two others, sorted; unchecking one excludes
// it at once without a task, a fixed excluded one shows disabled and off.
TEST_F(settings_window, the_server_boxes_and_the_splitting_object_change_the_preferences_at_once) {
  // This is the fixed exclusion list, separate from excluded_ip_addresses, which the check boxes
  // edit. Its entry is matched against the server names given in SetUp.
  set_preferences([](media_system_preferences& p) { p.system_excluded_ip_addresses = {"beta"}; });
  open();
  std::vector<oglui::check_box*> boxes;
  // The group may hold other items as well, so the check boxes are picked out by class, keeping
  // their order.
  for (oglui::item* it : panel().get_server_group()->get_items())
    if (auto* box = dynamic_cast<oglui::check_box*>(it)) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 3u);
  const char* names[] = {"alpha", "beta", "delta"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i]->get_string_id(), names[i]);
    // Index 1 is beta, the fixed exclusion: its box is off and cannot be changed, while the other
    // two are on and enabled.
    EXPECT_EQ(boxes[i]->get_value(), i != 1) << names[i];
    EXPECT_EQ(boxes[i]->is_enabled(), i != 1) << names[i];
  }
  oglui::event off = edit(panel_ids::server_offset, oglui::type_check_box, oglui::event_type::value_changed, 0, 0, false);
  // The id says that a server box changed; the string id says which server it stands for.
  off.string_id = "alpha";
  ASSERT_TRUE(dispatch(off));
  EXPECT_EQ(off.id, settings_base + panel_ids::server_offset) << "the event keeps its id";
  EXPECT_TRUE(take_posted().empty());
  EXPECT_EQ(system.get_system_preferences().excluded_ip_addresses, std::vector<std::string>{"alpha"});
  // Unchecking a server that is already excluded must not add a second entry.
  ASSERT_TRUE(dispatch(off));
  EXPECT_EQ(system.get_system_preferences().excluded_ip_addresses, std::vector<std::string>{"alpha"}) << "once";
  // No dirty flag is set by hand this time: after an immediate edit, the refresh alone has to
  // bring the box up to date.
  view().update(true);
  EXPECT_FALSE(boxes[0]->get_value());
  // Checking the box again removes the entry, leaving the list empty as it was at the start.
  off.b_value = true;
  ASSERT_TRUE(dispatch(off));
  EXPECT_TRUE(system.get_system_preferences().excluded_ip_addresses.empty());

  // The two callbacks return parallel lists matched by position: "Wall" is 11 and "Floor" is 12.
  system.set_object_names_callback([] { return std::vector<std::string>{"Wall", "Floor"}; });
  system.set_object_ids_callback([] { return std::vector<std::int32_t>{11, 12}; });
  // New callbacks are not a preference edit, so the panel is marked dirty here to make it read the
  // object list again.
  panel().dirty = true;
  view().update(true);
  auto* split = find<oglui::combo>(panel_ids::split_object_offset, oglui::type_combo);
  // "No Splitting" plus the two objects.
  ASSERT_EQ(split->get_item_count(), 3);
  ASSERT_TRUE(dispatch(chosen(panel_ids::split_object_offset, 12)));
  EXPECT_TRUE(take_posted().empty());
  EXPECT_EQ(system.get_system_preferences().split_obj_id, 12);
  view().update(true);
  // The stored 12 is turned back into its entry, the second object, which shows that ids and names
  // stayed paired.
  EXPECT_EQ(split->get_selected_name(), "Floor");
}

}  // namespace
}  // namespace oxel::media
