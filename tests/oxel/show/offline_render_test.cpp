// The rendering panel's offline render of a stretch of the show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/fullscreen.h"
#include "oxel/gl/ui/oglui/fullscreen_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/system/win32/program_folders.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

// Both sides are multiples of 8, so the encoder keeps this size as it is; the 100 by 60 case
// further down is cut to 96 by 56. The size also keeps the gradient inside a byte: blue peaks at
// 63 * 3 = 189, green at 47 * 5 = 235 and red at 60 + 63 + 47 = 170. A height above 52 would wrap
// green.
constexpr int w = 64;
constexpr int h = 48;

// Bottom-up B, G, R bytes: a gradient whose left half is pure red.
std::vector<std::uint8_t> screen_bytes() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are packed without padding: pixel x = 1, y = 2 starts at byte (2 * 64 + 1) * 3 = 387.
      // A row is 192 bytes, a multiple of four, so OpenGL's default unpack alignment reads it
      // unchanged.
      std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 3];
      const bool red = x < w / 2;
      p[0] = red ? 0 : static_cast<std::uint8_t>(x * 3);
      p[1] = red ? 0 : static_cast<std::uint8_t>(y * 5);
      p[2] = red ? 255 : static_cast<std::uint8_t>(60 + x + y);
    }
  return bytes;
}

// Runs ffprobe through the shell and returns its one line of values. The values come in ffprobe's
// own field order, whatever the order in `entries`. With -count_frames the stream is decoded, so
// nb_read_frames counts frames that can really be read. Error output is dropped: a missing tool or
// file gives an empty string, which fails the caller's comparison. The path stands in single
// quotes and must not contain one.
std::string probe_line(const std::string& path, const std::string& entries) {
  const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=" + entries +
                              " -of csv=p=0 '" + path + "' 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Reads in binary so that raw frame bytes arrive unchanged. A file that does not exist reads as an
// empty string, so comparing with "earlier render" also notices a deleted file.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a show with one sequence and one sub-sequence whose output texture is the
// gradient, and a job set to render frames 10 to 14 of it. The tests change the public settings of
// `rendering` and then step the job by hand, so nothing depends on real time.
class offline_render_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be asked
    // for here before any texture is made. TearDown still runs afterwards; `show` is then null and
    // its reset does nothing.
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(25000);
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    // The id counters are shared by the whole process. They restart before the show is built, so
    // its ids do not depend on which tests ran earlier.
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    show = std::make_unique<show_interface>();
    // Points into the show, as does `screen` below; neither may be used once TearDown has reset
    // `show`.
    rendering = &show->get_rendering_interface();
    sequence* current = show->get_sequence_interface().get_current_sequence();
    screen = current->add_sub_sequence(-1);
    screen->get_output_texture().create(w, h, screen_bytes().data(), GL_BGR, GL_RGB8, GL_UNSIGNED_BYTE, false);
    // The job is told what to render by ids, not by pointers, so a test can name a sub-sequence
    // that does not exist.
    rendering->sequence_id = current->id;
    rendering->sub_sequence_id = screen->id;
    rendering->output_width = w;
    rendering->output_height = h;
    rendering->frame_rate = 25000;
    rendering->msaa = 0;
    // Both ends are rendered: 10 to 14 is five frames, and equal ends still give one.
    rendering->time_in.from_frames(10);
    rendering->time_out.from_frames(14);
  }
  // The show goes first, while the singletons and the base fixture's set-up still exist. The time
  // source, frame rate and port are process-wide and would carry over into later tests; the time
  // source in particular must not stay tied to `clock`, which dies with the fixture.
  void TearDown() override {
    show.reset();
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<monitoring::profiler_repository>::destroy_instance();
    timing::set_time_source(nullptr);
    timing::set_frame_rate_milli(30000);
    time_engine::set_default_sync_port(60031);
    texture_test::TearDown();
  }
  // Starts the job and steps it until it ends (at most `limit` steps); the
  // frames of the master clock it rendered.
  std::vector<std::int64_t> run(int limit = 20) {
    std::vector<std::int64_t> frames;
    rendering->start_rendering();
    // The limit turns a job that never finishes into a failed comparison instead of a hang. The
    // clock is read before the step, so each entry is the frame that step starts on.
    for (int i = 0; i < limit && rendering->rendering_active; ++i) {
      frames.push_back(show->get_show_data().master_clock.get_current_time().to_frames());
      rendering->render_step();
    }
    return frames;
  }
  std::int64_t clock_frame() { return show->get_show_data().master_clock.get_current_time().to_frames(); }

  oxel::test::fake_clock clock{5e6};
  oxel::test::temp_folder folder;
  std::unique_ptr<show_interface> show;
  rendering_interface* rendering = nullptr;
  sub_sequence* screen = nullptr;
};

TEST_F(offline_render_test, a_stretch_renders_to_mp4_that_decodes_back_to_the_screen) {
  rendering->output_video_format = render_job::format_mp4;
  rendering->file_name = folder.file("show.mp4");
  // Six steps for five frames: the step at 15 finds the end passed and finishes the job, so it
  // adds nothing to frame_count.
  EXPECT_EQ(run(), (std::vector<std::int64_t>{10, 11, 12, 13, 14, 15}));
  EXPECT_FALSE(rendering->rendering_active);
  EXPECT_EQ(rendering->frame_count, 5);
  EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
  EXPECT_EQ(probe_line(rendering->file_name, "codec_name,profile,width,height,pix_fmt,r_frame_rate,nb_read_frames"),
            "h264,High,64,48,yuv420p,25/1,5");
  // The first frame against the screen's picture (read top row first).
  std::vector<std::uint8_t> expected(static_cast<std::size_t>(w) * h * 3);
  const std::vector<std::uint8_t> bgr = screen_bytes();
  // Turns bottom-up B, G, R into top-down R, G, B. For x = 0, y = 0, c = 0 the red byte bgr[2]
  // goes to the start of the last row, expected[47 * 64 * 3] = expected[9024].
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        expected[(static_cast<std::size_t>(h - 1 - y) * w + x) * 3 + c] =
            bgr[(static_cast<std::size_t>(y) * w + x) * 3 + (2 - c)];
  test::ffmpeg_frames decoded(rendering->file_name, w, h, "rgb24", 3);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(decoded.next(frame));
  // H.264 at yuv420p is lossy and halves the colour resolution, so the picture is compared by its
  // signal-to-noise ratio in decibels and not byte by byte.
  EXPECT_GE(test::psnr_rgb(frame.data(), expected.data(), expected.size() / 3, 3, 3), 38.0);
  // Row 24, column 4 lies well inside the red half, away from the edge at column 32 where the
  // shared chroma samples mix both sides.
  EXPECT_GT(frame[(static_cast<std::size_t>(h / 2) * w + 4) * 3], 220) << "red stays red";
}

TEST_F(offline_render_test, a_stretch_renders_to_a_vci_clip_of_the_converted_frames) {
  rendering->output_video_format = render_job::format_vci;
  rendering->file_name = folder.file("show.vci");
  run();
  EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
  picture<3> yv12;
  yv12.convert_bgr_to_yv12(picture<3>(w, h, screen_bytes()));
  // YV12 takes 12 bits a pixel: 3072 luma bytes and two chroma planes of 768 make 4608 bytes a
  // frame.
  const std::string frame(reinterpret_cast<const char*>(yv12.data()), static_cast<std::size_t>(w) * h * 3 / 2);
  const std::string data = file_text(folder.file("show0.vcd"));
  // The frames lie uncompressed, one after another, in the .vcd file beside the .vci. The size
  // must be asserted first, since substr throws when its offset is past the end. Five frames need
  // 23040 bytes.
  ASSERT_GE(data.size(), frame.size() * 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data.substr(frame.size() * i, frame.size()), frame) << "frame " << i;
  EXPECT_TRUE(std::filesystem::exists(folder.file("show.vci")));

  // A screen picture with alpha: the job renders with alpha, adding the
  // picture onto a clear target, so its colours come through unchanged.
  std::vector<std::uint8_t> bgra;
  const std::vector<std::uint8_t> bgr = screen_bytes();
  // Alpha 128 makes a wrong blend visible: multiplying by alpha would bring the red of 255 down to
  // about 128, and the frame would no longer match the opaque one.
  for (std::size_t i = 0; i < bgr.size(); i += 3) bgra.insert(bgra.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 128});
  screen->get_output_texture().create(w, h, bgra.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
  rendering->file_name = folder.file("alpha.vci");
  rendering->time_out = rendering->time_in;
  test::cout_capture console;
  run();
  EXPECT_NE(console.text().find("Render with alpha : 1"), std::string::npos);
  EXPECT_TRUE(rendering->alpha);
  EXPECT_EQ(rendering->target_texture.get_format(), GL_RGBA);
  EXPECT_EQ(file_text(folder.file("alpha0.vcd")).substr(0, frame.size()), frame);
}

// The blocks share one job and build on each other's settings: format 0 from the first block stays
// for the whole test, time_out 13 from the second and msaa 4 from the third. Moving a block
// changes what the later ones check.
TEST_F(offline_render_test, job_edges_one_frame_no_format_cancel_msaa_and_scene_mode) {
  {  // time in = time out: one frame, then "Ready ".
    rendering->output_video_format = 0;
    rendering->time_out = rendering->time_in;
    // One step renders frame 10, the second finds the end passed.
    EXPECT_EQ(run().size(), 2u);
    EXPECT_EQ(rendering->frame_count, 1);
    EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
  }
  {  // Format 0 runs through the stretch, advancing the show, writing nothing.
    rendering->time_out.from_frames(13);
    run();
    EXPECT_EQ(rendering->frame_count, 4);
    EXPECT_EQ(clock_frame(), 14);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  {  // A changed msaa makes the render target anew at the next frame.
    // Counted before the run, because the earlier runs already made a target. The run covers four
    // frames but may add only one creation, so the frames after the first must reuse it.
    const int made = rendering->target_creations;
    rendering->msaa = 4;
    run();
    EXPECT_EQ(rendering->target_creations, made + 1);
    EXPECT_EQ(rendering->target_framebuffer->get_samples(), 4);
  }
  {  // Mode 1 renders the show's 3D scene through its editor, needing no
     // sub-sequence: an empty scene, with the editor's grid and axes off, is
     // the editor's background.
    sg::scene_graph scene;
    scene.sg_ui_.m_bg = {0.25, 0.5, 0.75};
    scene.sg_ui_.show_grid = false;
    scene.sg_ui_.show_axis = false;
    // The interface is handed the address of a local, so it is set back to null before the block
    // ends.
    show->get_sequence_interface().set_scene_graph(&scene);
    rendering->rendering_mode = 1;
    // No sub-sequence has this id. Mode 1 must not care; the next block keeps the id and expects
    // mode 0 to fail on it.
    rendering->sub_sequence_id = 12345;
    run();
    EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
    const std::vector<std::uint8_t> pixels = gl::test::read_texture_rgba(rendering->target_texture);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h * 4);
    // The background 0.25, 0.5, 0.75 times 255 is 63.75, 127.5 and 191.25, hence 64, 128 and 191
    // with one step allowed for rounding. Counting gives one failure message instead of up to
    // 3072.
    int unlike = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
      if (std::abs(pixels[i] - 64) > 1 || std::abs(pixels[i + 1] - 128) > 1 || std::abs(pixels[i + 2] - 191) > 1)
        ++unlike;
    EXPECT_EQ(unlike, 0);
    show->get_sequence_interface().set_scene_graph(nullptr);
  }
  {  // Mode 0 with a sub-sequence the sequence lacks fails at start.
    rendering->rendering_mode = 0;
    rendering->start_rendering();
    EXPECT_FALSE(rendering->rendering_active);
    EXPECT_EQ(rendering->status_index, rendering_interface::status_error);
    rendering->sub_sequence_id = screen->id;
  }
  {  // A cancel shows "Cancelled ", then "Ready " once three seconds passed.
    rendering->start_rendering();
    rendering->render_step();
    rendering->stop_rendering();
    rendering->set_status(rendering_interface::status_cancelled);
    EXPECT_FALSE(rendering->rendering_active);
    // The fake clock has not moved since the status was set, so the three seconds run from here:
    // 2900 ms is still short of them, 3100 ms is past.
    rendering->update();
    clock.advance_ms(2900);
    rendering->update();
    EXPECT_EQ(rendering->status_index, rendering_interface::status_cancelled);
    clock.advance_ms(200);
    rendering->update();
    EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
  }
  // The status text ends in a space because further text is appended to it directly.
  EXPECT_EQ(std::string(rendering_interface::get_status_text(3)) + "late", "Cancelled late");
}

TEST_F(offline_render_test, mp4_size_is_fitted_and_failures_end_with_an_error_keeping_the_earlier_file) {
  rendering->output_video_format = render_job::format_mp4;
  rendering->file_name = folder.file("kept.mp4");
  { std::ofstream(rendering->file_name) << "earlier render"; }
  {  // An unsupported size goes on at the encoder's, shown in the settings.
    rendering->output_width = 100;
    rendering->output_height = 60;
    rendering->time_out = rendering->time_in;
    run();
    // The fitted size is written back into the job's own settings, so the later blocks start from
    // 96 by 56 and not from the size asked for.
    EXPECT_EQ(rendering->output_width, 96);
    EXPECT_EQ(rendering->output_height, 56);
    EXPECT_EQ(rendering->status_index, rendering_interface::status_ready);
    EXPECT_EQ(probe_line(rendering->file_name, "width,height,nb_read_frames"), "96,56,1");
  }
  { std::ofstream(rendering->file_name) << "earlier render"; }
  {  // A frame the encoder refuses ends the job with the error; no file replaces the earlier one.
    // The stretch needs more than one frame here, so that a second step still has a frame to
    // encode after the first has opened the encoder at the fitted size.
    rendering->time_out.from_frames(14);
    rendering->start_rendering();
    rendering->render_step();
    rendering->output_width = 32;  // the read-back picture no longer fits the encoder
    test::log_capture capture;
    rendering->render_step();
    EXPECT_FALSE(rendering->rendering_active);
    EXPECT_EQ(rendering->status_index, rendering_interface::status_error);
    EXPECT_EQ(file_text(rendering->file_name), "earlier render");
    EXPECT_FALSE(std::filesystem::exists(rendering->file_name + ".partial"));
    rendering->output_width = w;
  }
  {  // A cancel keeps it too.
    // One step is made before the stop, so the cancel hits a job that has already begun its
    // output.
    rendering->start_rendering();
    rendering->render_step();
    rendering->stop_rendering();
    EXPECT_EQ(file_text(rendering->file_name), "earlier render");
    EXPECT_FALSE(std::filesystem::exists(rendering->file_name + ".partial"));
  }
  {  // An output path that cannot be created fails the start.
    // The folder "missing" is never created, so opening the output fails inside start_rendering
    // and no step is needed.
    rendering->file_name = folder.file("missing/show.mp4");
    test::log_capture capture;
    rendering->start_rendering();
    EXPECT_FALSE(rendering->rendering_active);
    EXPECT_EQ(rendering->status_index, rendering_interface::status_error);
    EXPECT_EQ(capture.count(ERROR, "Failed to create media file: " + rendering->file_name + " - is file locked?"), 1);
  }
}

TEST_F(offline_render_test, file_dialogs_ask_for_their_files_in_their_folders) {
  const std::string cwd = win32::get_current_directory();
  fx_graph_interface graphs;
  // Different bases for the two interfaces show that each dialog's result id is offset by its own
  // interface's base: the export dialog answers with 2000 + 1854 = 3854. The sequence dialogs are
  // made by a static function and use the given id as it is.
  graphs.ui_id_base = 1000;
  rendering->ui_id_base = 2000;
  struct dialog_case {
    const char* name;
    show_file_dialog dialog;
    int result_id;
    std::vector<std::string> filters;
    std::string folder;
    int mode;
    const char* title;
    const char* button;
  };
  // In make_export_file_dialog, 2 asks for mp4 and 1 for vci; 0 has no file type and so an empty
  // filter list. Mode 1 goes with the imports and 3 with the exports.
  const dialog_case cases[] = {
      {"graph import", graphs.make_graph_dialog(1), 1000 + 50763227, {"FX Graph Files (*.fxt)", "All Files"},
       cwd + "/config", 1, "Import graph", "Import"},
      {"graph export", graphs.make_graph_dialog(3), 1000 + 50763228, {"FX Graph Files (*.fxt)", "All Files"},
       cwd + "/config", 3, "Export graph", "Export"},
      {"mp4 render", rendering->make_export_file_dialog(2), 2000 + 1854, {"Mp4 File (*.mp4)"}, cwd, 3,
       "Export file", "Export"},
      {"vci render", rendering->make_export_file_dialog(1), 2000 + 1854, {"Vci File (*.vci)"}, cwd, 3,
       "Export file", "Export"},
      {"other format", rendering->make_export_file_dialog(0), 2000 + 1854, {}, cwd, 3, "Export file", "Export"},
      {"sequence import", sequence_interface::make_sequence_dialog(3852, 1), 3852, {"sequence (*.seq)", "All Files"},
       cwd + "/config", 1, "Import sequence", "Import"},
      {"sequence export", sequence_interface::make_sequence_dialog(3853, 3), 3853, {"sequence (*.seq)", "All Files"},
       cwd + "/config", 3, "Export sequence", "Export"},
  };
  for (const dialog_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.dialog.result_id, c.result_id);
    std::vector<std::string> names;
    for (const auto& f : c.dialog.filters) names.push_back(f.name);
    EXPECT_EQ(names, c.filters);
    EXPECT_EQ(c.dialog.start_folder, c.folder);
    EXPECT_EQ(c.dialog.mode, c.mode);
    EXPECT_EQ(c.dialog.title, c.title);
    EXPECT_EQ(c.dialog.button, c.button);
  }
  EXPECT_EQ(cases[0].dialog.filters[1].patterns, std::vector<std::string>{"*.*"});

  // Each opens through the installed runner.
  std::vector<show_file_dialog> opened;
  set_show_file_dialog_runner([&](const show_file_dialog& d) { opened.push_back(d); });
  graphs.open_import_graph_dialog();
  show->get_sequence_interface().export_current_sequence_dialog(3853);
  rendering->open_export_file_dialog(1);
  // Put back before the first ASSERT, which could leave the test early: the recording runner
  // refers to the local `opened`.
  set_show_file_dialog_runner(run_toolkit_file_dialog);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].title, "Import graph");
  EXPECT_EQ(opened[1].result_id, 3853);
  EXPECT_EQ(opened[2].filters[0].patterns, std::vector<std::string>{"*.vci"});

  // A chosen path becomes the output file, written with '/'; a cancel changes nothing.
  oglui::event chosen(0, 2000 + 1854, true);
  chosen.s_value = "C:\\renders\\show.mp4";
  rendering->on_export_file_chosen(chosen);
  EXPECT_EQ(rendering->file_name, "C:/renders/show.mp4");
  // The last argument false marks the cancel. This event carries no path, so taking it over would
  // have emptied file_name.
  rendering->on_export_file_chosen(oglui::event(0, 2000 + 1854, false));
  EXPECT_EQ(rendering->file_name, "C:/renders/show.mp4");
}

TEST_F(offline_render_test, export_leaves_full_screen_first_when_the_old_dialog_is_asked_for) {
  // Full-screen state is process-wide, so it starts from its defaults here and is put back to them
  // at the end.
  oglui::detail::get_fullscreen_state() = oglui::detail::fullscreen_state();
  oglui::set_fullscreen_window(nullptr);
  // Setting 31 switched off selects the toolkit's own file dialog, which is what can be looked for
  // among the modal containers. The old value is put back at the end.
  const bool new_dialog = config_singleton::get_static_menu_state(31);
  config_singleton::set_static_menu_state(31, false);
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  const std::size_t modal = ui->get_modal_containers().size();
  ASSERT_TRUE(oglui::is_fullscreen());
  const oglui::event press(3, 1850);
  rendering->output_video_format = render_job::format_mp4;
  int presses = 0;
  // Stands in for the application's event handling: a delivered event goes to the export button
  // again. The direct call below does not pass through here, so `presses` counts deliveries only.
  ui->set_event_callback([&](oglui::event& e) {
    ++presses;
    rendering->on_export_button(e);
    return true;
  });
  rendering->on_export_button(press);
  EXPECT_EQ(ui->get_modal_containers().size(), modal) << "no dialog while full screen is left";
  EXPECT_FALSE(oglui::is_fullscreen());
  // The deferred event comes back at the next delivery: now the dialog opens.
  ui->release_deferred_events();
  ui->deliver_events();
  ui->set_event_callback(nullptr);
  // Exactly one: with full screen left, the second press opens the dialog and does not defer
  // itself again.
  EXPECT_EQ(presses, 1);
  ASSERT_EQ(ui->get_modal_containers().size(), modal + 1);
  const auto* dialog = dynamic_cast<const oglui::file_dialog*>(ui->get_modal_containers().back());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->get_title(), "Export file");
  config_singleton::set_static_menu_state(31, new_dialog);
  oglui::detail::get_fullscreen_state() = oglui::detail::fullscreen_state();
}

TEST_F(offline_render_test, the_status_label_shows_the_status_text_and_an_appended_text) {
  // The status label is found through the interface's id base plus a fixed offset, so panel and
  // label must be built with the same base and added to the interface before set_status is called.
  rendering->ui_id_base = 4000;
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  auto* panel = new oglui::container("Rendering", 4000 + rendering_interface::rendering_window_offset, true, true,
                                     false, oglui::vector2i(0, 0));
  auto* status = new oglui::label("", 4000 + rendering_interface::status_label_offset);
  panel->add_item(status);
  ui->add_container(panel);
  rendering->set_status(rendering_interface::status_cancelled, "by the operator");
  EXPECT_EQ(status->get_label(), "Cancelled by the operator");
  rendering->set_status(rendering_interface::status_error);
  // The new status replaces the whole label, including the text appended before; with nothing to
  // append, the trailing space of the status text stays.
  EXPECT_EQ(status->get_label(), "An error occurred ");
  EXPECT_EQ(rendering->status_index, rendering_interface::status_error);
  ui->remove_container(panel, true);
}

}  // namespace
}  // namespace oxel::show
