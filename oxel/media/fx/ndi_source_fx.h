#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/ndi_sender.h"

namespace oxel::media::fx {

// The "ndi_out" effect: on the one server of the cluster chosen in "Select
// Streaming Server" it draws its input unchanged and publishes every frame
// as a network video source named by "NDI Source Name"; on every other
// server it draws nothing and holds no source, so one show runs everywhere
// while exactly one machine streams.
class ndi_source_fx : public light_fx {
 public:
  static constexpr int source_name_id = 1;
  static constexpr int server_id = 2;

  ndi_source_fx();
  ~ndi_source_fx() override;
  static std::string get_display_name() { return "ndi_out"; }

  // The sender lives until the effect goes, another machine is chosen or the name changes.
  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  // Replaces the base handling: only the server list and the name take
  // events; blanks typed in the name become underscores.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  // Lists the cluster's stations: the name as text, the hash of the id as
  // item id. A list of another length is rebuilt in the stations' order; one
  // of the same length is updated in place (an item keeps its place while its
  // station lives; an item whose station went takes a station no item has),
  // and the chosen value, a station's hash, is kept either way.
  void refresh_parameter_choices() override;
  // A new name publishes the new source before the old one is withdrawn.
  void apply_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  // A copy takes the next instance number and the source name it gives.
  void take_own_identity() override;

  int get_instance_number() const { return instance_number_; }
  const std::string& get_host_name() const { return host_name_; }
  // Null while no source is held.
  const ndi_sender* get_sender() const { return sender_.get(); }
  // The number the last effect made (or read) took; the next gets one more.
  static int get_last_instance_number();

  // A station of the cluster: its id and the name shown for it (the id when
  // no other name is known); the name is what a machine's host name is
  // compared with.
  struct station {
    std::string id;
    std::string name;
  };
  // The stations of the cluster, in the cluster's order; the application
  // installs its view. Without one the list is this machine alone.
  using server_list_source = std::function<std::vector<station>()>;
  static void set_server_list_source(server_list_source source);

  // The host name the effect answers to: lower case, "localhost" when the
  // machine's name cannot be read (empty).
  static std::string local_name_from(const std::string& read_name);

 private:
  void create_sender();
  std::string selected_server() const;

  int instance_number_ = 0;
  std::unique_ptr<ndi_sender> sender_;
  std::string host_name_;
};

// The item id of a station: a one-at-a-time hash over the bytes of its id,
// each byte taken as a signed value, as a signed 32-bit number.
int station_id_hash(const std::string& id);

}  // namespace oxel::media::fx
