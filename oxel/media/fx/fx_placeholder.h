#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/media/fx/blob_fx.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The saved block of an effect, "<class_name>" to its matching closing tag,
// kept as its text so that it is written back unchanged.
class saved_block {
 public:
  // Takes the block when the next token opens it; otherwise the stream goes
  // back to where it was and nothing is kept.
  void read(std::istream& in, const std::string& class_name);
  // The block as it was read; nothing when none was.
  void write(std::ostream& out) const { out << text_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// An effect whose drawing this program does not have yet: it takes its
// inputs and parameters like any effect, draws nothing and keeps its saved
// settings as they were read.
template <typename Base>
class placeholder_of : public Base {
 public:
  placeholder_of(std::string name, std::string class_name, int input_count)
      : Base(std::move(name), std::move(class_name), input_count) {}
  void init_gl() override {}
  void free_gl() override {}
  void render(int /*width*/, int /*height*/) override {}
  void write(std::ostream& out) const override { block_.write(out); }
  void read(std::istream& in) override { block_.read(in, this->get_class_name()); }

 private:
  saved_block block_;
};

using fx_placeholder = placeholder_of<light_fx>;
using blob_fx_placeholder = placeholder_of<blob_fx>;

}  // namespace oxel::media::fx
