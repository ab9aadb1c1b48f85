/*
 * Encodes pictures and appends each one that comes out of the encoder to the data file as a frame
 * record, collecting the record offsets in memory. open resets the clip's state, write_frame
 * queues alpha and encodes, and store_unit turns encoded units into records. close sends the
 * encoder's last units through store_unit too, and only then writes the info file with the
 * offsets. Parameter sets are remembered between units, since later pictures depend on them.
 */
#include "oxel/video/h264_vci_writer.h"

#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/video/h264_bitstream.h"
#include "oxel/video/h264_record.h"
#include "oxel/video/vci_info.h"
#include "platform/os/atomic_file.h"

namespace oxel::video {
namespace {

// Writes in place, so `p` must have four bytes of room.
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t codec_h264 = 4;
constexpr std::uint32_t chroma_420 = 1;

}  // namespace

h264_vci_writer::h264_vci_writer() = default;

// Finishes a clip still open, but the result is lost; a caller who needs it must call close.
h264_vci_writer::~h264_vci_writer() {
  if (open_) close();
}

// Keeps the first reason for get_error while logging every one. It returns false so that callers
// can return its result directly.
bool h264_vci_writer::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  log_error.begin_message("vci") << "H.264 clip writer (" << info_path_ << "): " << why << log_end;
  return false;
}

bool h264_vci_writer::open(const std::string& info_path, const settings& s) {
  // Must come before the assignments below: closing writes the earlier clip's info file from its
  // own path, settings and offsets.
  if (open_) close();
  settings_ = s;
  info_path_ = info_path;
  error_.clear();
  offsets_.clear();
  stream_.clear();
  pending_alpha_.clear();
  have_sps_ = have_pps_ = false;
  data_size_ = 0;
  platform::media::h264_encoder::settings e;
  e.width = s.width;
  e.height = s.height;
  e.frame_rate_numerator = s.frame_rate_numerator;
  e.frame_rate_denominator = s.frame_rate_denominator;
  e.gop = s.gop;
  e.slices = s.slices;
  e.quantiser = s.quantiser;
  e.fast = s.fast;
  if (const auto r = encoder_.open(e); r != platform::media::ok)
    return fail("the H.264 encoder cannot be opened: " + platform::media::result_text(r));
  // For example, "a.vci" gives "a0.vcd".
  const std::string data_path = info_path.substr(0, info_path.find_last_of('.')) + "0.vcd";
  data_.open(data_path, std::ios::binary | std::ios::trunc);
  if (!data_.is_open()) {
    encoder_.close();
    return fail("the data file " + data_path + " cannot be created");
  }
  // Set only once encoder and data file are both ready; after a failed open, write_frame and close
  // just return false.
  open_ = true;
  return true;
}

bool h264_vci_writer::write_frame(const platform::media::yuv420_picture& picture, const std::uint8_t* alpha,
                                  int alpha_width, int alpha_height) {
  if (!open_) return false;
  // Queued before encoding because the encoder may hand a picture out in a later call. A picture
  // without alpha queues an empty plane, which keeps one entry per picture and the two in step.
  if (settings_.alpha) {
    alpha_plane plane;
    if (alpha && alpha_width > 0 && alpha_height > 0) {
      plane.width = alpha_width;
      plane.height = alpha_height;
      plane.bytes.assign(alpha, alpha + static_cast<std::size_t>(alpha_width) * alpha_height);
    }
    pending_alpha_.push_back(std::move(plane));
  }
  std::vector<std::vector<std::uint8_t>> units;
  if (const auto r = encoder_.encode(picture, units); r != platform::media::ok)
    return fail("a picture cannot be encoded: " + platform::media::result_text(r));
  for (const auto& unit : units)
    if (!store_unit(unit)) return false;
  return true;
}

// Stores one encoded unit as at most one record, whose slices are all joined in one bitstream. The
// raw unit goes to the elementary stream first, even if parsing then fails.
bool h264_vci_writer::store_unit(const std::vector<std::uint8_t>& unit) {
  stream_.insert(stream_.end(), unit.begin(), unit.end());
  h264_frame_record record;
  bool idr = false;
  int ref_idc = 0;
  for (const auto& nal : h264::split_annex_b(unit)) {
    switch (nal.type) {
      case h264::nal_sps: {
        h264::sequence_facts facts;
        if (const auto why = h264::parse_sequence_parameter_set(nal.payload, fields_, facts); !why.empty())
          return fail("the encoder's sequence parameter set is refused: " + why);
        width_in_mbs_ = facts.width_in_mbs;
        height_in_mbs_ = facts.height_in_mbs;
        crop_[0] = facts.crop_left;
        crop_[1] = facts.crop_top;
        crop_[2] = facts.crop_right;
        crop_[3] = facts.crop_bottom;
        have_sps_ = true;
        break;
      }
      case h264::nal_pps:
        if (const auto why = h264::parse_picture_parameter_set(nal.payload, fields_); !why.empty())
          return fail("the encoder's picture parameter set is refused: " + why);
        have_pps_ = true;
        break;
      case h264::nal_slice:
      case h264::nal_idr_slice: {
        h264::slice_facts slice;
        if (const auto why = h264::parse_slice_start(nal.payload, slice); !why.empty())
          return fail("a slice is refused: " + why);
        idr = idr || nal.type == h264::nal_idr_slice;
        // One IDR slice makes the whole picture intra, and the highest ref_idc among its slices
        // counts for all.
        ref_idc = std::max(ref_idc, nal.ref_idc);
        // The slice from its start code, as the decoders take it.
        record.slice_offsets.push_back(static_cast<std::uint32_t>(record.bitstream.size()));
        // Every slice gets a three-byte start code and its header byte, so a first slice with 500
        // payload bytes puts the second at offset 504.
        record.bitstream.push_back(0);
        record.bitstream.push_back(0);
        record.bitstream.push_back(1);
        // The payload lacks the NAL header byte, so it is fetched from just before the payload:
        // start 10, size 100 and a 99-byte payload give index 10.
        record.bitstream.push_back(static_cast<std::uint8_t>(unit[nal.start + nal.size - nal.payload.size() - 1]));
        record.bitstream.insert(record.bitstream.end(), nal.payload.begin(), nal.payload.end());
        break;
      }
      default: break;
    }
  }
  if (record.slice_offsets.empty()) return true;  // parameter sets or SEI only
  // The flags last from open on, so a unit without parameter sets uses those of an earlier unit.
  if (!have_sps_ || !have_pps_) return fail("a picture came before the parameter sets");
  fields_.idr_flag = idr ? 1 : 0;
  fields_.nal_ref_idc = ref_idc;
  // An intra picture refers to nothing; every other one to the picture before it.
  for (auto& entry : fields_.dpb) entry = platform::nvcodec::h264_dpb_entry{};
  if (!idr) {
    fields_.dpb[0].picture_index = 0;
    fields_.dpb[0].used_for_reference = 3;
  }
  record.width_in_mbs = width_in_mbs_;
  record.height_in_mbs = height_in_mbs_;
  record.intra_pic_flag = idr ? 1 : 0;
  record.ref_pic_flag = ref_idc != 0 ? 1 : 0;
  // Must follow the changes to fields_ above, which end up in the record only through this block.
  platform::nvcodec::write_codec_block(fields_, record.codec_block.data());
  if (settings_.alpha) {
    // The oldest plane belongs to this picture, as pictures come out in the order they went in.
    // Units without slices returned earlier and so use up no plane.
    if (pending_alpha_.empty()) return fail("more pictures came out than went in");
    alpha_plane& plane = pending_alpha_.front();
    record.alpha_width = plane.width;
    record.alpha_height = plane.height;
    record.alpha = std::move(plane.bytes);
    pending_alpha_.pop_front();
  }
  const auto bytes = write_h264_record(record, settings_.alpha);
  // The offset is the size before this record is added: records of 5000 and 4800 bytes get offsets
  // 0 and 5000.
  offsets_.push_back(data_size_);
  data_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  data_size_ += bytes.size();
  if (!data_) return fail("the data file cannot be written");
  return true;
}

bool h264_vci_writer::close() {
  if (!open_) return false;
  open_ = false;
  // A failure during earlier writes makes the result false, yet the steps below still run.
  bool good = error_.empty();
  std::vector<std::vector<std::uint8_t>> units;
  if (encoder_.flush(units) != platform::media::ok) good = fail("the encoder cannot be drained");
  // store_unit stands left of && so that each remaining unit is stored even after a failure.
  for (const auto& unit : units) good = store_unit(unit) && good;
  encoder_.close();
  data_.close();
  // Checked after closing, since the last buffered bytes may fail to be written only then.
  if (data_.fail()) good = fail("the data file cannot be closed");

  auto info = std::make_shared<h264_info>();
  std::uint8_t* f = info->format.data();
  // Fills fixed positions of the format record; bytes not set here keep their initial zero.
  put32(f + 0, codec_h264);
  put32(f + 4, static_cast<std::uint32_t>(settings_.frame_rate_numerator));
  put32(f + 8, static_cast<std::uint32_t>(settings_.frame_rate_denominator));
  f[12] = 1;  // progressive
  // The coded size is in whole macroblocks and can exceed the opened size stored further down:
  // 1080 rows need 68 macroblocks, so 1088 is written here.
  put32(f + 16, static_cast<std::uint32_t>(width_in_mbs_ * 16));
  put32(f + 20, static_cast<std::uint32_t>(height_in_mbs_ * 16));
  for (int i = 0; i < 4; ++i) put32(f + 24 + 4 * i, static_cast<std::uint32_t>(crop_[i]));
  put32(f + 40, chroma_420);
  put32(f + 48, static_cast<std::uint32_t>(settings_.width));
  put32(f + 52, static_cast<std::uint32_t>(settings_.height));
  info->frame_offsets = offsets_;

  vci_info record;
  record.vci_type = settings_.alpha ? vci_kind_h264_alpha : vci_kind_h264;
  record.vcd_count = 1;
  record.original_video_width = settings_.width;
  record.original_video_height = settings_.height;
  // The cast comes before the division to keep the fraction: 30000 / 1001 gives about 29.97.
  record.frame_rate = static_cast<double>(settings_.frame_rate_numerator) / settings_.frame_rate_denominator;
  record.set_h264_info(info);
  std::ostringstream text;
  text << record;
  if (const auto written = platform::os::write_file_atomically(info_path_, text.str()); !written)
    good = fail("the info file cannot be written: " + written.message());
  return good;
}

}  // namespace oxel::video
