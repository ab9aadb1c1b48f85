/*
 * Fills and searches a two-level map of owned textures, keyed first by style and state and then by
 * variant. Loading walks the style table, decodes each file, passes the pixels to the maker and
 * stores the result as variant 0. Lookups hand out plain pointers into that map, which stay valid
 * only until the texture is replaced or the skin is cleared.
 */
#include "oxel/gl/ui/oglui/skin.h"

#include "oxel/assert.h"
#include "oxel/file_utils.h"
#include "oxel/gl/ui/oglui/skin_table.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/file_facts.h"

namespace oxel::oglui {

std::unique_ptr<skin_texture> make_picture_skin_texture(const picture<4>& pixels) {
  return std::make_unique<picture_skin_texture>(pixels);
}

skin::skin() : skin(make_picture_skin_texture) {}

skin::skin(skin_texture_maker maker) : make_texture_(std::move(maker)) {}

skin::~skin() { clear(); }

void skin::load(const std::string& folder) {
  // Emptying first keeps pictures of the previous folder from surviving where the new one has no
  // file, and keeps the slots free for `set_texture`.
  clear();
  folder_ = folder;
  int missing = 0;
  std::string first_missing;
  const auto load_file = [&](const char* name, skin_style style, int state) {
    if (name == nullptr) return;
    const std::string path = file_utils::build_path(folder, name);
    // Tested here as well as in `load_texture`, so that absent files can be counted; a file that
    // exists but cannot be decoded is not part of the count.
    if (!win32::is_file(path)) {
      if (missing++ == 0) first_missing = name;
      return;
    }
    load_texture(path, style, state);
  };
  for (const skin_table_row& row : get_skin_table()) {
    load_file(row.free_file, row.style, skin_state_free);
    load_file(row.selected_file, row.style, skin_state_selected);
  }
  // One line for the whole folder, so that a wrong skin folder is visible in
  // the log without a line per picture.
  if (missing > 0)
    log_warning.begin_message("oglui") << "skin::load : " << missing << " skin files missing in "
                                       << folder << " (first: " << first_missing << ")" << log_end;
}

bool skin::load_texture(const std::string& path, skin_style style, int state) {
  if (!win32::is_file(path)) return false;
  picture<4> pixels;
  // Unreadable files are logged by the reader and leave the picture empty.
  if (!picture<4>::read_png(path, pixels, false)) return false;
  // Calling an empty maker would throw, so a skin constructed with one simply loads nothing.
  if (pixels.width() <= 0 || pixels.height() <= 0 || !make_texture_) return false;
  std::unique_ptr<skin_texture> texture = make_texture_(pixels);
  if (texture == nullptr || !texture->is_valid()) return false;
  set_texture(std::move(texture), style, state, 0);
  return true;
}

void skin::set_texture(std::unique_ptr<skin_texture> texture, skin_style style, int state,
                       int variant) {
  if (texture == nullptr || !texture->is_valid()) return;
  // Keys are style × 4 + state, so a state beyond 3 would land on another style.
  if (!OXEL_ASSERT(is_known_state(state), "skin::set_texture : invalid state")) return;
  // The lookup creates the slot, so it comes after the checks; a rejected texture leaves no empty
  // entry behind to be found or counted.
  std::unique_ptr<skin_texture>& slot = textures_[key_of(style, state)][variant];
  OXEL_ASSERT(slot == nullptr, "skin::set_texture : texture already exists");
  // Any texture held before is destroyed here, and pointers obtained from `find_texture` for it
  // become invalid.
  slot = std::move(texture);
}

bool skin::find_texture(skin_texture*& result, skin_style style, int state, int variant) const {
  // Decided before the state is checked, so this style succeeds whatever state is asked for.
  if (style == no_texture_style) {
    result = nullptr;
    return true;
  }
  if (!is_known_state(state)) return false;
  auto entry = textures_.find(key_of(style, state));
  if (entry == textures_.end()) {
    // Style 5 in hover looks for key 22 and, when that is absent, for key 21, the free state.
    // States 0 and 1 have no fallback.
    if (state != skin_state_hover && state != skin_state_selected) return false;
    entry = textures_.find(key_of(style, skin_state_free));
    if (entry == textures_.end()) return false;
  }
  const auto found = entry->second.find(variant);
  // The fallback works on whole states: a selected state that lacks this variant fails even if the
  // free state has it.
  if (found == entry->second.end()) {
    result = nullptr;
    return false;
  }
  result = found->second.get();
  return true;
}

skin_texture_size skin::get_texture_size(skin_style style) const {
  const auto entry = textures_.find(key_of(style, skin_state_free));
  if (entry == textures_.end()) return {};
  // Only variant 0 is measured, the one that `load_texture` fills.
  const auto found = entry->second.find(0);
  if (found == entry->second.end()) return {};
  return {found->second->get_width(), found->second->get_height()};
}

void skin::clear() { textures_.clear(); }

int skin::get_texture_count() const {
  int count = 0;
  for (const auto& [key, variants] : textures_) count += static_cast<int>(variants.size());
  return count;
}

}  // namespace oxel::oglui
