#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration {

struct picture_change;

// What one camera's pictures of one pattern sequence showed so far, and
// whether its next picture can be the picture of its code frame (see
// slac_picture_checks.h): a picture that shows no change beyond the noise
// and the light's smooth change, where this camera would show one, is of
// the frame before; one that should invert the frame before and does not is
// of no frame. What the camera showed is kept per axis (a camera at a slant
// resolves the rows more coarsely than the columns), with the least noise
// its pairs showed, its last inverse pair and its response: light adds up
// in a camera's levels only where its response is linear, and most
// cameras deliver levels of a gamma of about 2.2, so an inverse pair is
// judged on the pictures' light, the levels taken back through the
// response the pairs tell best.
class code_picture_checks {
 public:
  // A new sequence: only what any camera that sees the code shows is known.
  void restart();

  struct judgement {
    // Why the picture cannot be of its frame; empty when it can.
    std::string wrong;
    // A line to log about a picture kept that shows no change where the
    // camera need not show one.
    std::string note;
    // Whether the picture shows the frame before its own, where the code
    // tells which way its light must go (the dark before the sequence, its
    // white, its black): the camera's pictures are late, and every picture
    // kept so far is of the frame before its own. Taking it again mends
    // nothing. So too where the picture is the frame before's at a frame
    // where this camera shows the change, a second frame of the sequence
    // so: the pictures come late at some frames and not at others.
    bool late = false;
    // Whether it is late so at some frames only (its picture of another
    // frame was taken again and showed its own).
    bool late_at_some_frames = false;
    // The frame whose kept picture may be the wrong one (-1: none): it
    // showed no change from its own frame before, where the camera need
    // not show one, and this inverse does not invert it (the frame before)
    // or does not add up to the pair it closed. The run may take the
    // sequence again from that frame (see step_back) before this one.
    int retake_from = -1;
  };
  // The judgement of `taken`, the picture taken for code frame `frame` of `code` drawn
  // over `width` x `height` projector pixels, against `before`, the picture
  // kept for the frame before. A picture that can be of its frame adds what
  // it showed to the sequence's. On the `last_try` a wrong picture's reason
  // also says what the pictures show, where they tell it: the light changed
  // by more than a light change is taken to, something moved, nothing of
  // the code shows. Before frame 0 the projector shows none of the code.
  judgement judge(const structured_light::binary_code& code, int frame, int width, int height,
                  const picture<3>& before, const picture<3>& taken, bool last_try);
  // The sequence is taken again from `frame` (a judgement's
  // `retake_from`): what the checks knew before that frame holds again.
  void step_back(int frame);

 private:
  // Whether `taken` can be the inverse of `before`, judged through each
  // response the camera may have (the one the pairs told first); the
  // response that judged it.
  bool inverse_adds_up(const picture<3>& before, const picture<3>& taken, const picture_change& change,
                       double* exponent) const;

  // The finest change of the code along the columns and along the rows, in
  // projector pixels, that this camera showed clearly in the sequence.
  std::array<double, 2> finest_clear_change_{};
  // The least noise the camera's pairs of pictures showed in the sequence.
  double least_noise_ = 0.0;
  // The pictures of the last inverse pair of mode 2 the camera showed.
  picture<3> pair_first_;
  picture<3> pair_second_;
  bool pair_known_ = false;
  // The camera's response as far as the inverse pairs told it: the
  // exponent that takes its levels back to light (1: linear), and whether a
  // pair told it.
  double response_ = 1.0;
  bool response_known_ = false;
  // Whether the last picture kept, of a frame an inverse follows, showed no
  // change from the frame before it.
  bool unconfirmed_ = false;
  // The least noise before that picture was judged.
  double noise_before_unconfirmed_ = 0.0;
  // The inverse kept without a change, whose pair is the last (-1: none),
  // and the pair and least noise before it.
  int doubted_pair_frame_ = -1;
  picture<3> doubted_first_;
  picture<3> doubted_second_;
  bool doubted_known_ = false;
  double doubted_noise_ = 0.0;
  // Whether the last picture kept showed clearly that its frame darkened
  // part of the view.
  bool last_darkened_ = false;
  // The frame whose picture showed the frame before, where this camera
  // shows the change, and was taken again (-1: none yet).
  int stale_frame_ = -1;
};

}  // namespace oxel::calibration
