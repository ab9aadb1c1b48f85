#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "light point tracker" effect follows one light point: each frame the
// centre of the input's pixels whose blue byte is above the threshold, or the
// pointer instead, drawn as a red dot. Instances on several machines share the
// point over UDP: one broadcasts it, the others listen and take it over.
class light_point_tracker_fx : public light_fx {
 public:
  static constexpr int threshold_id = 3;
  static constexpr int analyze_id = 5;
  static constexpr int track_mouse_id = 6;
  static constexpr int udp_broadcast_id = 7;
  static constexpr int udp_listen_id = 8;
  // The datagrams go to and come from this port.
  static constexpr int udp_port = 8989;

  // The point, normalised to the output (0 to 1, y upwards); negative when
  // the last analysis found no pixel.
  struct point {
    double x = -1.0;
    double y = -1.0;
  };

  light_point_tracker_fx();
  static std::string get_display_name() { return "light point tracker"; }

  // The address listening instances bind to, which also becomes the address
  // broadcasting instances send to; a process-wide setting, the broadcast
  // address of a private /24 network unless set. Setting it also makes it the
  // broadcast address, so that nothing is sent to an address derived from
  // this machine's name afterwards.
  static void set_listen_address(const std::string& address);
  static std::string get_listen_address();
  // Where broadcasting instances send now: empty until an instance first had
  // a UDP flag on (or the listen address was set).
  static std::string get_broadcast_address();

  void init_gl() override {}
  // Drops the analysis picture.
  void free_gl() override { analysis_ = {}; }
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The point the effect tracks now; the spot tracker follows it.
  point get_point() const { return point_; }
  const oxel::picture<3>& get_analysis_picture() const { return analysis_; }

  // Reads "x y" as a received message: no leading number sets x to 0 and
  // keeps y; a missing second number sets y to 0.
  static void read_message(const std::string& message, point& p);
  // The point as the message text: both numbers as the stream writes them.
  static std::string write_message(const point& p);

  double threshold = 0.8;
  double blend_value = 0.9;
  bool analyze = true;
  bool track_mouse = false;
  bool udp_broadcast = false;
  bool udp_listen = false;

 private:
  // Parameter sync (apply and store in this order) and the saved block's fields.
  std::vector<parameter_pair> parameter_pairs();
  std::vector<settings_field> settings_fields() const;
  void analyse(int width, int height);
  void exchange_over_udp();

  oxel::picture<3> analysis_;
  point point_;
};

}  // namespace oxel::media::fx
