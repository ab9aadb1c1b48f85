// How the media library's costs grow with its media, at 1,000, 10,000 and
// 100,000 files: the import's listing (each file filed in the library and
// its system playlists), a search of the File Manager (two words over the
// names of "All"), and the File Manager's listing of "All" in its detail
// table and in its thumbnail list. "per_item" is the time per media file: it should stay about flat
// across the sizes (linear or n log n work).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth_counters.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"

namespace {

using oxel::bench::count_per_item;

using oxel::media::media;
using oxel::media::media_library;

constexpr int view_base = 51100000;

// The system playlists a project's library files its media in.
void add_system_playlists(media_library& library) {
  library.set_system_playlist("All", [](const media&) { return true; });
  library.set_system_playlist("Video", [](const media& m) { return m.get_extension() == "mov"; });
  library.set_system_playlist("Audio", [](const media& m) { return m.get_extension() == "wav"; });
}

// A file name of a take of a scene; one in ten is a sound.
std::string file_name(std::int64_t i) {
  return "scene_" + std::to_string(i % 97) + "_take_" + std::to_string(i) + (i % 10 == 0 ? ".wav" : ".mov");
}

std::vector<media> make_media(std::int64_t count) {
  std::vector<media> items;
  items.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    media item = media::make_named(file_name(i));
    item.create_property(oxel::media::media_property_size);
    item.set_property_value(oxel::media::media_property_size, static_cast<std::uint64_t>(1000 + i));
    items.push_back(std::move(item));
  }
  return items;
}

void library_import(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  const std::vector<media> items = make_media(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto library = std::make_unique<media_library>();
    add_system_playlists(*library);
    state.ResumeTiming();
    for (const media& item : items) library->put_media(item);
    benchmark::DoNotOptimize(library->get_media_count());
    state.PauseTiming();
    library.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

// The media system with `count` files in its library, "All" current, and its
// File Manager window built and shown.
struct file_manager {
  explicit file_manager(std::int64_t count) {
    oxel::log_manager::set_discard_all(true);
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1920, 1080);
    media_library& library = system.get_media_library();
    add_system_playlists(library);
    for (const media& item : make_media(count)) library.put_media(item);
    library.select_playlist("All");
    window = new oxel::oglui::widget("File Manager", 3000, true, true, false);
    window->add_item(system.get_view().build(view_base));
    ui().add_container(window);
  }
  ~file_manager() { oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance(); }
  static oxel::oglui::oglui_interface& ui() {
    return *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  }
  oxel::media::media_system system;
  oxel::oglui::widget* window = nullptr;
};

void library_search(benchmark::State& state) {
  file_manager manager(state.range(0));
  std::vector<media> found;
  for (auto _ : state) {
    manager.system.get_view().get_playlist_medias("All", found, "scene_7_ take");
    benchmark::DoNotOptimize(found.size());
  }
  state.counters["found"] = static_cast<double>(found.size());
  count_per_item(state);
}

void file_manager_listing(benchmark::State& state) {
  file_manager manager(state.range(0));
  oxel::media::media_view& view = manager.system.get_view();
  for (auto _ : state) {
    view.detail.dirty = true;
    view.update(true);
  }
  count_per_item(state);
}

void file_manager_thumbnails(benchmark::State& state) {
  file_manager manager(state.range(0));
  oxel::media::media_view& view = manager.system.get_view();
  oxel::media::media_view_preferences thumbnails = view.preferences;
  thumbnails.view_mode = 1;
  view.set_preferences(thumbnails);
  view.update(true);
  for (auto _ : state) {
    view.thumbnail.dirty = true;
    view.update(true);
  }
  count_per_item(state);
}

#define OXEL_LIBRARY_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(library_import) OXEL_LIBRARY_SIZES->Iterations(3);
BENCHMARK(library_search) OXEL_LIBRARY_SIZES;
BENCHMARK(file_manager_listing) OXEL_LIBRARY_SIZES->Iterations(3);
BENCHMARK(file_manager_thumbnails) OXEL_LIBRARY_SIZES->Iterations(3);

}  // namespace
