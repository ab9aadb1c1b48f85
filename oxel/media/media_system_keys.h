#pragma once

#include <string>

namespace oxel::media {

// The words of the conversion parameters' tagged text (`converter`).
extern const std::string TAG_CONVERSION_PARAMS;
extern const std::string TAG_SHORT_VCP;
extern const std::string TAG_SHORT_ACP;
extern const std::string TAG_LONG_VCP;
extern const std::string TAG_LONG_ACP;
extern const std::string TAG_CODEC;
extern const std::string TAG_MAX_MEGA_PIXELS;
extern const std::string TAG_PREVIEW_MAX_MEGA_PIXELS;
extern const std::string TAG_GPU_CONVERSION;
extern const std::string TAG_RESIZE_QUALITY;
extern const std::string TAG_SPLIT_BB;
extern const std::string TAG_DEFAULT_FRAME_RATE;
extern const std::string TAG_VCI_PIXEL_FORMAT;
extern const std::string TAG_H264_CODEC;
extern const std::string TAG_H264_KEY_FRAME_INTERVAL;
extern const std::string TAG_H264_QUALITY;
extern const std::string TAG_H264_ALPHA_RESOLUTION;
extern const std::string TAG_VC4_MIPMAP_LEVELS;
extern const std::string TAG_VC4_BLOCK_SIZE;
extern const std::string TAG_VC4_PIXEL_FORMAT;
extern const std::string TAG_MP4_GOP;
extern const std::string TAG_MP4_QUALITY;
extern const std::string TAG_MP4_MBPS;

// The words of the media system's preferences (`media_system_preferences`).
// The excluded servers use the literal "ip_addr_ex"; "prefered" has one r.
extern const std::string node_tag;     // media_system_preferences
extern const std::string md_tag;       // monitored_directory
extern const std::string ibd_tag;      // import_base_directory
extern const std::string pid_tag;      // prefered_import_directory
extern const std::string td_tag;       // tmp_directory
extern const std::string ise_tag;      // image_sequence_enabled
extern const std::string nal3dm_tag;   // no_auto_load_3d_models (read only)
extern const std::string al3dm_tag;    // auto_load_3d_models
extern const std::string ac_tag;       // auto_convert
extern const std::string ad_tag;       // auto_delete
extern const std::string cp_tag;       // conversion_parameters
extern const std::string soi_tag;      // split_obj_id

}  // namespace oxel::media
