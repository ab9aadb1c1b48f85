// Cost of laying out and querying a list of thousands of rows, as a long
// media or cue list does each time it changes or the pointer moves over it.
#include <benchmark/benchmark.h>

#include <vector>

#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace {

using oxel::oglui::list;
using oxel::oglui::list_item;
using oxel::oglui::vector2i;

// A list of `count` rows of 100 x 20 in a 400-pixel-high box, every tenth row a parent.
list* make_list(int count) {
  auto* l = new list("rows", 1, true, false, false);
  l->set_items_size(100, 20);
  l->suspend_updates();
  for (int i = 0; i < count; ++i) l->insert_list_item(new list_item("row", i), i, i % 10 == 0 ? 0 : 1);
  for (list_item* it : l->get_list_items()) it->set_collapsed(false);
  l->resume_updates(true);
  l->set_max_size(200, 400);
  l->set_size(200, 400);
  return l;
}

void list_layout(benchmark::State& state) {
  list* l = make_list(static_cast<int>(state.range(0)));
  for (auto _ : state) l->update_layout();
  delete l;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
BENCHMARK(list_layout)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000);

void list_drop_position(benchmark::State& state) {
  list* l = make_list(static_cast<int>(state.range(0)));
  l->set_vertical_scroll(0.5);
  for (auto _ : state) benchmark::DoNotOptimize(l->get_drop_position(vector2i(30, 200)));
  delete l;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
BENCHMARK(list_drop_position)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000);

void list_row_under_pointer(benchmark::State& state) {
  list* l = make_list(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(l->get_index_at(vector2i(30, 200)));
  delete l;
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
}
BENCHMARK(list_row_under_pointer)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000);

}  // namespace
