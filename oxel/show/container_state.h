#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "oxel/show/clip_kind.h"
#include "oxel/shadow/shadow_engine.h"
#include "oxel/timing/time.h"

namespace oxel {
class color_correction;
}
namespace oxel::media::fx {
class light_fx;
class stack_fx;
}
namespace oxel::graph {
struct graph_user_token;
}

namespace oxel::show {

// The link of an FX Graph clip to its effect graph.
struct graph_link {
  int fxtid = -1;
  std::shared_ptr<graph::graph_user_token> user_token;
  std::map<int, int> fxtsrcs;
  std::set<std::int64_t> unlinked_sources;
  bool has_unlinked_source(std::int64_t parameter_id) const { return unlinked_sources.count(parameter_id) != 0; }
  // Registers as a user of the graph `fxtid` once; while that graph does
  // not exist the token stays empty and a later call tries again.
  void acquire_user_token();
};

// The particle-system block of a clip.
struct particle_system_state {
  int psid = -1;
  int vcid = -1;
  std::map<int, int> tsid;
  std::map<int, int> prim_src_id;
};

// Block `ats`.
struct ats_state {
  double ab = 0.0;
  double ac = 1.0;
  double ag = 1.0;
  int lsi = -1;
  bool da = false;
  bool afi = false;
  bool aiv = false;
  bool sa = false;
};

// Block `com_st` of Composition clips: the sequence played and its output size.
struct com_st {
  int id = -1;
  bool custom = false;
  int w = 1280;
  int h = 720;
  int region = -1;
  bool tc_enable = false;
  int tc_id = -1;
};

// Block `ap_st`.
struct ap_st {
  bool auto_chan = true;
  int device_idx = 0;
  std::map<int, int> map_it{{-1, 1}};
};

// The shadow-session block of a Shadow Session clip: the recorded session
// it plays and the playback settings.
struct shadow_state {
  shadow_state() { s_se.set_flags(8, true, true); }
  // Replays the session `s_id` from `offset` into its recording (the layer
  // time minus the clip's start) when the shadow manager knows a label for
  // it; true when the replay was handed to the player.
  bool play_at(const timing::time& offset) const;
  int s_id = -1;
  shadow::shadow_engine s_se;
};

// A new empty effect stack for a clip, flagged volumetric for Volumetric FX clips.
std::unique_ptr<media::fx::stack_fx> make_stack_fx(bool volumetric);

// What a clip plays. Members are named after the tags they are saved under.
class container_state {
 public:
  // Defaults of a new clip, with a new colour correction from the
  // colour-correction system.
  container_state();
  ~container_state();
  // Deep copy: the effect is cloned and the colour correction copied.
  container_state(const container_state& other);
  container_state& operator=(const container_state& other);

  // Sets the kind; a different kind marks the state changed. Kind 3 takes a
  // new empty effect stack, kind 18 one flagged volumetric, every other kind
  // drops the effect.
  void set_kind(std::int32_t kind);
  // Sets the media name; a different name marks the state changed.
  void set_media_name(const std::string& name);
  // A new empty effect stack (volumetric for Volumetric FX clips) replaces
  // the effect object (clip_media.cpp).
  void reset_stack_fx(bool volumetric);
  // The id of the clip the state belongs to, handed on to its colour correction.
  void set_id(int clip_id);

  // Points per curve of the older colour-curve block; a larger count is refused.
  static constexpr long long max_curve_points = 4096;

  int id = -1;
  bool changed = false;
  std::int32_t mm = clip_kind_empty;
  double cd = 0.0;
  double ad = 0.0;
  double fi = 0.0;
  double fo = 0.0;
  double state_factor = 1.0;
  double pt = 0.0;
  std::string mn2;
  std::string fe = ".mov";
  std::string media_path;
  int fs1 = -1;
  int fs2 = -1;
  bool flag_a = false;
  bool flag_b = false;
  bool pd = false;
  bool mlp = false;
  int ci = -1;
  int si = -1;
  int ii = -1;
  int vri = -1;
  timing::time os;
  timing::time oe;
  std::string ho;
  std::string pa;
  std::string pname = "All Playback Media";
  clip_color cc_v2;
  std::unique_ptr<media::fx::light_fx> fxs;
  graph_link fxts;
  particle_system_state pss;
  ats_state cats;
  std::shared_ptr<color_correction> ccs;
  com_st comst;
  ap_st apst;
  shadow_state sss;
  bool vrs = false;
  double vra = 0.0;
  bool spare_flag = false;
  bool lip = false;
  bool lop = false;
};

}  // namespace oxel::show
