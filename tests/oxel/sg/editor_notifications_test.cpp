// The editor's notifications arrive on the senders' threads while its frames
// run on the main thread: they wait in its queue and are handled in a frame
// with nothing lost.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "tests/support/test_input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/notification_center.h"
#include "oxel/notifier.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"

namespace oxel::sg {
namespace {

TEST(editor_notifications, texts_sent_from_a_worker_during_frames_are_all_handled_in_a_frame) {
  input_device::input_device_manager& devices = input_device::input_device_manager::instance();
  devices.clear();
  scene_graph scene;
  sg_ui& editor = scene.sg_ui_;
  editor.process_notifications();
  editor.dirty = false;
  constexpr int texts = 2000;
  constexpr int cameras = 12;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // Texts alone first: nothing but the editor's queue is shared with the frames.
    const notifier other_scene("SCENE_GRAPH");
    for (int i = 0; i < texts; ++i) send_notification_text(&other_scene, "DIRTY_NOTIFICATION_MESSAGE");
    for (int id = 1; id <= cameras; ++id)
      oxel::test::add_tracking_camera_device(id, "tracker " + std::to_string(id));
    done = true;
  });
  // Frames until the worker is through, then one more for what came last.
  for (int frame = 0; frame < 100000 && !done.load(); ++frame) editor.render();
  worker.join();
  editor.render();
  EXPECT_TRUE(editor.dirty);
  EXPECT_TRUE(editor.pending_notifications.empty());
  std::set<int> linked;
  for (const primitive* p : scene.get_camera_primitives())
    linked.insert(dynamic_cast<const projector&>(*p).linked_camera_data_id);
  EXPECT_EQ(linked.size(), static_cast<std::size_t>(cameras)) << "one camera for each tracking camera";
  EXPECT_EQ(scene.get_camera_primitives().size(), static_cast<std::size_t>(cameras));
  devices.clear();
}

}  // namespace
}  // namespace oxel::sg
