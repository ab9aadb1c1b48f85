/*
 * Ties each built-in effect class to the name it is created by. The list at the end calls one
 * template per class, which stores a creator under the class's own display name and, where the
 * class offers it, runs its shader loading at once. A second template stores extra names for the
 * same class in a separate map, so they work for creation without appearing among the listed
 * names. No effect object is made here; the stored creators do that later, one new object per
 * call.
 */
#include "oxel/media/fx/light_fx_factory.h"

#include <memory>
#include <type_traits>

#include "oxel/media/fx/ascii_fx.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/blur_gauss_fx.h"
#include "oxel/media/fx/camera_fx.h"
#include "oxel/media/fx/camera_keystone_fx.h"
#include "oxel/media/fx/chroma_keying_fx.h"
#include "oxel/media/fx/circular_gradient_fx.h"
#include "oxel/media/fx/clone_fx.h"
#include "oxel/media/fx/color_source_fx.h"
#include "oxel/media/fx/countdown_fx.h"
#include "oxel/media/fx/curtain_fx.h"
#include "oxel/media/fx/defocus_fx.h"
#include "oxel/media/fx/delay_analyzer_fx.h"
#include "oxel/media/fx/echo_fx.h"
#include "oxel/media/fx/equalize_fx.h"
#include "oxel/media/fx/feedback_float_fx.h"
#include "oxel/media/fx/feedback_fx.h"
#include "oxel/media/fx/freeze_frame_fx.h"
#include "oxel/media/fx/glass_fx.h"
#include "oxel/media/fx/gpgpu_fluid_fx.h"
#include "oxel/media/fx/halftoning_fx.h"
#include "oxel/media/fx/keyer_fx.h"
#include "oxel/media/fx/keystone_fx.h"
#include "oxel/media/fx/kinect_fx.h"
#include "oxel/media/fx/kynetic_screen_fx.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/media/fx/lighting_multicam_fx.h"
#include "oxel/media/fx/lighting_renderer_fx.h"
#include "oxel/media/fx/lighting_silhouette_fx.h"
#include "oxel/media/fx/lightning_fx.h"
#include "oxel/media/fx/linear_gradient_fx.h"
#include "oxel/media/fx/liquid_paint_fx.h"
#include "oxel/media/fx/metaballs_fx.h"
#include "oxel/media/fx/model_3d_fx.h"
#include "oxel/media/fx/movement_analyzer_fx.h"
#include "oxel/media/fx/ndi_source_fx.h"
#include "oxel/media/fx/notch_plugin_fx.h"
#include "oxel/media/fx/particle_gen_fx.h"
#include "oxel/media/fx/pattern_detector_fx.h"
#include "oxel/media/fx/perlin_noise.h"
#include "oxel/media/fx/picture_buffer_fx.h"
#include "oxel/media/fx/pixelize_fx.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "oxel/media/fx/relighting_fx.h"
#include "oxel/media/fx/rescale_fx.h"
#include "oxel/media/fx/retinal_fx.h"
#include "oxel/media/fx/reveal_video_fx.h"
#include "oxel/media/fx/rt_slac_fx.h"
#include "oxel/media/fx/rutt_etra_izer_fx.h"
#include "oxel/media/fx/seek_frame_fx.h"
#include "oxel/media/fx/shadow_enhancer_fx.h"
#include "oxel/media/fx/shape_ripple_fx.h"
#include "oxel/media/fx/skip_frame_fx.h"
#include "oxel/media/fx/smoke_fx.h"
#include "oxel/media/fx/spot_tracker_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/storyboard_fx.h"
#include "oxel/media/fx/strobe_fx.h"
#include "oxel/media/fx/stroboscope_fx.h"
#include "oxel/media/fx/stutter_fx.h"
#include "oxel/media/fx/stype_fx.h"
#include "oxel/media/fx/sword_fx.h"
#include "oxel/media/fx/test_pattern_fx.h"
#include "oxel/media/fx/text_fx.h"
#include "oxel/media/fx/tile_fx.h"
#include "oxel/media/fx/time_displacement_fx.h"
#include "oxel/media/fx/toon_shader_fx.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/uv_transfer_fx.h"
#include "oxel/media/fx/vci_recorder_fx.h"
#include "oxel/media/fx/vci_recorder_v2_fx.h"
#include "oxel/media/fx/vector_flow_fx.h"
#include "oxel/media/fx/vquantize_fx.h"
#include "oxel/media/fx/warp_fx.h"
#include "oxel/media/fx/warp_map_fx.h"
#include "oxel/media/fx/wave_fx.h"
#include "oxel/media/fx/wave_ripple_fx.h"
#include "oxel/media/fx/zephrin_fx.h"

namespace oxel::media::fx {

namespace {

// Whether the class compiles programs at registration.
template <typename T, typename = void>
struct has_shader_loader : std::false_type {};
// Chosen when T::load_shaders() is a valid call without arguments; otherwise substitution fails
// quietly and the false version above applies. The call stands inside decltype, so testing for it
// never runs it. A class whose loader is renamed or gains a required argument still compiles, but
// its loader is no longer called.
template <typename T>
struct has_shader_loader<T, std::void_t<decltype(T::load_shaders())>> : std::true_type {};

}  // namespace

// T needs a static get_display_name(), a constructor without arguments and a conversion of its
// pointer to light_fx. Both templates are defined in this source file, so they can be instantiated
// only where these definitions are visible.
template <typename T>
void light_fx_factory::register_builtin() {
  // Plain assignment: a descriptor or plug-in effect already stored under this display name is
  // replaced, and of two classes returning the same display name the later line in the list wins.
  creators_[T::get_display_name()] = [] { return std::make_unique<T>(); };
  // The test has to be if constexpr, because an ordinary if would still compile the call and fail
  // for classes without a loader.
  if constexpr (has_shader_loader<T>::value) T::load_shaders();
}

// Loads no shaders itself, so it relies on the same class also being registered as a built-in. The
// extra name is found only if the main map has no equal name.
template <typename T>
void light_fx_factory::register_alias(const std::string& alias) {
  alias_creators_[alias] = [] { return std::make_unique<T>(); };
}

// The built-in effects in their fixed order, each extra name right after
// its effect.
void light_fx_factory::register_builtins() {
  // The main name comes from the class, not from this list; the strings written below are extra
  // names only. A new effect needs its include above and one line here, and its place decides when
  // its shaders load relative to the others.
  register_builtin<blur_gauss_fx>();
  register_builtin<camera_fx>();
  register_builtin<model_3d_fx>();
  register_builtin<ascii_fx>();
  register_builtin<wave_fx>();
  register_builtin<blob_tracking_fx>();
  // Both names lead to the same class, so asking for "blob_tracking_2" gives an ordinary
  // blob_tracking_fx, while get_names lists only the display name.
  register_alias<blob_tracking_fx>("blob_tracking_2");
  register_builtin<camera_keystone_fx>();
  register_builtin<circular_gradient_fx>();
  register_builtin<chroma_keying_fx>();
  register_builtin<color_source_fx>();
  register_builtin<clone_fx>();
  register_builtin<curtain_fx>();
  // Three names now make a curtain_fx, and each request builds a separate object, so effects
  // created under different names share no instance.
  register_alias<curtain_fx>("curtain_fx_1");
  register_alias<curtain_fx>("curtain_fx_2");
  register_builtin<reveal_video_fx>();
  register_builtin<countdown_fx>();
  register_builtin<defocus_fx>();
  register_builtin<delay_analyzer_fx>();
  register_builtin<echo_fx>();
  register_builtin<equalize_fx>();
  register_builtin<feedback_fx>();
  register_builtin<feedback_float_fx>();
  register_builtin<freeze_frame_fx>();
  register_builtin<glass_fx>();
  register_builtin<gpgpu_fluid_fx>();
  register_builtin<halftoning_fx>();
  register_builtin<keyer_fx>();
  register_builtin<keystone_fx>();
  register_builtin<kinect_fx>();
  register_builtin<kynetic_screen_fx>();
  register_builtin<light_point_tracker_fx>();
  register_builtin<lightning_fx>();
  register_builtin<linear_gradient_fx>();
  register_builtin<liquid_paint_fx>();
  register_builtin<metaballs_fx>();
  register_builtin<movement_analyzer_fx>();
  // Names are compared whole and exactly, so the blanks, the lower case and the spelling here are
  // all part of the key.
  register_alias<movement_analyzer_fx>("movement analyser 2");
  register_builtin<ndi_source_fx>();
  register_builtin<perlin_noise>();
  register_builtin<notch_plugin_fx>();
  register_builtin<stype_fx>();
  register_builtin<particle_gen_fx>();
  register_alias<particle_gen_fx>("particle_generative_1");
  register_alias<particle_gen_fx>("particle_generative_2");
  register_builtin<pattern_detector_fx>();
  register_builtin<picture_buffer_fx>();
  register_builtin<pixelize_fx>();
  register_builtin<quad_transfer_fx>();
  register_builtin<rescale_fx>();
  register_builtin<retinal_fx>();
  register_builtin<rutt_etra_izer_fx>();
  register_builtin<rt_slac_fx>();
  register_builtin<seek_frame_fx>();
  // Six numbered names for one class. The number is not passed on to the constructor, so the
  // effects made under them start out alike.
  register_alias<seek_frame_fx>("seek_frame_1_fx");
  register_alias<seek_frame_fx>("seek_frame_2_fx");
  register_alias<seek_frame_fx>("seek_frame_3_fx");
  register_alias<seek_frame_fx>("seek_frame_4_fx");
  register_alias<seek_frame_fx>("seek_frame_5_fx");
  register_alias<seek_frame_fx>("seek_frame_6_fx");
  register_builtin<lighting_multicam_fx>();
  register_builtin<lighting_silhouette_fx>();
  register_builtin<lighting_renderer_fx>();
  register_builtin<relighting_fx>();
  register_builtin<shadow_enhancer_fx>();
  register_builtin<shape_ripple_fx>();
  register_builtin<skip_frame_fx>();
  register_builtin<smoke_fx>();
  register_builtin<Spot_tracker_fx>();
  register_builtin<stack_fx>();
  register_builtin<storyboard_fx>();
  register_builtin<strobe_fx>();
  register_builtin<stroboscope_fx>();
  register_builtin<stutter_fx>();
  register_builtin<sword_fx>();
  register_builtin<zephrin_fx>();
  register_builtin<test_pattern_fx>();
  register_builtin<text_fx>();
  register_builtin<tile_fx>();
  register_builtin<time_displacement_fx>();
  register_builtin<toon_shader_fx>();
  register_builtin<transform_fx>();
  register_builtin<uv_transfer_fx>();
  register_builtin<vci_recorder_fx>();
  // Two spellings are kept because lookup does not fold case or treat underscores as blanks;
  // dropping either makes create_fx return null for that spelling unless another effect is
  // registered under it.
  register_alias<vci_recorder_fx>("vci_recorder_2_fx");
  register_alias<vci_recorder_fx>("VCI Recorder 2");
  register_builtin<vci_recorder_v2_fx>();
  // Easily confused with the extra names above: "VCI Recorder 2" makes a vci_recorder_fx, while
  // "VCI Recorder V2 2" makes a vci_recorder_v2_fx.
  register_alias<vci_recorder_v2_fx>("VCI Recorder V2 2");
  register_alias<vci_recorder_v2_fx>("vci_recorder_v2_2_fx");
  register_builtin<vector_flow_fx>();
  register_builtin<vquantize_fx>();
  // Removing an extra name changes nothing in get_names, but knows then answers false for it
  // unless the main map holds that name.
  register_alias<vquantize_fx>("vquantize_2");
  register_builtin<warp_map_fx>();
  register_builtin<warp_fx>();
  register_builtin<wave_ripple_fx>();
}

}  // namespace oxel::media::fx
