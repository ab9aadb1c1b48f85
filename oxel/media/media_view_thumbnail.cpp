// The thumbnail view of the media manager window.
#include <algorithm>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"

namespace oxel::media {

// Builds a row of controls above the list of thumbnails. The sort, direction, size and list
// widgets are kept in members, because update() writes the current preferences and rows into them.
oglui::widget* media_view_thumbnail::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("", oglui::invalid_id, visible_, false, true);
  root_->set_margin(0);
  root_->set_spacing(0);
  root_->set_layout_alignment(1, 0);
  auto* controls = new oglui::widget("", oglui::invalid_id, true, false, true);
  controls->set_spacing(8);
  controls->set_layout_mode(1);
  auto* sort_label = new oglui::label("Sort : ", oglui::invalid_id);
  sort_label->set_size(sort_label->get_size()[0], 20);
  controls->add_item(sort_label);
  sort_ = new oglui::combo("Sort", base_id + sort_offset);
  // update() picks the entry by its title, so the titles must come from get_property_title in both
  // places. The same holds for "Up" (ascending) and "Down" in the direction combo.
  for (int type = 0; type < media_property_count; ++type) sort_->add_item({get_property_title(type), type});
  sort_->set_string_id("sort_by");
  sort_->set_size(sort_->get_size()[0], 20);
  controls->add_item(sort_);
  direction_ = new oglui::combo("Direction", base_id + direction_offset);
  direction_->add_item({"Up", 0});
  direction_->add_item({"Down", 1});
  direction_->set_string_id("sort_direction");
  direction_->set_size(60, 20);
  controls->add_item(direction_);
  auto* size_label = new oglui::label("Thumb Size : ", oglui::invalid_id);
  size_label->set_size(size_label->get_size()[0], 20);
  controls->add_item(size_label);
  size_ = new oglui::slider("", base_id + size_offset, thumb_size, 64, 256);
  size_->set_size(size_->get_size()[0], 20);
  controls->add_item(size_);
  root_->add_item(controls);
  list_ = new oglui::list("", base_id + list_offset, true, false, true);
  list_->set_margin(10);
  list_->set_spacing(10);
  list_->set_items_draggable(true);
  list_->set_selection_mode(2);
  list_->set_layout_mode(2);
  // Items are 20 taller than wide, so a size of 128 gives 128 by 148. set_thumb_size and update()
  // repeat the sum, and all three must agree.
  list_->set_items_size(thumb_size, thumb_size + 20);
  list_->set_item_contextual_menu(view_.get_media_menu());
  register_media_list_shortcuts(base_id + list_offset, base_id);
  root_->add_item(list_);
  return root_;
}

void media_view_thumbnail::forget_widgets() {
  media_sub_view::forget_widgets();
  list_ = nullptr;
  sort_ = direction_ = nullptr;
  size_ = nullptr;
}

// The size is stored even before the list exists; build() and update() read it from there.
void media_view_thumbnail::set_thumb_size(std::int32_t size) {
  thumb_size = size;
  if (list_) list_->set_items_size(size, size + 20);
}

// Reuses the rows by position: surplus ones are removed, missing ones created, and each takes the
// label and texture of the media now at its index.
void media_view_thumbnail::update() {
  if (!is_displayed()) return;
  media_system* system = get_media_system();
  if (!system) return;
  media_library& library = system->get_media_library();
  std::vector<media> items;
  view_.get_playlist_medias(library.get_current_playlist(), items, view_.preferences.search_text);
  const std::set<std::string> selected = library.get_selected_medias();
  const int count = static_cast<int>(items.size());
  if (list_->get_row_count() > count) list_->remove_rows(count, -1);
  list_->set_items_size(thumb_size, thumb_size + 20);
  std::vector<int> chosen;
  std::set<std::string> kept;
  // The list is laid out once, after every row took its label.
  list_->suspend_updates();
  // Rows are matched by index and not by name, so after a new sort a row simply shows another
  // media. The selection is therefore gathered anew by name.
  for (int i = 0; i < count; ++i) {
    const std::string name = items[static_cast<std::size_t>(i)].get_name();
    oglui::list_item* row = list_->get_list_item(i);
    if (!row) {
      row = new oglui::list_item(name, i);
      list_->insert_list_item(row, i, 0);
    }
    row->set_label(name);
    row->set_icon_texture(library.get_thumbnail_texture(name), 0.8);
    if (selected.count(name) != 0) {
      chosen.push_back(i);
      kept.insert(name);
    }
  }
  // Has to follow the loop on every path, or the list would stay suspended.
  list_->resume_updates(true);
  // The second argument is the first chosen row, or -1 if none is chosen.
  list_->set_selected_indices(chosen, chosen.empty() ? -1 : chosen.front());
  const media_sorting_preferences& sorting = view_.preferences.sorting_preferences;
  sort_->select_by_name(get_property_title(sorting.property_type));
  direction_->select_by_name(sorting.ascending ? "Up" : "Down");
  size_->set_value(thumb_size, false);
  // Writes back only the selected names that are listed. With a and b selected and a search that
  // leaves just a, b loses its selection, so no media stays selected out of sight.
  library.select_medias(kept);
}

void media_view_thumbnail::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (payload && changes_media_lists(*payload)) dirty = true;
}

}  // namespace oxel::media
