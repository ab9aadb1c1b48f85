/*
 * Supplies one fixed text, the saved form of a show, and contains no logic. The settings of the
 * panels come first, then the sequences, then the defaults for new items and the sync limits. The
 * first sequence has three sub-sequences, for screens -1, 3 and 7, and the second is a composition
 * with one. The parts depend on each other: list sizes must match the entries that follow, and the
 * next-id counters lie above the ids in use, such as 8 for layers when the highest layer id is 7.
 */
#pragma once

// The show section of the show that build_golden_show makes, as the writer
// lays it out, its clip records whole.
namespace oxel::show::test_support {

// A raw string, so every space, blank line and line break between the delimiters belongs to the
// value. It starts directly with the opening tag and ends with a line break after the closing one.
// Some names contain double, leading or trailing spaces, and several lines end in a space, so an
// editor that trims or reindents lines changes the text. Counts precede their data: the clip
// colours begin with 22, followed by 22 groups of three numbers. Times are in microseconds, so
// 2500000 is 2.5 s. Being inline, the constant can be included in several source files.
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
<search_filter>
intro  take
</search_filter>
<time_current>
<time>
<usec> 2500000 </usec>
</time>

</time_current>
<time_offset>
<time>
<usec> 0 </usec>
</time>

</time_offset>
<time_pos_min>
0.2
</time_pos_min>
<time_pos_max>
0.6
</time_pos_max>
<play_speed>
1
</play_speed>
<show_current_region>
1
</show_current_region>
<move_region_group>
0
</move_region_group>
<ltc_running>
0
</ltc_running>
<tc_auto>
1
</tc_auto>
<tc_auto_stop>
0
</tc_auto_stop>
<tc_id>
1
</tc_id>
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
<key_data_iter>
<pan_zoom_in_x>
0
</pan_zoom_in_x>
<pan_zoom_out_x>
1
</pan_zoom_out_x>
<pan_zoom_in_y>
0
</pan_zoom_in_y>
<pan_zoom_out_y>
1
</pan_zoom_out_y>
<grid_subdivisions>
10
</grid_subdivisions>
<sync_with_timeline>
1
</sync_with_timeline>
</key_data_iter>
<key_data_iter>
<pan_zoom_in_x>
0.25
</pan_zoom_in_x>
<pan_zoom_out_x>
0.5
</pan_zoom_out_x>
<pan_zoom_in_y>
0
</pan_zoom_in_y>
<pan_zoom_out_y>
0.75
</pan_zoom_out_y>
<grid_subdivisions>
4
</grid_subdivisions>
<sync_with_timeline>
0
</sync_with_timeline>
</key_data_iter>
</keyframe_editor>
</show_keyframe_editor>
<show_fx_graph_interface>
<fx_graph_interface>
<graph_manager>
<graph_manager>
<graph_collection>
</graph_collection>
<selected_graph_index>
-1
</selected_graph_index>
<next_graph_id>
-1
</next_graph_id>
</graph_manager>

</graph_manager>
<graph_interface>
<graph_size>
320 320
</graph_size>

</graph_interface>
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
<ti> 0 </ti> <du> 0 </du> 
<cs>
<cs2>
<mm> 14 </mm> <pt> 0 </pt> <cd> 0 </cd> <ad> 0 </ad>  <fi> 0 </fi>  <fo> 0 </fo> 
<mn2>

</mn2>

<fe>
.mov
</fe>
<fs1> -1 </fs1>  <fs2> -1 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> -1 </ii> 
<vri>
-1
</vri> 
<vrs>
0
</vrs> 
<vra>
0
</vra>  <os> <time>
<usec> 0 </usec>
</time>
 </os>  <oe> <time>
<usec> 0 </usec>
</time>
 </oe> 
<ho>

</ho>

<pa>

</pa>
 <pd> 0 </pd>  <mlp> 0 </mlp> 
<pname>
All Playback Media
</pname>

<cc_v2>
0.3 0.3 0.3
</cc_v2>

<fxs>
<fxs>

</fxs>

</fxs>

<fxts>
<fxts>
<fxtid>
-1
</fxtid>
<fxtsrcs>

</fxtsrcs>
<unlinked_sources>

</unlinked_sources>

</fxts>

</fxts>

<pss>
<pss>
<psid>
-1
</psid>
<vcid>
-1
</vcid>

</pss>

</pss>

<cats>
<ats>
<ab>
0
</ab>
<ac>
1
</ac>
<ag>
1
</ag>
<lsi>
-1
</lsi>
<da>
0
</da>
<afi>
0
</afi>
<aiv>
0
</aiv>
<sa>
0
</sa>

</ats>

</cats>

<cccs>
<ccs>
<ccd>
<ccd>
<name>

</name>
<target>
0
</target>
<shadows_hue>
0
</shadows_hue>
<shadows_gain>
0
</shadows_gain>
<midtones_hue>
0
</midtones_hue>
<midtones_gain>
0
</midtones_gain>
<highlights_hue>
0
</highlights_hue>
<highlights_gain>
0
</highlights_gain>
<hue>
0
</hue>
<saturation>
1
</saturation>
<lightness>
0
</lightness>
<brightness>
0
</brightness>
<contrast>
0
</contrast>
<gamma_r>
1
</gamma_r>
<gamma_g>
1
</gamma_g>
<gamma_b>
1
</gamma_b>
<gain_r>
1
</gain_r>
<gain_g>
1
</gain_g>
<gain_b>
1
</gain_b>
<invert_r>
0
</invert_r>
<invert_g>
0
</invert_g>
<invert_b>
0
</invert_b>
<output_black_level>
0
</output_black_level>
<output_white_level>
1
</output_white_level>
<input_black_level>
0
</input_black_level>
<input_white_level>
1
</input_white_level>
<curves>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
</curves>
</ccd>
</ccd>

</ccs>

</cccs>

<comst>
<com_st>
<id>
-1
</id>
<custom>
0
</custom>
<w>
1280
</w>
<h>
720
</h>
<region>
-1
</region>
<tc_id>
-1
</tc_id>
<tc_enable>
0
</tc_enable>

</com_st>

</comst>

<apst>
<ap_st>
<auto_chan>
1
</auto_chan>
<device_idx>
0
</device_idx>
<map_it>
-1 1
</map_it>

</ap_st>

</apst>

<sss>
<s_st>
<s_id>
-1
</s_id>
<s_se>
<shadow_engine>
<pt>
6
</pt>
<rt>
8
</rt>
<pio>
0
</pio>

</shadow_engine>

</s_se>

</s_st>

</sss>

<lip>
0
</lip>

<lop>
0
</lop>

</cs2>

</cs>

<na>

</na>

<id>
2
</id>

<se>
0
</se>
<kl>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
0
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
1
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
2
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
3
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
4
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
5
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
121
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
122
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
123
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
124
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
125
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
126
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
127
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
128
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
129
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
130
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
131
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
132
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
133
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
134
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
135
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
136
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
137
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
138
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
139
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
140
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
141
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
142
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
143
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
145
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<epn>

</epn>
</kl>
<co>
<composer>
<source_ids_size>
0
</source_ids_size>
<use_source_alpha> 1 </use_source_alpha>
<use_custom_resolution> 0 </use_custom_resolution>
<width> 1920 </width>
<height> 1080 </height>
</composer>
</co>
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
<ti> 0 </ti> <du> 0 </du> 
<cs>
<cs2>
<mm> 1 </mm> <pt> 0 </pt> <cd> 0 </cd> <ad> 0 </ad>  <fi> 0 </fi>  <fo> 0 </fo> 
<mn2>

</mn2>

<fe>
.mov
</fe>
<fs1> -1 </fs1>  <fs2> -1 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> -1 </ii> 
<vri>
-1
</vri> 
<vrs>
0
</vrs> 
<vra>
0
</vra>  <os> <time>
<usec> 0 </usec>
</time>
 </os>  <oe> <time>
<usec> 0 </usec>
</time>
 </oe> 
<ho>

</ho>

<pa>

</pa>
 <pd> 0 </pd>  <mlp> 0 </mlp> 
<pname>
All Playback Media
</pname>

<cc_v2>
0.3 0.3 0.3
</cc_v2>

<fxs>
<fxs>

</fxs>

</fxs>

<fxts>
<fxts>
<fxtid>
-1
</fxtid>
<fxtsrcs>

</fxtsrcs>
<unlinked_sources>

</unlinked_sources>

</fxts>

</fxts>

<pss>
<pss>
<psid>
-1
</psid>
<vcid>
-1
</vcid>

</pss>

</pss>

<cats>
<ats>
<ab>
0
</ab>
<ac>
1
</ac>
<ag>
1
</ag>
<lsi>
-1
</lsi>
<da>
0
</da>
<afi>
0
</afi>
<aiv>
0
</aiv>
<sa>
0
</sa>

</ats>

</cats>

<cccs>
<ccs>
<ccd>
<ccd>
<name>

</name>
<target>
0
</target>
<shadows_hue>
0
</shadows_hue>
<shadows_gain>
0
</shadows_gain>
<midtones_hue>
0
</midtones_hue>
<midtones_gain>
0
</midtones_gain>
<highlights_hue>
0
</highlights_hue>
<highlights_gain>
0
</highlights_gain>
<hue>
0
</hue>
<saturation>
1
</saturation>
<lightness>
0
</lightness>
<brightness>
0
</brightness>
<contrast>
0
</contrast>
<gamma_r>
1
</gamma_r>
<gamma_g>
1
</gamma_g>
<gamma_b>
1
</gamma_b>
<gain_r>
1
</gain_r>
<gain_g>
1
</gain_g>
<gain_b>
1
</gain_b>
<invert_r>
0
</invert_r>
<invert_g>
0
</invert_g>
<invert_b>
0
</invert_b>
<output_black_level>
0
</output_black_level>
<output_white_level>
1
</output_white_level>
<input_black_level>
0
</input_black_level>
<input_white_level>
1
</input_white_level>
<curves>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
</curves>
</ccd>
</ccd>

</ccs>

</cccs>

<comst>
<com_st>
<id>
-1
</id>
<custom>
0
</custom>
<w>
1280
</w>
<h>
720
</h>
<region>
-1
</region>
<tc_id>
-1
</tc_id>
<tc_enable>
0
</tc_enable>

</com_st>

</comst>

<apst>
<ap_st>
<auto_chan>
1
</auto_chan>
<device_idx>
0
</device_idx>
<map_it>
-1 1
</map_it>

</ap_st>

</apst>

<sss>
<s_st>
<s_id>
-1
</s_id>
<s_se>
<shadow_engine>
<pt>
6
</pt>
<rt>
8
</rt>
<pio>
0
</pio>

</shadow_engine>

</s_se>

</s_st>

</sss>

<lip>
0
</lip>

<lop>
0
</lop>

</cs2>

</cs>

<na>

</na>

<id>
5
</id>

<se>
0
</se>
<kl>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
0
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
1
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
2
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
3
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
4
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
5
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
8
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
9
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
10
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
11
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
14
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
15
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
18
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
121
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
122
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
123
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
124
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
125
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
126
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
127
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
128
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
129
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
130
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
131
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
132
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
133
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
134
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
135
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
136
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
137
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
138
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
139
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
140
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
141
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
142
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
143
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
145
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
146
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<epn>

</epn>
</kl>
<co>
<composer>
<source_ids_size>
0
</source_ids_size>
<use_source_alpha> 1 </use_source_alpha>
<use_custom_resolution> 0 </use_custom_resolution>
<width> 1920 </width>
<height> 1080 </height>
</composer>
</co>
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
<ti> 0 </ti> <du> 0 </du> 
<cs>
<cs2>
<mm> 14 </mm> <pt> 0 </pt> <cd> 0 </cd> <ad> 0 </ad>  <fi> 0 </fi>  <fo> 0 </fo> 
<mn2>

</mn2>

<fe>
.mov
</fe>
<fs1> -1 </fs1>  <fs2> -1 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> -1 </ii> 
<vri>
-1
</vri> 
<vrs>
0
</vrs> 
<vra>
0
</vra>  <os> <time>
<usec> 0 </usec>
</time>
 </os>  <oe> <time>
<usec> 0 </usec>
</time>
 </oe> 
<ho>

</ho>

<pa>

</pa>
 <pd> 0 </pd>  <mlp> 0 </mlp> 
<pname>
All Playback Media
</pname>

<cc_v2>
0.3 0.3 0.3
</cc_v2>

<fxs>
<fxs>

</fxs>

</fxs>

<fxts>
<fxts>
<fxtid>
-1
</fxtid>
<fxtsrcs>

</fxtsrcs>
<unlinked_sources>

</unlinked_sources>

</fxts>

</fxts>

<pss>
<pss>
<psid>
-1
</psid>
<vcid>
-1
</vcid>

</pss>

</pss>

<cats>
<ats>
<ab>
0
</ab>
<ac>
1
</ac>
<ag>
1
</ag>
<lsi>
-1
</lsi>
<da>
0
</da>
<afi>
0
</afi>
<aiv>
0
</aiv>
<sa>
0
</sa>

</ats>

</cats>

<cccs>
<ccs>
<ccd>
<ccd>
<name>

</name>
<target>
0
</target>
<shadows_hue>
0
</shadows_hue>
<shadows_gain>
0
</shadows_gain>
<midtones_hue>
0
</midtones_hue>
<midtones_gain>
0
</midtones_gain>
<highlights_hue>
0
</highlights_hue>
<highlights_gain>
0
</highlights_gain>
<hue>
0
</hue>
<saturation>
1
</saturation>
<lightness>
0
</lightness>
<brightness>
0
</brightness>
<contrast>
0
</contrast>
<gamma_r>
1
</gamma_r>
<gamma_g>
1
</gamma_g>
<gamma_b>
1
</gamma_b>
<gain_r>
1
</gain_r>
<gain_g>
1
</gain_g>
<gain_b>
1
</gain_b>
<invert_r>
0
</invert_r>
<invert_g>
0
</invert_g>
<invert_b>
0
</invert_b>
<output_black_level>
0
</output_black_level>
<output_white_level>
1
</output_white_level>
<input_black_level>
0
</input_black_level>
<input_white_level>
1
</input_white_level>
<curves>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
</curves>
</ccd>
</ccd>

</ccs>

</cccs>

<comst>
<com_st>
<id>
-1
</id>
<custom>
0
</custom>
<w>
1280
</w>
<h>
720
</h>
<region>
-1
</region>
<tc_id>
-1
</tc_id>
<tc_enable>
0
</tc_enable>

</com_st>

</comst>

<apst>
<ap_st>
<auto_chan>
1
</auto_chan>
<device_idx>
0
</device_idx>
<map_it>
-1 1
</map_it>

</ap_st>

</apst>

<sss>
<s_st>
<s_id>
-1
</s_id>
<s_se>
<shadow_engine>
<pt>
6
</pt>
<rt>
8
</rt>
<pio>
0
</pio>

</shadow_engine>

</s_se>

</s_st>

</sss>

<lip>
0
</lip>

<lop>
0
</lop>

</cs2>

</cs>

<na>

</na>

<id>
3
</id>

<se>
0
</se>
<kl>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
0
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
1
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
2
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
3
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
4
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
5
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
121
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
122
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
123
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
124
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
125
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
126
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
127
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
128
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
129
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
130
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
131
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
132
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
133
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
134
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
135
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
136
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
137
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
138
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
139
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
140
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
141
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
142
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
143
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
145
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<epn>

</epn>
</kl>
<co>
<composer>
<source_ids_size>
0
</source_ids_size>
<use_source_alpha> 1 </use_source_alpha>
<use_custom_resolution> 0 </use_custom_resolution>
<width> 1920 </width>
<height> 1080 </height>
</composer>
</co>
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
<ti> 0 </ti> <du> 0 </du> 
<cs>
<cs2>
<mm> 14 </mm> <pt> 0 </pt> <cd> 0 </cd> <ad> 0 </ad>  <fi> 0 </fi>  <fo> 0 </fo> 
<mn2>

</mn2>

<fe>
.mov
</fe>
<fs1> -1 </fs1>  <fs2> -1 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> -1 </ii> 
<vri>
-1
</vri> 
<vrs>
0
</vrs> 
<vra>
0
</vra>  <os> <time>
<usec> 0 </usec>
</time>
 </os>  <oe> <time>
<usec> 0 </usec>
</time>
 </oe> 
<ho>

</ho>

<pa>

</pa>
 <pd> 0 </pd>  <mlp> 0 </mlp> 
<pname>
All Playback Media
</pname>

<cc_v2>
0.3 0.3 0.3
</cc_v2>

<fxs>
<fxs>

</fxs>

</fxs>

<fxts>
<fxts>
<fxtid>
-1
</fxtid>
<fxtsrcs>

</fxtsrcs>
<unlinked_sources>

</unlinked_sources>

</fxts>

</fxts>

<pss>
<pss>
<psid>
-1
</psid>
<vcid>
-1
</vcid>

</pss>

</pss>

<cats>
<ats>
<ab>
0
</ab>
<ac>
1
</ac>
<ag>
1
</ag>
<lsi>
-1
</lsi>
<da>
0
</da>
<afi>
0
</afi>
<aiv>
0
</aiv>
<sa>
0
</sa>

</ats>

</cats>

<cccs>
<ccs>
<ccd>
<ccd>
<name>

</name>
<target>
0
</target>
<shadows_hue>
0
</shadows_hue>
<shadows_gain>
0
</shadows_gain>
<midtones_hue>
0
</midtones_hue>
<midtones_gain>
0
</midtones_gain>
<highlights_hue>
0
</highlights_hue>
<highlights_gain>
0
</highlights_gain>
<hue>
0
</hue>
<saturation>
1
</saturation>
<lightness>
0
</lightness>
<brightness>
0
</brightness>
<contrast>
0
</contrast>
<gamma_r>
1
</gamma_r>
<gamma_g>
1
</gamma_g>
<gamma_b>
1
</gamma_b>
<gain_r>
1
</gain_r>
<gain_g>
1
</gain_g>
<gain_b>
1
</gain_b>
<invert_r>
0
</invert_r>
<invert_g>
0
</invert_g>
<invert_b>
0
</invert_b>
<output_black_level>
0
</output_black_level>
<output_white_level>
1
</output_white_level>
<input_black_level>
0
</input_black_level>
<input_white_level>
1
</input_white_level>
<curves>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
</curves>
</ccd>
</ccd>

</ccs>

</cccs>

<comst>
<com_st>
<id>
-1
</id>
<custom>
0
</custom>
<w>
1280
</w>
<h>
720
</h>
<region>
-1
</region>
<tc_id>
-1
</tc_id>
<tc_enable>
0
</tc_enable>

</com_st>

</comst>

<apst>
<ap_st>
<auto_chan>
1
</auto_chan>
<device_idx>
0
</device_idx>
<map_it>
-1 1
</map_it>

</ap_st>

</apst>

<sss>
<s_st>
<s_id>
-1
</s_id>
<s_se>
<shadow_engine>
<pt>
6
</pt>
<rt>
8
</rt>
<pio>
0
</pio>

</shadow_engine>

</s_se>

</s_st>

</sss>

<lip>
0
</lip>

<lop>
0
</lop>

</cs2>

</cs>

<na>

</na>

<id>
4
</id>

<se>
0
</se>
<kl>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
0
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
1
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
2
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
3
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
4
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
5
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
121
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
122
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
123
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
124
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
125
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
126
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
127
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
128
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
129
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
130
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
131
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
132
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
133
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
134
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
135
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
136
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
137
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
138
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
139
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
140
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
141
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
142
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
143
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
145
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<epn>

</epn>
</kl>
<co>
<composer>
<source_ids_size>
0
</source_ids_size>
<use_source_alpha> 1 </use_source_alpha>
<use_custom_resolution> 0 </use_custom_resolution>
<width> 1920 </width>
<height> 1080 </height>
</composer>
</co>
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
<ti> 0 </ti> <du> 0 </du> 
<cs>
<cs2>
<mm> 14 </mm> <pt> 0 </pt> <cd> 0 </cd> <ad> 0 </ad>  <fi> 0 </fi>  <fo> 0 </fo> 
<mn2>

</mn2>

<fe>
.mov
</fe>
<fs1> -1 </fs1>  <fs2> -1 </fs2>  <ci> -1 </ci>  <si> -1 </si>  <ii> -1 </ii> 
<vri>
-1
</vri> 
<vrs>
0
</vrs> 
<vra>
0
</vra>  <os> <time>
<usec> 0 </usec>
</time>
 </os>  <oe> <time>
<usec> 0 </usec>
</time>
 </oe> 
<ho>

</ho>

<pa>

</pa>
 <pd> 0 </pd>  <mlp> 0 </mlp> 
<pname>
All Playback Media
</pname>

<cc_v2>
0.3 0.3 0.3
</cc_v2>

<fxs>
<fxs>

</fxs>

</fxs>

<fxts>
<fxts>
<fxtid>
-1
</fxtid>
<fxtsrcs>

</fxtsrcs>
<unlinked_sources>

</unlinked_sources>

</fxts>

</fxts>

<pss>
<pss>
<psid>
-1
</psid>
<vcid>
-1
</vcid>

</pss>

</pss>

<cats>
<ats>
<ab>
0
</ab>
<ac>
1
</ac>
<ag>
1
</ag>
<lsi>
-1
</lsi>
<da>
0
</da>
<afi>
0
</afi>
<aiv>
0
</aiv>
<sa>
0
</sa>

</ats>

</cats>

<cccs>
<ccs>
<ccd>
<ccd>
<name>

</name>
<target>
0
</target>
<shadows_hue>
0
</shadows_hue>
<shadows_gain>
0
</shadows_gain>
<midtones_hue>
0
</midtones_hue>
<midtones_gain>
0
</midtones_gain>
<highlights_hue>
0
</highlights_hue>
<highlights_gain>
0
</highlights_gain>
<hue>
0
</hue>
<saturation>
1
</saturation>
<lightness>
0
</lightness>
<brightness>
0
</brightness>
<contrast>
0
</contrast>
<gamma_r>
1
</gamma_r>
<gamma_g>
1
</gamma_g>
<gamma_b>
1
</gamma_b>
<gain_r>
1
</gain_r>
<gain_g>
1
</gain_g>
<gain_b>
1
</gain_b>
<invert_r>
0
</invert_r>
<invert_g>
0
</invert_g>
<invert_b>
0
</invert_b>
<output_black_level>
0
</output_black_level>
<output_white_level>
1
</output_white_level>
<input_black_level>
0
</input_black_level>
<input_white_level>
1
</input_white_level>
<curves>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
<cv> 2 0 0 1 1 </cv>
</curves>
</ccd>
</ccd>

</ccs>

</cccs>

<comst>
<com_st>
<id>
-1
</id>
<custom>
0
</custom>
<w>
1280
</w>
<h>
720
</h>
<region>
-1
</region>
<tc_id>
-1
</tc_id>
<tc_enable>
0
</tc_enable>

</com_st>

</comst>

<apst>
<ap_st>
<auto_chan>
1
</auto_chan>
<device_idx>
0
</device_idx>
<map_it>
-1 1
</map_it>

</ap_st>

</apst>

<sss>
<s_st>
<s_id>
-1
</s_id>
<s_se>
<shadow_engine>
<pt>
6
</pt>
<rt>
8
</rt>
<pio>
0
</pio>

</shadow_engine>

</s_se>

</s_st>

</sss>

<lip>
0
</lip>

<lop>
0
</lop>

</cs2>

</cs>

<na>

</na>

<id>
6
</id>

<se>
0
</se>
<kl>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
0
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0.5 </dv> 
<sv>

</sv>
<pn>
1
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
2
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
3
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
4
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
5
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
121
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
122
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
123
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
124
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
125
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
126
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
127
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
128
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
129
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
130
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
131
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
132
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
133
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
134
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
135
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
136
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
137
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
138
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
139
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
140
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
141
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
142
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 0 </dv> 
<sv>

</sv>
<pn>
143
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<dk>
<ck2>
<ti> 0 </ti> <dv> 1 </dv> 
<sv>

</sv>
<pn>
145
</pn>

<ei>
-1 0
</ei>

<eo>
1 0
</eo>

<it>
1
</it>
</ck2>

</dk>
<epn>

</epn>
</kl>
<co>
<composer>
<source_ids_size>
0
</source_ids_size>
<use_source_alpha> 1 </use_source_alpha>
<use_custom_resolution> 0 </use_custom_resolution>
<width> 1920 </width>
<height> 1080 </height>
</composer>
</co>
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
0.3 0.3 0.3 1 0.5 0 0.3 0.3 0.3 0.188235294118 0.360784313725 0.941176470588 0.3 0.3 0.3 0.298039215686 0.619607843137 0.0509803921569 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.662745098039 0.41568627451 1 0.3 0.3 0.3 0.3 0.3 0.3 0.498039215686 0.274509803922 0.419607843137 0.878431372549 0.470588235294 0.156862745098 0.3 0.3 0.3 0.862745098039 0.792156862745 0 0.678431372549 0.0117647058824 0.623529411765 0.3 0.3 0.3 0.0509803921569 0.658823529412 0.658823529412 0.137254901961 0 0.741176470588 0.627450980392 0.254901960784 0.0509803921569 0.0470588235294 0.760784313725 0.533333333333 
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
