// The import of a lighting desk's show export: the file's layers, fixtures
// and heads become a tree of scene nodes with one moving light per head,
// each given a DMX fixture of the named type on the Art-Net node and its
// patch.
#include "oxel/sg/lighting_fixture_import.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "oxel/io/artnet.h"
#include "oxel/log_manager.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::sg {

namespace {

// A missing child gives an empty string, so callers need no null check, but they cannot tell it
// from a child whose text is empty.
std::string child_text(const xml_stream& element, const std::string& tag) {
  const xml_stream_ptr child = element.find_child(tag);
  return child != nullptr ? child->get_value_text() : std::string();
}

// The "x", "y" and "z" reals of the child, when it is there.
void read_triple(const xml_stream& element, const std::string& tag, std::array<double, 3>& out) {
  const xml_stream_ptr child = element.find_child(tag);
  // Without the child the caller's values stay as they are, so a scaling the file leaves out
  // remains 1, 1, 1 rather than collapsing the light to 0.
  if (child == nullptr) return;
  child->get_value("x", out[0]);
  child->get_value("y", out[1]);
  child->get_value("z", out[2]);
}

}  // namespace

subfixture_record read_subfixture_record(const xml_stream& element) {
  subfixture_record out;
  element.get_value("index", out.index);
  const xml_stream_ptr patch = element.find_child("Patch");
  if (patch == nullptr) return out;
  for (const xml_stream_ptr& address : patch->find_descendants("Address")) {
    int value = 0;
    // Text that does not start with a number is dropped and the addresses after it move up one
    // place. The place in this list decides the patch number on import.
    std::istringstream in(address->get_value_text());
    if (in >> value) out.addresses.push_back(value);
  }
  const xml_stream_ptr placement = element.find_child("AbsolutePosition");
  if (placement == nullptr) return out;
  read_triple(*placement, "Location", out.location);
  read_triple(*placement, "Rotation", out.rotation);
  read_triple(*placement, "Scaling", out.scaling);
  return out;
}

fixture_record read_fixture_record(const xml_stream& element) {
  fixture_record out;
  out.name = child_text(element, "name");
  element.get_value("fixture_id", out.fixture_id);
  // The import asks the Art-Net node for a fixture by this name; without a FixtureType element it
  // stays empty.
  if (const xml_stream_ptr type = element.find_child("FixtureType")) out.type_name = child_text(*type, "name");
  for (const xml_stream_ptr& sub : element.find_descendants("SubFixture"))
    out.subfixtures.push_back(read_subfixture_record(*sub));
  return out;
}

fixture_layer read_fixture_layer(const xml_stream& element) {
  fixture_layer out;
  out.name = child_text(element, "name");
  for (const xml_stream_ptr& fixture : element.find_descendants("Fixture"))
    out.fixtures.push_back(read_fixture_record(*fixture));
  return out;
}

fixture_show_file read_fixture_show(std::istream& in) {
  fixture_show_file out;
  const xml_stream_ptr root = xml_stream::make_shared_from_stream(in, true);
  if (root == nullptr || root->get_tag().empty()) return out;
  const std::vector<xml_stream_ptr> info = root->find_children("Info");
  // The first Info element alone is asked for the show's name, which later labels the root node of
  // the imported tree.
  if (!info.empty()) out.name = child_text(*info.front(), "showfile");
  for (const xml_stream_ptr& layer : root->find_descendants("Layer")) out.layers.push_back(read_fixture_layer(*layer));
  return out;
}

fixture_show_file read_fixture_show_file(const std::string& path) {
  // The search is case-sensitive and covers the whole path, not just its end.
  if (path.find(".xml") == std::string::npos) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return read_fixture_show(in);
}

// Builds the node tree apart from the scene graph and hands it over in the last step. The Art-Net
// fixtures are created on the way, because each light's key needs the id of its own fixture.
void sg_ui::import_lighting_fixtures(const std::string& path) {
  if (sg_ == nullptr) return;
  // Pushed before anything is added to the graph; when there is no action to record, the import
  // goes on without one.
  if (std::unique_ptr<undo_action> undo = make_sg_undo_action())
    singleton<undo_manager>::get_instance()->push_action(std::move(undo));
  const fixture_show_file show = read_fixture_show_file(path);
  io::artnet& dmx = *singleton<io::artnet>::get_instance();
  const auto make_node = [](const std::string& label) {
    auto node = std::make_shared<null_primitive>("");
    node->set_label(label);
    node->invalidate();
    return node;
  };
  // The turn takes (x, y, z) to (x, z, -y): a head at (1, 2, 3) on the desk's stage stands at (1,
  // 3, -2) in the scene.
  const math::matrix<3, 3, double> quarter_down = math::rotation_x(-std::numbers::pi / 2.0);
  std::shared_ptr<null_primitive> show_node = make_node(show.name);
  for (const fixture_layer& layer : show.layers) {
    std::shared_ptr<null_primitive> layer_node = make_node(layer.name);
    for (const fixture_record& fixture : layer.fixtures) {
      std::shared_ptr<null_primitive> fixture_node = make_node(fixture.name);
      for (const subfixture_record& sub : fixture.subfixtures) {
        auto light = std::make_shared<projector>("Moving Light");
        light->set_type(moving_light_type);
        // The index tells the heads of one fixture apart: head 2 of "Spot" becomes "Spot 2". The
        // DMX fixture and the warning below use the same label.
        light->set_label(fixture.name + " " + std::to_string(sub.index));
        light->invalidate();
        // The desk's stage is z up: a quarter turn about x makes it y up.
        const vector3 at = quarter_down.transform(vector3{sub.location[0], sub.location[1], sub.location[2]});
        light->set_translation(at, true);
        light->set_rotation({sub.rotation[0] - 89.9, sub.rotation[1], sub.rotation[2]}, true);
        light->set_scale({sub.scaling[0], sub.scaling[1], sub.scaling[2]}, true);
        light->texture_projection_mix = 0.0;
        light->enable_shadow_map = false;
        const std::int32_t id = dmx.create_fixture_by_type_name(fixture.type_name, light->get_label(), false);
        // Two numbers are in play: the light's key stores the id the Art-Net node just returned,
        // while the desk's own fixture number is given to the node further down.
        if (projector_animation_key* key = light->get_current_projector_key()) key->set_fix_id(id);
        for (std::size_t k = 0; k < sub.addresses.size(); ++k) {
          const int address = sub.addresses[k];
          if (address < 1) {
            // Addresses count from 1: a lower one names no channel.
            singleton<log_manager>::get_instance()->add_message(
                "Import lighting fixtures: " + light->get_label() + " has the patch address " +
                    std::to_string(address) + ", below 1; that patch is skipped",
                WARNING, "sg.sg_ui");
            continue;
          }
          // Patch numbers count from 1 and follow the place in the list, so a skipped address
          // keeps its number: if the first is skipped, the second is still patch 2.
          const int patch_number = static_cast<int>(k) + 1;
          // A desk address runs on across universes of 512 channels. Taking 1 off first makes both
          // results count from 0: 512 gives universe 0, offset 511, and 513 gives universe 1,
          // offset 0.
          dmx.set_fixture_universe(id, (address - 1) / 512, patch_number);
          dmx.set_fixture_dmx_channel_offset(id, (address - 1) % 512, patch_number);
          dmx.set_fixture_fix_id(id, fixture.fixture_id);
        }
        fixture_node->add_child(light);
      }
      layer_node->add_child(fixture_node);
    }
    show_node->add_child(layer_node);
  }
  // Saved once after the loops, when the fixtures of all layers have been created and patched.
  dmx.save_current_preset();
  sg_->add_primitive_tree(show_node, true);
}

}  // namespace oxel::sg
