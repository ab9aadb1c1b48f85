/*
 * Extracts blobs from the red channel of the input and hands them on as the effect's output.
 * Render draws the input, starts a read of the target into one of two pixel buffers and maps the
 * other, which holds the previous frame, so the processor seldom waits but the blobs lag by one
 * frame. The list is then filtered, tracked, numbered and optionally drawn. Both buffers must
 * exist from init_gl before render does anything, and post_render copies the list out, so it has
 * to follow render.
 */
#include "oxel/media/fx/blob_tracking_fx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "oxel/assert.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// These ids are lookup keys and don't follow the order in which the constructor adds the
// parameters: the minimum area is added first but has id 3.
constexpr int font_height_id = 1;
constexpr int extract_type_id = 2;
constexpr int min_area_id = 3;
constexpr int extract_step_id = 4;
constexpr int compute_angles_id = 5;
constexpr int track_blobs_id = 6;
constexpr int debug_info_id = 7;
constexpr int force_black_id = 8;
constexpr int async_id = 9;
constexpr int inflection_window_id = 10;
constexpr int inflection_angle_id = 11;
constexpr int inflection_distance_id = 12;
constexpr int sort_mode_id = 13;


}  // namespace

blob_tracking_fx::blob_tracking_fx() : light_fx(get_display_name(), "blob_tracking_fx", 1) {
  add_parameter(fx_parameter("blob_extract_min_area", min_area_id, fx_parameter_type::slider, 0, 0, 1, 0,
                  "Discard blobs with an area smaller\nthan this value."));
  fx_parameter type("blob_extract_type", extract_type_id, fx_parameter_type::combo, 0, 0, 1, 0,
                    "Select the neighbor method used to extract blobs.");
  // The item values matter: read_settings passes 0 or 1 on unchanged as the neighbourhood.
  type.add_item("Neighbor_4", 0);
  type.add_item("Neighbor_8", 1);
  add_parameter(type);
  add_parameter(fx_parameter("blob_extract_step", extract_step_id, fx_parameter_type::slider, 1, 1, 10, 1,
                  "This is the step used when parsing the image's pixels."));
  add_parameter(fx_parameter("compute_angles", compute_angles_id, fx_parameter_type::toggle, 0, 0, 1, 0,
                  "When this toggle is on, we compute an histogram\nof the angles associated with the blobs."));
  add_parameter(fx_parameter("track_blobs", track_blobs_id, fx_parameter_type::toggle, 0, 0, 1, 0,
                  "When this toggle is on, we keep track of the blobs from frame to frame."));
  add_parameter(fx_parameter("show_debug_info", debug_info_id, fx_parameter_type::toggle, 0, 0, 1, 0,
                  "Show blobs informations on the screen for debug purpose."));
  add_parameter(fx_parameter("font_height", font_height_id, fx_parameter_type::slider, 15, 0, 100, 15,
                  "Choose the size of the debugging information on the screen."));
  add_parameter(fx_parameter("force_black_output", force_black_id, fx_parameter_type::toggle, 0, 0, 1, 0,
                  "Force the output of this effect to be completly black."));
  add_parameter(fx_parameter("async_blob_extraction", async_id, fx_parameter_type::toggle, 0, 0, 1, 0,
                  "Async mode increases frame rate but add delay."));
  add_parameter(fx_parameter("inflection_wnd_size", inflection_window_id, fx_parameter_type::slider, 15, 1, 100, 15, ""));
  add_parameter(fx_parameter("inflection_min_angle", inflection_angle_id, fx_parameter_type::slider, 45, 0, 180, 45, ""));
  add_parameter(fx_parameter("inflection_min_dist", inflection_distance_id, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  fx_parameter sort("sort_mode", sort_mode_id, fx_parameter_type::combo, 0, 0, 4, 0, "");
  sort.add_item("Sort none", 0);
  sort.add_item("Sort X", 1);
  sort.add_item("Sort Y", 2);
  sort.add_item("Area (from smallest)", 3);
  sort.add_item("Area (from biggest)", 4);
  add_parameter(sort);
}

// The worker stops in the extraction object's own destructor; the buffers
// are deleted here while a context may still be current.
blob_tracking_fx::~blob_tracking_fx() {
  async_.stop();
  // Skipped when no buffer was made, so an effect that never reached init_gl is destroyed without
  // issuing a GL call here.
  if (buffers_[0] != 0 || buffers_[1] != 0) free_gl();
}

void blob_tracking_fx::init() {
  free_data();
  input_data_.push_back(std::make_unique<texture_fx_data>());
  // post_render relies on the output being of this type.
  output_data_ = std::make_unique<blob_fx_data>();
}

void blob_tracking_fx::give_storage() {
  // One byte per pixel, matching the unpadded red-channel read in render.
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(buffer_width_) * static_cast<GLsizeiptr>(buffer_height_);
  for (GLuint buffer : buffers_) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  }
  // While a pack buffer is bound, glReadPixels treats its pointer as an offset into that buffer,
  // so leaving it bound would misdirect other read-backs.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void blob_tracking_fx::init_gl() {
  for (GLuint& buffer : buffers_) {
    if (buffer != 0) continue;
    glGenBuffers(1, &buffer);
    // free_gl leaves the stored size as it is, so after a release and a new init_gl render would
    // see no size change and allocate nothing; storage is therefore given here. Before the first
    // render the size is still zero, and render allocates instead.
    if (buffer_width_ > 0 && buffer_height_ > 0) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER,
                   static_cast<GLsizeiptr>(buffer_width_) * static_cast<GLsizeiptr>(buffer_height_), nullptr,
                   GL_STREAM_READ);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
  }
  // Minus one means that neither buffer holds a frame yet.
  buffer_index_ = -1;
}

void blob_tracking_fx::free_gl() {
  for (GLuint& buffer : buffers_) {
    if (buffer != 0) glDeleteBuffers(1, &buffer);
    // A zero name makes render return early and tells init_gl to create the buffer again.
    buffer = 0;
  }
}

// Copies the parameters into an extractor's settings for both the direct and the asynchronous
// path. A type other than 0 or 1 leaves the neighbourhood as it was, and a step below 1 is raised
// to 1.
void blob_tracking_fx::read_settings(vision::blob_extractor& settings) const {
  const int type = static_cast<int>(get_parameter(extract_type_id).value);
  if (type == 0 || type == 1) settings.neighbourhood = type;
  settings.compute_angles = get_parameter(compute_angles_id).value == 1.0;
  settings.step = std::max(1, static_cast<int>(get_parameter(extract_step_id).value));
  settings.inflection_wnd_size = get_parameter(inflection_window_id).value;
  settings.inflection_min_angle = get_parameter(inflection_angle_id).value;
  settings.inflection_min_dist = get_parameter(inflection_distance_id).value;
}

void blob_tracking_fx::render(int width, int height) {
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr || buffers_[0] == 0 || buffers_[1] == 0 || width < 1 || height < 1) return;
  gl::texture_rectangle input = *first;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // This drawing serves two ends: it is the source of the pixels read below, and it passes the
  // picture through to the target.
  input.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  glDisable(input.get_target());

  // New storage discards the frames held in both buffers, so the alternation has to start over.
  if (width != buffer_width_ || height != buffer_height_) {
    buffer_width_ = width;
    buffer_height_ = height;
    give_storage();
    buffer_index_ = -1;
  }
  int mapped = 0;
  // On the first frame the buffer just filled is also the one mapped, so mapping waits for that
  // read to finish. After that the two alternate: from index 0, the next frame reads into 1 and
  // maps 0, and the one after reads into 0 and maps 1.
  if (buffer_index_ == -1) {
    buffer_index_ = 0;
    mapped = 0;
  } else {
    buffer_index_ = (buffer_index_ + 1) % 2;
    mapped = (buffer_index_ + 1) % 2;
  }
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  // Rows must be packed without gaps to fit the storage. With an alignment of 4, a width of 641
  // would take 644 bytes per row and exceed the 641 allotted. The earlier setting is put back
  // after the read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[buffer_index_]);
  // With a pack buffer bound, the null pointer means offset 0 in that buffer.
  glReadPixels(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[mapped]);
  // If mapping fails, the previous list stays and goes through the steps below again.
  if (const void* bytes = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
    const std::size_t count = static_cast<std::size_t>(buffer_width_) * static_cast<std::size_t>(buffer_height_);
    // The picture gets its own copy of the bytes, because the mapped pointer ceases to be valid at
    // glUnmapBuffer.
    std::vector<std::uint8_t> copy(count);
    std::memcpy(copy.data(), bytes, count);
    picture_ = picture<1>(buffer_width_, buffer_height_, std::move(copy));
    if (get_parameter(async_id).value >= 0.5) {
      vision::blob_extractor options;
      read_settings(options);
      async_.set_settings(options);
      blobs_ = async_.submit(picture_);
    } else {
      // Stops the asynchronous extraction when the direct path is chosen, before this thread
      // extracts by itself.
      async_.stop();
      read_settings(extractor_);
      blobs_ = extractor_.extract(picture_);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);

  const float m = static_cast<float>(get_parameter(min_area_id).value);
  if (m > 0.0f) {
    // The fourth power gives the slider fine control over small areas: 0.5 discards areas below
    // 0.0625, and 0.1 those below 0.0001. At 0 nothing is filtered.
    const float least = m * m * m * m;
    std::erase_if(blobs_, [least](const vision::blob& b) { return b.area < least; });
  }
  // Runs after the filter, so discarded blobs don't enter the tracking, and before the sort, which
  // overwrites the ids.
  if (get_parameter(track_blobs_id).value == 1.0) tracker_.track(blobs_);
  const int sort = static_cast<int>(get_parameter(sort_mode_id).value);
  // Sorting renumbers the blobs and leaves their order in the list alone. Areas 5, 2 and 9 in mode
  // 3 receive the ids 1, 0 and 2. Equal keys fall back on the list index, so the numbering is the
  // same from run to run; mode 4 negates the area to put the largest first.
  if (sort != 0) {
    std::vector<std::pair<double, std::size_t>> keys;
    keys.reserve(blobs_.size());
    for (std::size_t i = 0; i < blobs_.size(); ++i) {
      const vision::blob& b = blobs_[i];
      const double key = sort == 1 ? b.center.x() : sort == 2 ? b.center.y() : sort == 3 ? b.area : sort == 4 ? -b.area : 0.0;
      keys.emplace_back(key, i);
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t r = 0; r < keys.size(); ++r) blobs_[keys[r].second].id = static_cast<std::int32_t>(r);
  }
  if (get_parameter(debug_info_id).value == 1.0) draw_debug(width, height);
  // Comes last, so it wipes the debug drawing as well as the input; the blob list is unaffected.
  if (get_parameter(force_black_id).value == 1.0) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws over the picture in pixel coordinates with y pointing down, whereas blob positions are
// fractions with y pointing up. Hence the flip: a centre at 0.25 on a height of 480 lands at y =
// 360. Matrices and attributes are saved first and restored at the end.
void blob_tracking_fx::draw_debug(int width, int height) const {
  glClear(GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(2.0f);
  const double w = width;
  const double h = height;
  const gl::font_style style("tahoma", static_cast<int>(get_parameter(font_height_id).value));
  // Without a font manager, or with a font height of 0, the labels are left out and the lines and
  // points are still drawn.
  font_manager* fonts = singleton<font_manager>::exists() ? singleton<font_manager>::get_instance() : nullptr;
  for (const vision::blob& b : blobs_) {
    const float x = static_cast<float>(w * b.center.x());
    const float y = static_cast<float>(h - h * b.center.y());
    if (fonts != nullptr && style.size > 0) {
      glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
      fonts->create_text("id : " + std::to_string(b.id), x, y, style, 4);
      // Texturing left enabled by the text would affect the colours of the lines and points that
      // follow.
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_RECTANGLE);
    }
    glBegin(GL_LINES);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glVertex2f(x, y);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    // The line runs from green at the centre to red at four times the velocity: a horizontal
    // velocity of 0.01 on a width of 800 gives 32 pixels.
    glVertex2d(w * (b.center.x() + 4.0 * b.velocity.x()), h - h * (b.center.y() + 4.0 * b.velocity.y()));
    glEnd();
    if (!b.inflection_points.empty()) {
      glEnable(GL_POINT_SMOOTH);
      glPointSize(5.0f);
      glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
      glBegin(GL_POINTS);
      for (const vision::inflection_point& p : b.inflection_points) glVertex2d(w * p.x, h - h * p.y);
      glEnd();
    }
  }
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void blob_tracking_fx::post_render() {
  // The cast yields null both when init has not made an output and when the output is of another
  // type. The null test comes first in the condition, so the kind is not asked of a missing
  // object.
  auto* out = dynamic_cast<blob_fx_data*>(output_data_.get());
  if (!OXEL_ASSERT(out != nullptr && output_data_->get_kind() == blob_fx_data::kind,
                   "blob_tracking_fx : invalid output data"))
    return;
  // A copy rather than a move, since render falls back on this list when a buffer can't be mapped.
  out->blobs = blobs_;
}

}  // namespace oxel::media::fx
