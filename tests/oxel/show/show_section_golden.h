#pragma once

// The show section of the show that build_golden_show makes, as the writer
// lays it out. Its clip records are empty: the clips' own fields are not part
// of this text.
namespace oxel::show::test_support {

inline constexpr const char* golden_show_section = R"golden(<show_interface>
<framerate>
30000
</framerate>
<network_sync_max_frame_offset>
0.75
</network_sync_max_frame_offset>
<network_sync_max_avg_frame_offset>
0.1
</network_sync_max_avg_frame_offset>
<network_sync_max_system_time_frame_offset>
3
</network_sync_max_system_time_frame_offset>
<time_line>
<time_line>
</time_line>
</time_line>
<time_code_interface>
<time_code_interface_v2>
<time_code_list>
<time_code_iter>
<name>
Time Code 1
</name>
<id>
1
</id>
<enable>
1
</enable>
<fps>
30000
</fps>
<offset_op>
0
</offset_op>
<offset>
0
</offset>
<mode>
0
</mode>
<channel>
1
</channel>
<device>
-1
</device>
<samples>
4096
</samples>
<midi>
-1
</midi>
</time_code_iter>
<time_code_iter>
<name>
Time Code 2
</name>
<id>
2
</id>
<enable>
0
</enable>
<fps>
30000
</fps>
<offset_op>
1
</offset_op>
<offset>
-40
</offset>
<mode>
1
</mode>
<channel>
1
</channel>
<device>
-1
</device>
<samples>
4096
</samples>
<midi>
2
</midi>
</time_code_iter>
</time_code_list>
</time_code_interface_v2>
</time_code_interface>
<show_pwm>
<pwm>
<pwm_data_iter>
<preview_window_size> 640 480 </preview_window_size>
<view_zoom>
0.95
</view_zoom>
<view_pan>
0 0
</view_pan>
<canvas_manipulation_tool>
1
</canvas_manipulation_tool>
<set_view_type>
-2
</set_view_type>
<path_opacity>
1
</path_opacity>
<preview_mode>
0
</preview_mode>
<base_container_id>
-1
</base_container_id>
</pwm_data_iter>
<pwm_data_iter>
<preview_window_size> 800 600 </preview_window_size>
<view_zoom>
1.25
</view_zoom>
<view_pan>
0.125 -0.5
</view_pan>
<canvas_manipulation_tool>
2
</canvas_manipulation_tool>
<set_view_type>
3
</set_view_type>
<path_opacity>
0.75
</path_opacity>
<preview_mode>
1
</preview_mode>
<base_container_id>
7
</base_container_id>
</pwm_data_iter>
</pwm>
</show_pwm>
<media_file_interface>
<mfi>
</mfi>
</media_file_interface>
<show_rendering_interface>
<rendering_interface>
<output_resolution> 1920 1080 </output_resolution>
<time_in> <time>
<usec> 1000000 </usec>
</time>
 </time_in>
<time_out> <time>
<usec> 61000000 </usec>
</time>
 </time_out>
<output_video_format>
3
</output_video_format>
<sequence_id>
1
</sequence_id>
<sub_sequence_id>
2
</sub_sequence_id>
<rendering_mode>
1
</rendering_mode>
<frame_rate>
25000
</frame_rate>
<msaa>
8
</msaa>
<file_name>
renders/opening take.vci
</file_name>
</rendering_interface>
</show_rendering_interface>
<show_keyframe_editor>
<keyframe_editor>
</keyframe_editor>
</show_keyframe_editor>
<show_fx_graph_interface>
<fx_graph_interface>
</fx_graph_interface>
</show_fx_graph_interface>
<show_sequence_interface>
<sequence_interface>
<next_generate_sequence_id> 3 </next_generate_sequence_id>
<current_sequence_id> 1 </current_sequence_id>
<next_generate_sub_sequence_id> 6 </next_generate_sub_sequence_id>
<next_generate_layer_id>
8
</next_generate_layer_id>
<next_generate_container_id>
7
</next_generate_container_id>
<cft>
1.5
</cft>
<cfe>
1
</cfe>
<ssd_list>
<ssd_list_iter>
<ssd>
<ssd_id> 1 </ssd_id>
<current_screen_id> -1 </current_screen_id>
<ssd_name>
Opening  act 
</ssd_name>
<ssd_size>
3
</ssd_size>
<ssd_map_iter>
-1
<sequence>
<sequence_name>
Root
</sequence_name>
<sequence_id>
2
</sequence_id>
<sequence_screen_id>
-1
</sequence_screen_id>
<sequence_visible>
1
</sequence_visible>
<sequence_minimized>
0
</sequence_minimized>
<sequence_ppr>
0
</sequence_ppr>
<current_layer_id>
6
</current_layer_id>
<next_generate_region_id>
3
</next_generate_region_id>
<sequence_layer_list_size> 3 </sequence_layer_list_size>
<region_list_size> 2 </region_list_size>
<linked_id> -1 </linked_id>
<ite> 1 </ite>
<itc_id> 2 </itc_id>
<itc_enable> 1 </itc_enable>
<itc_aplay> 0 </itc_aplay>
<itc_apause> 0 </itc_apause>
<region_list>
<region_list_iter>
<time_region>
<name>
Intro
</name>
<id>
1
</id>
<start>
<time>
<usec> 0 </usec>
</time>

</start>
<duration>
<time>
<usec> 4000000 </usec>
</time>

</duration>
</time_region>

</region_list_iter>
<region_list_iter>
<time_region>
<name>
 spaced 
</name>
<id>
2
</id>
<start>
<time>
<usec> 5000000 </usec>
</time>

</start>
<duration>
<time>
<usec> 1500000 </usec>
</time>

</duration>
</time_region>

</region_list_iter>
</region_list>
<sequence_layer_list_v2>
<sequence_layer_list_iter>
<layer>
<name>
Root
</name>
<id>
2
</id>
<lock>
0
</lock>
<visible>
1
</visible>
<or>
0
</or>
<alpha>
1
</alpha>
<containers_list_size> 1 </containers_list_size>
<containers_list>
<container_list_iter>
<lc_v4>
</lc_v4>

</container_list_iter>
</containers_list>
</layer>

</sequence_layer_list_iter>
<sequence_layer_list_iter>
<layer>
<name>
layer 5
</name>
<id>
5
</id>
<lock>
1
</lock>
<visible>
1
</visible>
<or>
0
</or>
<alpha>
0.25
</alpha>
<containers_list_size> 0 </containers_list_size>
<containers_list>
</containers_list>
</layer>

</sequence_layer_list_iter>
<sequence_layer_list_iter>
<layer>
<name>
  lead-in
</name>
<id>
6
</id>
<lock>
0
</lock>
<visible>
1
</visible>
<or>
1
</or>
<alpha>
1
</alpha>
<containers_list_size> 1 </containers_list_size>
<containers_list>
<container_list_iter>
<lc_v4>
</lc_v4>

</container_list_iter>
</containers_list>
</layer>

</sequence_layer_list_iter>
</sequence_layer_list_v2>
</sequence>

</ssd_map_iter>
<ssd_map_iter>
3
<sequence>
<sequence_name>
Root
</sequence_name>
<sequence_id>
3
</sequence_id>
<sequence_screen_id>
3
</sequence_screen_id>
<sequence_visible>
1
</sequence_visible>
<sequence_minimized>
0
</sequence_minimized>
<sequence_ppr>
0
</sequence_ppr>
<current_layer_id>
-1
</current_layer_id>
<next_generate_region_id>
1
</next_generate_region_id>
<sequence_layer_list_size> 1 </sequence_layer_list_size>
<region_list_size> 0 </region_list_size>
<linked_id> -1 </linked_id>
<ite> 0 </ite>
<itc_id> -1 </itc_id>
<itc_enable> 0 </itc_enable>
<itc_aplay> 0 </itc_aplay>
<itc_apause> 0 </itc_apause>
<region_list>
</region_list>
<sequence_layer_list_v2>
<sequence_layer_list_iter>
<layer>
<name>
Root
</name>
<id>
3
</id>
<lock>
0
</lock>
<visible>
1
</visible>
<or>
0
</or>
<alpha>
1
</alpha>
<containers_list_size> 1 </containers_list_size>
<containers_list>
<container_list_iter>
<lc_v4>
</lc_v4>

</container_list_iter>
</containers_list>
</layer>

</sequence_layer_list_iter>
</sequence_layer_list_v2>
</sequence>

</ssd_map_iter>
<ssd_map_iter>
7
<sequence>
<sequence_name>
Root
</sequence_name>
<sequence_id>
4
</sequence_id>
<sequence_screen_id>
7
</sequence_screen_id>
<sequence_visible>
0
</sequence_visible>
<sequence_minimized>
0
</sequence_minimized>
<sequence_ppr>
0
</sequence_ppr>
<current_layer_id>
-1
</current_layer_id>
<next_generate_region_id>
1
</next_generate_region_id>
<sequence_layer_list_size> 1 </sequence_layer_list_size>
<region_list_size> 0 </region_list_size>
<linked_id> -1 </linked_id>
<ite> 0 </ite>
<itc_id> -1 </itc_id>
<itc_enable> 0 </itc_enable>
<itc_aplay> 0 </itc_aplay>
<itc_apause> 0 </itc_apause>
<region_list>
</region_list>
<sequence_layer_list_v2>
<sequence_layer_list_iter>
<layer>
<name>
Root
</name>
<id>
4
</id>
<lock>
0
</lock>
<visible>
1
</visible>
<or>
0
</or>
<alpha>
1
</alpha>
<containers_list_size> 1 </containers_list_size>
<containers_list>
<container_list_iter>
<lc_v4>
</lc_v4>

</container_list_iter>
</containers_list>
</layer>

</sequence_layer_list_iter>
</sequence_layer_list_v2>
</sequence>

</ssd_map_iter>
<res>
3840 1080
</res>
<is_compo>
0
</is_compo>
<duration>
<time>
<usec> 7200000000 </usec>
</time>

</duration>
<auto_loop>
1
</auto_loop>
</ssd>

</ssd_list_iter>
<ssd_list_iter>
<ssd>
<ssd_id> 2 </ssd_id>
<current_screen_id> -1 </current_screen_id>
<ssd_name>
Sequence 2
</ssd_name>
<ssd_size>
1
</ssd_size>
<ssd_map_iter>
-1
<sequence>
<sequence_name>
Composition
</sequence_name>
<sequence_id>
5
</sequence_id>
<sequence_screen_id>
-1
</sequence_screen_id>
<sequence_visible>
1
</sequence_visible>
<sequence_minimized>
0
</sequence_minimized>
<sequence_ppr>
0
</sequence_ppr>
<current_layer_id>
-1
</current_layer_id>
<next_generate_region_id>
1
</next_generate_region_id>
<sequence_layer_list_size> 1 </sequence_layer_list_size>
<region_list_size> 0 </region_list_size>
<linked_id> -1 </linked_id>
<ite> 0 </ite>
<itc_id> -1 </itc_id>
<itc_enable> 0 </itc_enable>
<itc_aplay> 0 </itc_aplay>
<itc_apause> 0 </itc_apause>
<region_list>
</region_list>
<sequence_layer_list_v2>
<sequence_layer_list_iter>
<layer>
<name>
Composition
</name>
<id>
7
</id>
<lock>
0
</lock>
<visible>
1
</visible>
<or>
0
</or>
<alpha>
1
</alpha>
<containers_list_size> 1 </containers_list_size>
<containers_list>
<container_list_iter>
<lc_v4>
</lc_v4>

</container_list_iter>
</containers_list>
</layer>

</sequence_layer_list_iter>
</sequence_layer_list_v2>
</sequence>

</ssd_map_iter>
<res>
1920 1080
</res>
<is_compo>
1
</is_compo>
<duration>
<time>
<usec> 9000000 </usec>
</time>

</duration>
<auto_loop>
0
</auto_loop>
</ssd>

</ssd_list_iter>
</ssd_list>
</new_id_generation_v2>
</sequence_interface>
</show_sequence_interface>
<si_super_widget_size>
1600 900</si_super_widget_size>
<si_layer_height>
18</si_layer_height>
<si_master_layer_height>
16</si_master_layer_height>
<default_clips_color>
22
0.3 0.3 0.3 1 0.5 0 0.3 0.3 0.3 0.188235 0.360784 0.941176 0.3 0.3 0.3 0.298039 0.619608 0.0509804 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.662745 0.415686 1 0.3 0.3 0.3 0.3 0.3 0.3 0.498039 0.27451 0.419608 0.878431 0.470588 0.156863 0.3 0.3 0.3 0.862745 0.792157 0 0.678431 0.0117647 0.623529 0.3 0.3 0.3 0.0509804 0.658824 0.658824 0.137255 0 0.741176 0.627451 0.254902 0.0509804 0.0470588 0.760784 0.533333 
</default_clips_color>
<sequence_show_time>
<time>
<usec> 7200000000 </usec>
</time>

</sequence_show_time>
<composition_show_time>
<time>
<usec> 300000000 </usec>
</time>

</composition_show_time>
<region_show_time>
<time>
<usec> 90000000 </usec>
</time>

</region_show_time>
<clip_show_time>
<time>
<usec> 0 </usec>
</time>

</clip_show_time>
<global_free_run>
1
</global_free_run>
<time_code_sync_max_frame_offset>
2
</time_code_sync_max_frame_offset>
<audio_sync_max_frame_offset>
1.5
</audio_sync_max_frame_offset>
<freerun_sync_max_frame_offset>
2
</freerun_sync_max_frame_offset>
<is_current_sequence_selection_locked>
1
</is_current_sequence_selection_locked>
</show_interface>
)golden";

}  // namespace oxel::show::test_support
