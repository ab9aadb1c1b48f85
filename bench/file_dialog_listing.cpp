// Cost of showing a folder of many files in the file dialog: listing it from
// disk into the five lists, sorting it again, and scrolling through it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace {

using oxel::oglui::file_dialog;

// A temporary folder of `count` empty files, removed at the end.
class file_folder {
 public:
  explicit file_folder(int count) {
    // mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be a writable
    // string; path_ then takes a copy of the finished name.
    std::string pattern = (std::filesystem::temp_directory_path() / "oxel_bench_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    // Each stream is a temporary that closes at the end of its statement, so even 10000 files
    // never hold more than one open at a time.
    for (int i = 0; i < count; ++i) std::ofstream(path_ + "/take_" + std::to_string(i) + ".mov");
  }
  ~file_folder() {
    // The overload taking an error code reports a failed removal there, not by a filesystem_error
    // thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The caller owns the returned dialog and deletes it before destroying the interface singleton.
file_dialog* make_dialog(const std::string& folder) {
  using oxel::oglui::message_box_button;
  return new file_dialog("Open", oxel::oglui::invalid_id, true, message_box_button("Open", 1),
                         message_box_button("Cancel", 0), message_box_button(), {}, file_dialog::open_file,
                         folder);
}

void file_dialog_open_folder(benchmark::State& state) {
  file_folder folder(static_cast<int>(state.range(0)));
  file_dialog* dialog = make_dialog(folder.path());
  for (auto _ : state) {
    // Going elsewhere first makes the next call a real change of folder in every iteration; the
    // measured time covers both calls.
    dialog->open_folder("Computer", false);
    dialog->open_folder(folder.path(), false);
  }
  delete dialog;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
BENCHMARK(file_dialog_open_folder)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void file_dialog_sort_by_size(benchmark::State& state) {
  file_folder folder(static_cast<int>(state.range(0)));
  file_dialog* dialog = make_dialog(folder.path());
  auto& ui = *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  for (auto _ : state) {
    // The click reaches the dialog through the interface's event delivery.
    dialog->get_header_button(3)->on_click();
    ui.deliver_events();
  }
  delete dialog;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
BENCHMARK(file_dialog_sort_by_size)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void file_dialog_scroll(benchmark::State& state) {
  file_folder folder(static_cast<int>(state.range(0)));
  file_dialog* dialog = make_dialog(folder.path());
  oxel::oglui::widget* area = dialog->get_file_area();
  oxel::oglui::list* overlay = dialog->get_overlay_list();
  double value = 0.0;
  for (auto _ : state) {
    // Climbs 0.01, 0.02 and so on, then returns to 0 after reaching 1, so about a hundred
    // positions repeat however many iterations run.
    value = value >= 1.0 ? 0.0 : value + 0.01;
    area->set_vertical_scroll(value);
    // Looks up the entry under a fixed point after each scroll, so the time includes that query.
    benchmark::DoNotOptimize(overlay->get_index_at(oxel::oglui::vector2i(30, 100)));
  }
  delete dialog;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
// With no unit set, these rows are reported in nanoseconds, unlike the millisecond rows above.
BENCHMARK(file_dialog_scroll)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
