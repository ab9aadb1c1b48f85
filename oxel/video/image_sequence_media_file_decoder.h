#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "oxel/system/file_sequence_impl.h"
#include "oxel/threading/timer.h"
#include "oxel/video/image_media_file_decoder.h"

namespace oxel::video {

// Plays the numbered pictures of a folder as frames, one file per frame:
// sequence 0's files first, then sequence 1's, and so on. Only step_forward
// moves it; the next file is loaded on the decoder's 5 ms timer thread, at
// most one load pending. Every reader of the picture waits for that load.
class image_sequence_media_file_decoder : public image_media_file_decoder, public timer {
 public:
  // A frame: x is the sequence, y the file in it; (-1, -1) is none.
  struct position {
    int x = -1;
    int y = -1;
    bool operator==(const position&) const = default;
  };

  image_sequence_media_file_decoder();
  ~image_sequence_media_file_decoder() override;

  // Finds the folder's sequences and loads the first file of the first one.
  bool open_file(const std::string& path) override;
  bool is_open() override;
  void step_forward(int frames) override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override;
  int get_width() override;
  int get_height() override;
  int get_pixel_format() override;
  bool render_current_frame(gl::texture& texture) override;
  bool get_picture_rgba(picture<4>& out) override;
  bool get_picture_rgb(picture<3>& out) override;

  position get_current_position();
  // Off: steps load their file at once on the calling thread.
  void set_asynchronous(bool asynchronous);
  bool is_asynchronous();
  // Returns once no load is pending.
  void wait_for_pending_load();

 protected:
  void on_timer() override;

 private:
  // The frame `frames` files after `from`, or none at the end of the last sequence.
  bool find_target(position from, unsigned frames, position& target);
  // Makes the picture file of that frame the decoder's picture; on success it
  // becomes the frame shown.
  bool load_frame(position frame);

  bool loaded_ = false;
  position current_;
  std::vector<file_sequence> sequences_;
  std::recursive_mutex mutex_;
  position requested_;
  bool asynchronous_ = true;
};

}  // namespace oxel::video
