#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::media::fx {

// Makes a new effect, owned by the caller; null when it cannot.
using fx_creator = std::function<std::unique_ptr<light_fx>()>;

// The one place where effects are made, by display name. It is filled once
// at start-up and carries the render context that the show sets while it
// renders a layer, which scene-aware effects read. Main thread only.
class light_fx_factory {
 public:
  // A new effect of that name (or of an extra name) with its holders built;
  // null, with a warning on channel "fx", for a name it does not know.
  std::shared_ptr<light_fx> create_fx(const std::string& name);
  // Registers every effect: the effects described by ".vfx" files under the
  // effect folder and its sub-folders (each under the name its file declares;
  // only the allowed names when that list is not empty), the plug-in effects (".pfx" files under the
  // plug-ins folder and its sub-folders, each under its file name without
  // the extension) and then the built-in ones, which replace the others of
  // the same name. Running it again changes nothing.
  void register_all(const std::string& fx_folder, const std::vector<std::string>& allowed_names,
                    const std::string& plugin_folder);
  // Registers an effect made by `creator` under `name`, replacing an earlier
  // one of that name (the effects described by files come this way).
  void register_descriptor(const std::string& name, fx_creator creator) { creators_[name] = std::move(creator); }
  // Whether create_fx can make an effect of that name.
  bool knows(const std::string& name) const { return creators_.count(name) != 0 || alias_creators_.count(name) != 0; }
  // Every registered name but the extra ones, ordered by their lower-case forms.
  std::vector<std::string> get_names() const;
  bool is_registered() const { return registered_; }

  // The show's scene, set whenever the show's scene is assigned.
  sg::scene_graph* scene = nullptr;
  // The scene primitive (screen) the rendering layer draws for: the current
  // object id of the scene link.
  int render_primitive_id = -1;
  // The primitive whose view the lighting effects take (an output of a
  // lighting surface); -1: the scene's default view. The current view id.
  int view_primitive_id = -1;

 private:
  // creators[name] = a creator of T, then T's programs are loaded.
  template <typename T>
  void register_builtin();
  template <typename T>
  void register_alias(const std::string& alias);
  void register_builtins();
  void register_plugins(const std::string& plugin_folder);
  void register_descriptor_files(const std::string& fx_folder, const std::vector<std::string>& allowed_names);

  std::map<std::string, fx_creator> creators_;
  // Further names accepted when creating, older or duplicated ones.
  std::map<std::string, fx_creator> alias_creators_;
  bool registered_ = false;
};

}  // namespace oxel::media::fx
