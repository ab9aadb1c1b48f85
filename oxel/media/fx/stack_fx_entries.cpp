/*
 * Reorders and looks up the stack's entries by place, id or effect name; the searches run front to
 * back, so with duplicates the first match wins.
 */
#include <utility>

#include "oxel/media/fx/stack_fx.h"

namespace oxel::media::fx {

void stack_fx::swap_entries(int i, int j) {
  const int count = static_cast<int>(entries.size());
  if (i < 0 || j < 0 || i >= count || j >= count) return;
  std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
}

void stack_fx::move_entry(int from, int to) {
  const int count = static_cast<int>(entries.size());
  if (from < 0 || to < 0 || from >= count || to >= count) return;
  const int step = to > from ? 1 : -1;
  // Moving 0 to 2 in A B C gives B A C, then B C A; equal places run no step. selected_index is
  // not adjusted here.
  for (int at = from; at != to; at += step) swap_entries(at, at + step);
}

void stack_fx::select_fx_by_id(int id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == id) {
      selected_index = static_cast<int>(i);
      return;
    }
}

stack_fx::entry* stack_fx::find_fx_by_name(const std::string& name) {
  for (entry& e : entries)
    if (e.fx && e.fx->get_name() == name) return &e;
  return nullptr;
}

stack_fx::entry* stack_fx::find_entry_by_id(int id) {
  for (entry& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace oxel::media::fx
