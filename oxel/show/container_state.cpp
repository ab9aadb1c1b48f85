/*
 * Manages what a clip state owns: its effect stack, its colour correction and its registration
 * with an effect graph. Copies get an effect and a colour correction of their own but no graph
 * token, because the destructor gives its token back and two states must not return the same one.
 * Changing the kind also decides whether the state has an effect stack.
 */
#include "oxel/show/container_state.h"

#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"

namespace oxel::show {

std::unique_ptr<media::fx::stack_fx> make_stack_fx(bool volumetric) {
  auto stack = std::make_unique<media::fx::stack_fx>();
  stack->init();
  stack->volumetric = volumetric;
  return stack;
}

bool shadow_state::play_at(const timing::time& offset) const {
  shadow::shadow_manager& manager = *singleton<shadow::shadow_manager>::get_instance();
  // An empty label marks a session the manager does not know, and nothing is played.
  if (manager.get_session_label(s_id).empty()) return false;
  return manager.play_at(s_id, offset.get_milliseconds());
}

container_state::container_state()
    : ccs(singleton<color_correction_interface>::get_instance()->make_clip_correction()) {}

container_state::~container_state() {
  if (fxts.user_token)
    singleton<graph::graph_manager>::get_instance()->release_user_token(fxts.fxtid, fxts.user_token);
}

// The colour correction starts out null here and is made by the assignment, so no default one is
// created first.
container_state::container_state(const container_state& other) { *this = other; }

// Copies member by member, so a new member has to be added here or copies will lose it. The id is
// copied as well; set_id gives the copy its own.
container_state& container_state::operator=(const container_state& other) {
  // Without this, assigning a state to itself would drop its graph token.
  if (this == &other) return *this;
  id = other.id;
  changed = other.changed;
  mm = other.mm;
  cd = other.cd;
  ad = other.ad;
  fi = other.fi;
  fo = other.fo;
  state_factor = other.state_factor;
  pt = other.pt;
  mn2 = other.mn2;
  fe = other.fe;
  media_path = other.media_path;
  fs1 = other.fs1;
  fs2 = other.fs2;
  flag_a = other.flag_a;
  flag_b = other.flag_b;
  pd = other.pd;
  mlp = other.mlp;
  ci = other.ci;
  si = other.si;
  ii = other.ii;
  vri = other.vri;
  os = other.os;
  oe = other.oe;
  ho = other.ho;
  pa = other.pa;
  pname = other.pname;
  cc_v2 = other.cc_v2;
  fxs = other.fxs ? other.fxs->clone() : nullptr;
  // The copy registers with the graph on its own first need.
  fxts = other.fxts;
  fxts.user_token.reset();
  pss = other.pss;
  cats = other.cats;
  ccs = other.ccs ? singleton<color_correction_interface>::get_instance()->create_cc(other.ccs) : nullptr;
  comst = other.comst;
  apst = other.apst;
  sss = other.sss;
  vrs = other.vrs;
  vra = other.vra;
  spare_flag = other.spare_flag;
  lip = other.lip;
  lop = other.lop;
  return *this;
}

void container_state::set_kind(std::int32_t kind) {
  if (kind != mm) changed = true;
  mm = kind;
  // Runs even when the kind stays the same: setting an effect kind again replaces the stack with
  // an empty one.
  if (kind == clip_kind_fx_stack || kind == clip_kind_volumetric_fx) {
    fxs = make_stack_fx(kind == clip_kind_volumetric_fx);
  } else {
    fxs.reset();
  }
}

void container_state::set_media_name(const std::string& name) {
  if (name != mn2) changed = true;
  mn2 = name;
}

void container_state::set_id(int clip_id) {
  id = clip_id;
  if (ccs) ccs->set_id(clip_id);
}

}  // namespace oxel::show
