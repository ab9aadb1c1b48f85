#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/fx_parameter.h"

// Helpers shared by the effects that keep past frames; included by their
// sources and tests only.
namespace oxel::media::fx::detail {

// One field of an effect's own saved record: "<tag>" value "</tag>".
struct record_field {
  std::string tag;                          // without brackets: "delay"
  std::function<void(std::istream&)> read;  // reads the value
};

// Reads "<class_name>" fields "</class_name>": fields in any order, unknown
// tokens skipped, every close tag and the end tag checked with an assertion
// entry. False, with the stream back where it was, when the block does not
// start here.
bool read_record(std::istream& in, const std::string& class_name, const std::vector<record_field>& fields);
// Whether "<class_name>" is the next token; the stream stays where it was
// (a reader asks before it sets up its fields).
bool record_starts(std::istream& in, const std::string& class_name);
// The same for a block saved under any of `class_names` (an effect that was
// renamed): it starts with one of their open tags and ends at the first of
// their end tags, so a block opened under one name and closed under the other
// never swallows what follows it.
bool read_record(std::istream& in, const std::vector<std::string>& class_names,
                 const std::vector<record_field>& fields);

// "<class_name>" and a line break; the closing counterpart.
void write_record_open(std::ostream& out, const std::string& class_name);
void write_record_close(std::ostream& out, const std::string& class_name);
// Three numbers separated by blanks; a member that is not finite is written as 0.
void write_vector3(std::ostream& out, const double (&v)[3]);
void read_vector3(std::istream& in, double (&v)[3]);

// The effect's input `index` when it holds a picture, else null.
const gl::texture_rectangle* valid_input(const std::vector<gl::texture_rectangle>& inputs, std::size_t index);

// Draws the texture over the whole bound target with a pushed unit view.
void draw_full(gl::texture& texture);
// Fills the whole bound target in the current colour, with a pushed unit view.
void fill_full();
// Copies width x height pixels of the bound target into `texture`, from the
// origin of the viewport effects draw in (sg::fx_capture_origin).
void capture_target(gl::texture& texture, int width, int height, GLint internal_format, GLenum format);

// The value clamped to the parameter's declared range; sizes that allocate
// storage are bounded by it when they come from a saved show or a mapping.
double bounded(const fx_parameter& parameter, double value);

// The value truncated toward zero, limited to the int range (NaN: 0), so a
// wild number from a show or a mapping converts without overflow.
int to_int(double value);

// The largest side and depth of a 3D texture this GL takes (at least 1).
int max_3d_texture_size();

// How much of a video a 3D texture holds: the scale of both sides and the
// frame count that fit the budget (megabytes of RGB bytes) and the GL's 3D
// limit; over_budget asks for the downscaling warning.
struct volume_plan {
  double scale = 1.0;
  std::int64_t frames = 0;
  bool over_budget = false;
};
volume_plan plan_video_volume(std::int64_t width, std::int64_t height, std::int64_t frames, double budget_mb,
                              std::int64_t limit);

// Disables depth testing for its lifetime and restores the previous state.
class depth_test_off {
 public:
  depth_test_off() : was_on_(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE) { glDisable(GL_DEPTH_TEST); }
  ~depth_test_off() {
    if (was_on_) glEnable(GL_DEPTH_TEST);
  }
  depth_test_off(const depth_test_off&) = delete;
  depth_test_off& operator=(const depth_test_off&) = delete;

 private:
  bool was_on_;
};

}  // namespace oxel::media::fx::detail
