#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"
#include "oxel/vision/blob.h"
#include "oxel/vision/blob_extraction_async.h"
#include "oxel/vision/blob_extractor.h"
#include "oxel/vision/blob_tracker.h"

namespace oxel::media::fx {

// The "blob_tracking" effect: finds the bright regions of its input every
// frame and publishes them as blobs, through its output holder and through
// get_blobs, for the effects that follow blobs and for graph modules. It
// passes its input through, with an optional overlay of ids, motions and
// inflection points, or black. The red channel is read back through two
// pixel-pack buffers used in turn, so after the first frame of a size the
// blobs describe the previous frame. Saved through the base's parameter form.
class blob_tracking_fx : public light_fx {
 public:
  blob_tracking_fx();
  ~blob_tracking_fx() override;
  static std::string get_display_name() { return "blob_tracking"; }

  // Creates the missing pixel-pack buffers (with storage when a size is known).
  void init_gl() override;
  // A picture holder for its input and a blob holder for its output.
  void init() override;
  // Deletes the buffers.
  void free_gl() override;
  void render(int width, int height) override;
  // Copies the blobs into the output holder.
  void post_render() override;

  std::vector<vision::blob> get_blobs() const { return blobs_; }
  const vision::blob_extraction_async& get_async_extraction() const { return async_; }
  // The last read-back frame: one byte per pixel, rows bottom to top.
  const oxel::picture<1>& get_picture() const { return picture_; }

 private:
  // The extraction options from the parameters, into `settings`.
  void read_settings(vision::blob_extractor& settings) const;
  void give_storage();
  void draw_debug(int width, int height) const;

  oxel::picture<1> picture_;
  vision::blob_extractor extractor_;
  vision::blob_extraction_async async_;
  vision::blob_tracker tracker_;
  std::vector<vision::blob> blobs_;
  GLuint buffers_[2] = {0, 0};
  int buffer_index_ = -1;
  int buffer_width_ = 0;
  int buffer_height_ = 0;
};

}  // namespace oxel::media::fx
