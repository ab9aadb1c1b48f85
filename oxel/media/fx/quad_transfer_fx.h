#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/panel_link.h"

namespace oxel::oglui {
class container;
}  // namespace oxel::oglui

namespace oxel::media::fx {

// One piece of a quad transfer: a source rectangle of the input (render
// units) drawn onto a destination rectangle of the output (output units),
// turned in steps of 90 degrees and mirrored. Sizes may be negative.
struct transfer_quad {
  using vector2 = math::vector<2, double>;

  transfer_quad() = default;
  // Source corner, opposite source corner, destination corner, opposite
  // destination corner.
  transfer_quad(const vector2& s0, const vector2& s1, const vector2& d0, const vector2& d1)
      : s_pos(s0), s_size(s1 - s0), d_pos(d0), d_size(d1 - d0) {}

  // Exchanges every field, name and id included.
  void swap(transfer_quad& other) noexcept;
  // Corner i (0 to 3, taken modulo 4) of the destination after mirroring:
  // 0 = position, 1 = +x, 2 = +x+y, 3 = +y.
  vector2 get_destination_corner(int corner) const;
  // The source corner drawn on destination corner i: source corner (i + rot) mod 4.
  vector2 get_source_corner(int corner) const;

  std::string name;
  std::int32_t id = -1;
  vector2 s_pos{0.0, 0.0};
  vector2 s_size{1.0, 1.0};
  vector2 d_pos{0.0, 0.0};
  vector2 d_size{1.0, 1.0};
  // 0, 1, 2, 3: 0, 90, 180, 270 degrees.
  std::int32_t rot = 0;
  // Mirror the destination left to right.
  bool flip = false;
  // Mirror the destination top to bottom ("Flop").
  bool flap = false;
};

// The "quad_transfer" effect: rebuilds its output from rectangles cut out of
// its input. Every frame the output is cleared to white and each quad's piece
// is drawn in list order, so later quads cover earlier ones. The input spans
// (0, 0) to src_res and the output (0, 0) to dst_res. No parameters: the
// effect has its own panel and its own saved form.
class quad_transfer_fx : public light_fx {
 public:
  using vector2 = math::vector<2, double>;

  // The most quads a saved list is read with, whatever count it claims.
  static constexpr int max_read_quads = 10000;

  quad_transfer_fx();
  ~quad_transfer_fx() override;
  static std::string get_display_name() { return "quad_transfer"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Copies the selected quad (or, with none, a quad over both whole pictures)
  // under a new id and selects it; updates the panel.
  void add_quad();
  // Gives the quad the next id and the name "Q " + id, appends and selects it.
  void append_quad(transfer_quad quad);
  void remove_quad_by_id(std::int32_t id);
  void remove_quad_at(int index);
  transfer_quad* find_quad(std::int32_t id);
  transfer_quad* get_selected_quad();
  // Moves the quad at `from` so that it lands before the row `to` was
  // (drop position); `current` keeps its value.
  void move_quad(int from, int to);
  // Scales every source rectangle by (sx, sy) and every destination by (dx, dy).
  void rescale_quads(double sx, double sy, double dx, double dy);
  // Draws every quad into the bound framebuffer; the size does not change the result.
  void draw_quads(int width, int height);
  // The panel's event handler: 1 when handled.
  int oglui_callback(oglui::event& e);
  // Brings the built panel up to date with the members; nothing without one.
  void update_panel();

  std::vector<transfer_quad> quads;
  vector2 src_res{1.0, 1.0};
  vector2 dst_res{1.0, 1.0};
  bool render_lock = true;
  bool output_lock = true;
  std::int32_t current = -1;
  float dst_offset = 0.0f;
  std::int32_t next_id = 0;

 private:
  void clamp_current();
  void update_selected_sliders();

  // The panel last built, while it lives.
  panel_link panel_;
};

}  // namespace oxel::media::fx
