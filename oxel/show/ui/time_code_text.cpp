// The time-code inputs of the show section.
#include <memory>
#include <string>
#include <string_view>

#include "oxel/log_stream.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

using namespace std::string_view_literals;

// Saves the time-code inputs as a tagged text record and loads them back. Writing produces the v2
// form, a list with one block per input; reading also accepts the older form, which describes a
// single input. Loading replaces the show's inputs and the panel's decoders together, since
// render_ltc pairs them by input id. Afterwards the panel is given the chance to ensure an input
// exists, and its controls are refreshed.
std::ostream& write_time_codes(std::ostream& out, const time_code_interface& panel) {
  out << "<time_code_interface_v2>\n<time_code_list>\n";
  if (const show_data* data = panel.get_show_data()) {
    const auto inputs = data->time_codes.time_codes;
    for (const auto& [id, input] : inputs) {
      if (!input) continue;
      out << "<time_code_iter>\n";
      text::write_line_text(out, "name", input->name);
      text::write_line(out, "id", input->id);
      text::write_line(out, "enable", input->enable);
      text::write_line(out, "fps", input->fps);
      text::write_line(out, "offset_op", input->offset_op);
      text::write_line(out, "offset", input->offset);
      text::write_line(out, "mode", input->mode);
      text::write_line(out, "channel", input->channel);
      text::write_line(out, "device", input->device);
      text::write_line(out, "samples", input->samples);
      text::write_line(out, "midi", input->midi);
      out << "</time_code_iter>\n";
    }
  }
  out << "</time_code_list>\n</time_code_interface_v2>\n";
  return out;
}

namespace {

// Expects to be called with token at the opening tag and goes on to the closing one or the end of
// the stream. Fields may come in any order. A field that is absent keeps the default of a new
// time_code_parameters, and a tag not listed here is passed over word by word, so extra fields do
// not stop the load.
void read_input(std::istream& in, std::string& token, time_code_parameters& input) {
  while (in && token != "</time_code_iter>"sv) {
    if (!(in >> token)) break;
    // The name is read as a line rather than as a value, because it may contain spaces.
    if (token == "<name>"sv)
      text::read_text_line(in, token, input.name, "</name>", "");
    else if (token == "<id>"sv)
      text::read_value(in, token, input.id, "</id>");
    else if (token == "<enable>"sv)
      text::read_value(in, token, input.enable, "</enable>");
    else if (token == "<fps>"sv)
      text::read_value(in, token, input.fps, "</fps>");
    else if (token == "<offset_op>"sv)
      text::read_value_or(in, token, input.offset_op, -1, "</offset_op>");
    else if (token == "<offset>"sv)
      text::read_value(in, token, input.offset, "</offset>");
    else if (token == "<mode>"sv)
      text::read_value_or(in, token, input.mode, -1, "</mode>");
    else if (token == "<channel>"sv)
      text::read_value_or(in, token, input.channel, -1, "</channel>");
    else if (token == "<device>"sv)
      text::read_value(in, token, input.device, "</device>");
    else if (token == "<samples>"sv)
      text::read_value(in, token, input.samples, "</samples>");
    else if (token == "<midi>"sv)
      text::read_value(in, token, input.midi, "</midi>");
  }
  text::check(token, "</time_code_iter>");
}

void offer_input(time_code_interface& panel, show_data& data, std::shared_ptr<time_code_parameters> input) {
  // The id is copied first: after the move below, input no longer points to the parameters.
  const int id = input->id;
  // An input the show does not accept is logged and dropped without a decoder, and the load goes
  // on with the next one.
  if (!data.time_codes.insert(std::move(input))) {
    log_warning.begin_message("") << "Time Code Data Load : failed to load time code parameters" << log_end;
    return;
  }
  // An existing decoder is kept rather than replaced. This is why the decoders are cleared before
  // a load: those of the previous show would block new inputs with the same ids.
  if (panel.decoders.count(id) != 0) {
    log_warning.begin_message("") << "Time Code Data Load : failed to create time code decoder" << log_end;
    return;
  }
  // The key must be the input's id, as render_ltc uses it to find the parameters to fill.
  panel.decoders[id] = std::make_unique<ltc_decoder>(id);
}

// Two nested loops: the outer looks for a list within the record, the inner for inputs within that
// list. Words between the known tags are skipped, and a stream that ends early leaves both loops,
// with the inputs read so far already in the show.
void read_list(std::istream& in, std::string& token, time_code_interface& panel, show_data& data) {
  while (in && token != "</time_code_interface_v2>"sv) {
    if (!(in >> token)) break;
    if (token != "<time_code_list>"sv) continue;
    while (in && token != "</time_code_list>"sv) {
      if (!(in >> token)) break;
      if (token != "<time_code_iter>"sv) continue;
      auto input = std::make_shared<time_code_parameters>();
      read_input(in, token, *input);
      offer_input(panel, data, std::move(input));
    }
    text::check(token, "</time_code_list>");
    // Forgets the list's last word, so the check at the end judges only what was read after the
    // list.
    token.clear();
  }
  text::check(token, "</time_code_interface_v2>");
}

// The older record has no list, id or name, so the panel itself creates the one input, and the
// fields read here are laid over what it set up. The audio slot goes into device and the MIDI slot
// into midi.
void read_older_input(std::istream& in, std::string& token, time_code_interface& panel) {
  time_code_parameters* input = panel.add_time_code_parameters();
  text::expect(input != nullptr, "tc_params != 0");
  time_code_parameters scratch;
  // If no input could be added, the values go into a throwaway object. The record is still read to
  // its end, so the stream is left in the right place for whatever follows.
  time_code_parameters& target = input != nullptr ? *input : scratch;
  while (in && token != "</time_code_interface>"sv) {
    if (!(in >> token)) break;
    if (token == "<fps>"sv)
      text::read_value(in, token, target.fps, "</fps>");
    else if (token == "<mode>"sv)
      text::read_value(in, token, target.mode, "</mode>");
    else if (token == "<audio_slot>"sv)
      text::read_value(in, token, target.device, "</audio_slot>");
    else if (token == "<audio_channel>"sv)
      text::read_value(in, token, target.channel, "</audio_channel>");
    else if (token == "<audio_samples>"sv)
      text::read_value(in, token, target.samples, "</audio_samples>");
    else if (token == "<midi_slot>"sv)
      text::read_value(in, token, target.midi, "</midi_slot>");
  }
  if (input != nullptr) panel.selected_id = input->id;
  text::check(token, "</time_code_interface>");
}

}  // namespace

std::istream& read_time_codes(std::istream& in, time_code_interface& panel) {
  std::string token;
  // When neither tag opens a record, the function returns before anything is cleared, and the
  // present inputs stay.
  if (!text::open_record(in, token, {"<time_code_interface>", "<time_code_interface_v2>"})) return in;
  show_data* data = panel.get_show_data();
  if (data == nullptr) {
    // Without a show the inputs have nowhere to go: the record is passed over.
    const char* close_tag = token == "<time_code_interface>"sv ? "</time_code_interface>" : "</time_code_interface_v2>";
    // The closing tag was chosen above because this loop overwrites token, which until now held
    // the opening tag.
    while (in >> token && token != close_tag) {
    }
    text::check(token, close_tag);
    return in;
  }
  // Both must be emptied before reading; an old decoder left behind would make offer_input turn
  // down a loaded input's decoder.
  data->time_codes.clear();
  panel.clear_decoders();
  if (token == "<time_code_interface_v2>"sv)
    read_list(in, token, panel, *data);
  else
    read_older_input(in, token, panel);
  // Runs after both forms, as a v2 list may hold no inputs at all. The refresh comes last so that
  // it shows the final set.
  panel.keep_a_time_code_input();
  panel.update_oglui();
  return in;
}

}  // namespace oxel::show
