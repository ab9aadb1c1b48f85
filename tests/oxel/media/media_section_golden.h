#pragma once

// A whole media section as the writer gives it: three items carrying every
// property kind (a two-line Name, dates with milliseconds, a Duration of
// 1.5 s), two user playlists, preferences with a folder of -1, preferred import
// folders, two excluded servers and changed conversion parameters, and a view
// record kept as text.
inline constexpr const char* media_section_golden = R"golden(<media_system>
<system_preferences>
<media_system_preferences>
<monitored_directory>
7
</monitored_directory>
<monitored_directory>
4294967295
</monitored_directory>
<import_base_directory>
4294967295
</import_base_directory>
<prefered_import_directory>
2 7
</prefered_import_directory>
<prefered_import_directory>
5 9
</prefered_import_directory>
<tmp_directory>
11
</tmp_directory>
<image_sequence_enabled>
1
</image_sequence_enabled>
<auto_load_3d_models>
1
</auto_load_3d_models>
<auto_convert>
1
</auto_convert>
<auto_delete>
1
</auto_delete>
<split_obj_id>
42
</split_obj_id>
<conversion_parameters>
<conversion_params>
<vcp>
<video_conversion_params>
<codec>
2
</codec>
<max_mega_pixels>
20
</max_mega_pixels>
<preview_max_mega_pixels>
0.1
</preview_max_mega_pixels>
<gpu_conversion>
1
</gpu_conversion>
<resize_quality>
2
</resize_quality>
<split_bb>
4 0 0 0 1 1 1 1 0 

</split_bb>
<default_frame_rate>
-1
</default_frame_rate>
<vci_pixel_format>
0
</vci_pixel_format>
<h264_codec>
1
</h264_codec>
<h264_key_frame_interval>
1
</h264_key_frame_interval>
<h264_quality>
0.65
</h264_quality>
<h264_alpha_resolution>
1
</h264_alpha_resolution>
<vc4_mipmap_levels>
3
</vc4_mipmap_levels>
<vc4_block_size>
128
</vc4_block_size>
<vc4_pixel_format>
0
</vc4_pixel_format>
<mp4_gop>
1
</mp4_gop>
<mp4_quality>
80
</mp4_quality>
<mp4_mbps>
8000000
</mp4_mbps>
</video_conversion_params>

</vcp>
<acp>
<audio_conversion_params>
<codec>
1
</codec>
</audio_conversion_params>

</acp>

</conversion_params>

</conversion_parameters>
<ip_addr_ex>
2
192.168.1.20
render-node 2
</ip_addr_ex>
</media_system_preferences>

</system_preferences>
<library>
<media_library>
<media>
<media>
<property>
<type>
0
</type>
<value>
Intro Loop.mov
</value>

</property>
<property>
<type>
1
</type>
<value>
3
</value>

</property>
<property>
<type>
2
</type>
<value>
.mov
</value>

</property>
<property>
<type>
3
</type>
<value>
1000000000003
</value>

</property>
<property>
<type>
4
</type>
<value>
2024 5 5 17 9 30 0 250
</value>

</property>
<property>
<type>
5
</type>
<value>
2025 12 3 31 23 59 59 999
</value>

</property>
<property>
<type>
6
</type>
<value>
1920 1080
</value>

</property>
<property>
<type>
7
</type>
<value>
3840 2160
</value>

</property>
<property>
<type>
8
</type>
<value>
<time>
<usec> 1500000 </usec>
</time>

</value>

</property>
<property>
<type>
9
</type>
<value>
2
</value>

</property>
<property>
<type>
10
</type>
<value>
-1
</value>

</property>
<property>
<type>
11
</type>
<value>
23.976
</value>

</property>
<property>
<type>
12
</type>
<value>
2
</value>

</property>
<property>
<type>
13
</type>
<value>
1
</value>

</property>
<property>
<type>
14
</type>
<value>
1
</value>

</property>
<property>
<type>
15
</type>
<value>
11
</value>

</property>
<property>
<type>
16
</type>
<value>
15
</value>

</property>

</media>

</media>
<media>
<media>
<property>
<type>
0
</type>
<value>
Two
Lines.png
</value>

</property>
<property>
<type>
1
</type>
<value>
4
</value>

</property>
<property>
<type>
2
</type>
<value>
.png
</value>

</property>
<property>
<type>
3
</type>
<value>
1000000000004
</value>

</property>
<property>
<type>
4
</type>
<value>
2024 5 5 17 9 30 0 250
</value>

</property>
<property>
<type>
5
</type>
<value>
2025 12 3 31 23 59 59 999
</value>

</property>
<property>
<type>
6
</type>
<value>
1920 1080
</value>

</property>
<property>
<type>
7
</type>
<value>
3840 2160
</value>

</property>
<property>
<type>
8
</type>
<value>
<time>
<usec> 1500000 </usec>
</time>

</value>

</property>
<property>
<type>
9
</type>
<value>
2
</value>

</property>
<property>
<type>
10
</type>
<value>
-1
</value>

</property>
<property>
<type>
11
</type>
<value>
23.976
</value>

</property>
<property>
<type>
12
</type>
<value>
2
</value>

</property>
<property>
<type>
13
</type>
<value>
1
</value>

</property>
<property>
<type>
14
</type>
<value>
1
</value>

</property>
<property>
<type>
15
</type>
<value>
12
</value>

</property>
<property>
<type>
16
</type>
<value>
16
</value>

</property>

</media>

</media>
<media>
<media>
<property>
<type>
0
</type>
<value>
voice.aci
</value>

</property>
<property>
<type>
1
</type>
<value>
5
</value>

</property>
<property>
<type>
2
</type>
<value>
.aci
</value>

</property>
<property>
<type>
3
</type>
<value>
1000000000005
</value>

</property>
<property>
<type>
4
</type>
<value>
2024 5 5 17 9 30 0 250
</value>

</property>
<property>
<type>
5
</type>
<value>
2025 12 3 31 23 59 59 999
</value>

</property>
<property>
<type>
6
</type>
<value>
1920 1080
</value>

</property>
<property>
<type>
7
</type>
<value>
3840 2160
</value>

</property>
<property>
<type>
8
</type>
<value>
<time>
<usec> 1500000 </usec>
</time>

</value>

</property>
<property>
<type>
9
</type>
<value>
2
</value>

</property>
<property>
<type>
10
</type>
<value>
-1
</value>

</property>
<property>
<type>
11
</type>
<value>
23.976
</value>

</property>
<property>
<type>
12
</type>
<value>
2
</value>

</property>
<property>
<type>
13
</type>
<value>
1
</value>

</property>
<property>
<type>
14
</type>
<value>
1
</value>

</property>
<property>
<type>
15
</type>
<value>
13
</value>

</property>
<property>
<type>
16
</type>
<value>
17
</value>

</property>

</media>

</media>
<playlist>
<media_playlist>
<playlist_name>
Evening
</playlist_name>
<media_name>
Intro Loop.mov
</media_name>
<media_name>
voice.aci
</media_name>

</media_playlist>

</playlist>
<playlist>
<media_playlist>
<playlist_name>
Morning show
</playlist_name>
<media_name>
Two
Lines.png
</media_name>

</media_playlist>

</playlist>

</media_library>

</library>
<view>
<media_view>
<preferences>
<media_view_preferences>
<size>
1280 720
</size>
<hide_original_format>
1
</hide_original_format>
<regroup_medias_by_base_name>
0
</regroup_medias_by_base_name>
<view_mode>
1
</view_mode>
<preview_view_visible>
0
</preview_view_visible>
<task_view_visible>
1
</task_view_visible>
<show_tasks_completed>
0
</show_tasks_completed>
<sorting_preferences>
<property_type>
8
</property_type>
<ascending>
0
</ascending>

</sorting_preferences>
<user_playlists_prefered_order>
<playlist_name>
Morning show
</playlist_name>
<playlist_name>
Evening
</playlist_name>

</user_playlists_prefered_order>

</media_view_preferences>

</preferences>
<sub_views>
<media_view_playlist>

</media_view_playlist>
<media_view_detail>
<user_playlists_visible_properties>
<property>
0
</property>
<property>
2
</property>
<property>
3
</property>
<property>
8
</property>

</user_playlists_visible_properties>
<sys_playlist_clear_visible_properties>

</sys_playlist_clear_visible_properties>
<sys_playlist_visible_properties>
<name>
Video
</name>
<property>
0
</property>
<property>
2
</property>
<property>
3
</property>
<property>
8
</property>
<property>
14
</property>

</sys_playlist_visible_properties>
<column_width>
<name>
0
</name>
<width>
250
</width>
<name>
8
</name>
<width>
90
</width>

</column_width>

</media_view_detail>
<media_view_thumbnail>
<thumb_size>
96
</thumb_size>

</media_view_thumbnail>

</sub_views>

</media_view>

</view>

</media_system>
)golden";
