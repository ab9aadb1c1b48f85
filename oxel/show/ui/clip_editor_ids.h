/*
 * Numbers the Clip Editor's items, so that the code that looks an item up and the code that routes
 * its events agree on it. An item's full id is ui_id_base plus the constant, and the event code
 * takes the base off again before comparing. Several runs are tested as ranges or turned into an
 * index by subtraction, so their order and their lack of gaps matter as much as the values. Values
 * must stay distinct, because routing stops at the first match.
 */
#pragma once

// The items of the Clip Editor, as offsets from the show's id base.
namespace oxel::show::clip_editor_ids {

inline constexpr int window_offset = 4;
inline constexpr int clip_type_box_offset = 20;
inline constexpr int in_out_box_offset = 22;
inline constexpr int blending_box_offset = 23;
inline constexpr int auto_cross_mix_offset = 46;
inline constexpr int blend_func_offset = 107;
inline constexpr int preview_canvas_offset = 127;
inline constexpr int opacity_offset = 140;
inline constexpr int in_slider_offset = 142;
inline constexpr int duration_slider_offset = 143;
inline constexpr int in_button_offset = 144;
inline constexpr int out_slider_offset = 145;
inline constexpr int duration_label_offset = 146;
inline constexpr int out_button_offset = 147;
inline constexpr int position_offset = 148;
inline constexpr int size_offset = 150;
inline constexpr int auto_fade_in_offset = 152;
inline constexpr int auto_fade_out_offset = 153;
inline constexpr int lock_offset = 154;
inline constexpr int set_original_size_offset = 158;
inline constexpr int geometry_box_offset = 161;
inline constexpr int downscaling_hq_offset = 203;
inline constexpr int clip_type_offset = 206;
inline constexpr int preload_time_offset = 225;
inline constexpr int animate_offset = 227;
inline constexpr int disable_animation_offset = 228;
inline constexpr int delete_animation_offset = 229;
// The four boxes from here and the alpha transfer box at 244 form the group in which opening one
// folds the others.
inline constexpr int transitions_box_offset = 230;
inline constexpr int rotation_box_offset = 231;
inline constexpr int cropping_box_offset = 232;
inline constexpr int color_box_offset = 233;
inline constexpr int transitions_reset_offset = 234;
inline constexpr int rotation_reset_offset = 235;
inline constexpr int cropping_reset_offset = 236;
inline constexpr int color_reset_offset = 237;
inline constexpr int absolute_offset = 238;
inline constexpr int relative_offset = 239;
inline constexpr int geometry_reset_row_offset = 241;
inline constexpr int alpha_transfer_box_offset = 244;
// First of a run, up to alpha_reset_offset, that is tested as a range; an unrelated id placed
// inside it would be taken for an alpha edit.
inline constexpr int alpha_brightness_offset = 245;
inline constexpr int alpha_contrast_offset = 246;
inline constexpr int alpha_gamma_offset = 247;
inline constexpr int alpha_source_offset = 248;
inline constexpr int disable_alpha_offset = 249;
inline constexpr int alpha_from_intensity_offset = 250;
inline constexpr int show_alpha_offset = 251;
inline constexpr int alpha_reset_offset = 252;
inline constexpr int curves_container_offset = 254;
inline constexpr int curves_editor_offset = 255;
inline constexpr int curve_choice_offset = 256;
// The Curves box's least size (as wide as the other boxes; the editor a
// square in it), and how much narrower and lower than the box the editor is:
// the margins, the title bar, the curve choice and room for the resize grip.
inline constexpr int curves_box_width = 205;
// With the margins below, the least size leaves the editor 205 - 4 = 201 wide and 257 - 56 = 201
// high, the square mentioned above.
inline constexpr int curves_box_height = 257;
inline constexpr int curves_editor_width_margin = 4;
inline constexpr int curves_editor_height_margin = 56;
inline constexpr int animate_menu_offset = 258;
inline constexpr int io_mapping_menu_offset = 259;
inline constexpr int clear_mappings_offset = 260;
inline constexpr int mapping_preset_offset = 261;
inline constexpr int percent_offset = 265;
inline constexpr int pixels_offset = 266;
// First and last of nine anchors, 267 to 275, which share one handler.
inline constexpr int anchor_first_offset = 267;
inline constexpr int anchor_last_offset = 275;
inline constexpr int set_original_length_offset = 276;
inline constexpr int edit_color_offset = 278;
inline constexpr int reset_color_offset = 279;
inline constexpr int alpha_invert_offset = 287;
inline constexpr int geometry_reset_offset = 801;
inline constexpr int slide_show_offset = 30170;
// The three preview modes must stay consecutive, as their distance from this id is the mode
// number.
inline constexpr int preview_2d_mode_offset = 30216;
inline constexpr int layer_mode_offset = 30217;
inline constexpr int preview_3d_mode_offset = 30218;
// The eight moves up to move_left_10_offset index a table of steps, so their order here must match
// its rows.
inline constexpr int move_up_offset = 30219;
inline constexpr int move_right_offset = 30220;
inline constexpr int move_down_offset = 30221;
inline constexpr int move_left_offset = 30222;
inline constexpr int move_up_10_offset = 30223;
inline constexpr int move_right_10_offset = 30224;
inline constexpr int move_down_10_offset = 30225;
inline constexpr int move_left_10_offset = 30226;
inline constexpr int show_hide_clip_offset = 30227;
inline constexpr int resize_toggle_offset = 50643026;
// Bounds of a block of 2000 ids, both included, that goes to the colour correction handler.
inline constexpr int color_panels_offset = 2500000;
inline constexpr int color_panels_last_offset = 2501999;
inline constexpr int reset_animation_offset = 551007;

}  // namespace oxel::show::clip_editor_ids
