#pragma once

#include <map>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/gl/ui/oglui/skin_texture.h"

namespace oxel::oglui {

// Width and height of a skin picture in pixels.
struct skin_texture_size {
  int width = 0;
  int height = 0;
  bool operator==(const skin_texture_size&) const = default;
};

// The pictures items are drawn with, one texture per style and state, loaded
// from the PNG files of a skin folder. Items keep only their style and look the
// texture up at each draw, since a reload deletes every texture.
class skin {
 public:
  // A skin whose textures keep their pixels in memory.
  skin();
  // A skin that turns each loaded picture into a texture with `maker`.
  explicit skin(skin_texture_maker maker);
  skin(const skin&) = delete;
  skin& operator=(const skin&) = delete;
  virtual ~skin();

  // Empties the skin, then loads every file of the style table from `folder`;
  // files that are missing or cannot be read leave their style and state empty.
  void load(const std::string& folder);
  // Reads one PNG file and stores it as the texture of (style, state, variant 0).
  // True when a texture was stored.
  bool load_texture(const std::string& path, skin_style style, int state);
  // Stores an owned texture, replacing (with an assertion entry) one that is
  // already there; a null or invalid texture is dropped.
  void set_texture(std::unique_ptr<skin_texture> texture, skin_style style, int state, int variant);
  // The texture of (style, state, variant); the selected and hover states fall
  // back to the free picture when the style has none of their own. The
  // no-picture style succeeds with a null result; on failure `result` is null
  // when the style and state have textures but not that variant, else
  // unchanged. States outside 0 to 3 find nothing.
  bool find_texture(skin_texture*& result, skin_style style, int state, int variant = 0) const;
  // The size of the style's free picture; (0, 0) when it has none.
  skin_texture_size get_texture_size(skin_style style) const;
  // Deletes every texture.
  void clear();

  const std::string& get_folder() const { return folder_; }
  // The number of textures held, every style, state and variant counted.
  int get_texture_count() const;

 private:
  static int key_of(skin_style style, int state) { return style * 4 + state; }
  static bool is_known_state(int state) { return state >= 0 && state <= skin_state_selected; }

  std::string folder_;
  // style × 4 + state -> variant -> texture.
  std::map<int, std::map<int, std::unique_ptr<skin_texture>>> textures_;
  skin_texture_maker make_texture_;
};

}  // namespace oxel::oglui
