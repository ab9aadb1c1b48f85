#pragma once

#include <string>

namespace oxel::video {

// The words of a clip's info file (".vci"): element names and kind names.
// Two elements share "video_width" and "video_height": the clip's stored frame
// size and, inside the split record, the size of the whole video it was cut from.
extern const std::string tag_vci_info;
extern const std::string tag_vci_type;
extern const std::string tag_vci_version;
extern const std::string tag_vcd_count;
extern const std::string tag_vci_video_format;
extern const std::string tag_vci_video_width;
extern const std::string tag_vci_video_height;
extern const std::string tag_vci_original_video_width;
extern const std::string tag_vci_original_video_height;
extern const std::string tag_vci_frame_count;
extern const std::string tag_vci_frame_rate;
extern const std::string tag_vci_video_max_block_length;
extern const std::string tag_vci_file_path;
extern const std::string tag_vci_file_base_name;
extern const std::string tag_vci_video_split_parameters;
extern const std::string tag_vci_codec_specific;
// The split record and its fields.
extern const std::string tag_vci_split_parameters;
extern const std::string tag_split_video_width;
extern const std::string tag_split_video_height;
extern const std::string tag_split_stream_width;
extern const std::string tag_split_stream_height;
extern const std::string tag_split_stream_start_x;
extern const std::string tag_split_stream_start_y;
// The H.264 record: the decoder's 64-byte format record, the frame count and
// the raw little-endian 64-bit frame offsets.
extern const std::string tag_h264_info;
extern const std::string tag_cuvideo_format;
extern const std::string tag_h264_num_frames;
extern const std::string tag_h264_frames;
// Kind names (codes 1, 2, 3 and 6).
extern const std::string vci_type_uncompressed;
extern const std::string vci_type_h264;
extern const std::string vci_type_h264_alpha;
extern const std::string vci_type_aci;

}  // namespace oxel::video
