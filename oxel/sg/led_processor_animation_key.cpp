/*
 * Holds the mapping state of an LED processor, a list of source primitive ids and a list of quads,
 * and moves it to and from text. The key's write nests one block per quad; its read rebuilds both
 * lists through add_quad and add_primitive_id, so loading keeps the same rules as editing. Quad
 * ids come from next_q_id, which has to stay at or above the ids in use because add_quad counts it
 * up before handing one out. The current entries are kept as indices and checked on lookup, so an
 * index outside its list gives null or -1.
 */
#include "oxel/sg/led_processor_animation_key.h"

#include <algorithm>

#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* lpak_source = "oxel/sg/led_processor_impl";

}  // namespace

void led_processor_quad::write(std::ostream& out) const {
  out << "<lpq>\n";
  xml::write_name(out, name);
  out << "<id>\n" << id << "\n</id>\n<prim>\n" << prim << "\n</prim>\n";
  const auto vec = [&out](const char* tag, const math::vector<2, double>& v) {
    out << "<" << tag << ">\n";
    xml::write_vector(out, v);
    out << "\n</" << tag << ">\n";
  };
  vec("src_pos", src_pos);
  vec("src_size", src_size);
  vec("dst_pos", dst_pos);
  vec("dst_size", dst_size);
  out << "<orientation>\n" << orientation << "\n</orientation>\n";
  // Written as digits because read extracts a bool, which takes 1 or 0.
  out << "<flip>\n" << (flip ? 1 : 0) << "\n</flip>\n<flap>\n" << (flap ? 1 : 0) << "\n</flap>\n";
  out << "</lpq>\n";
}

// Without an lpq block next in the stream the quad keeps its values.
void led_processor_quad::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "lpq")) return;
  std::string token;
  const auto vec = [&in](const char* close, math::vector<2, double>& v) {
    xml::read_vector(in, v);
    xml::expect_close(in, close, lpak_source);
  };
  // Fields may come in any order, a missing one keeps its value and an unknown token is skipped. A
  // failed extraction, such as a letter where a number is due, also ends the loop.
  while (in >> token && token != "</lpq>") {
    if (token == "<name>") {
      name = xml::read_name(in, "</name>", lpak_source);
    } else if (token == "<id>") {
      in >> id;
      xml::expect_close(in, "</id>", lpak_source);
    } else if (token == "<prim>") {
      in >> prim;
      xml::expect_close(in, "</prim>", lpak_source);
    } else if (token == "<orientation>") {
      in >> orientation;
      xml::expect_close(in, "</orientation>", lpak_source);
    } else if (token == "<src_pos>") {
      vec("</src_pos>", src_pos);
    } else if (token == "<src_size>") {
      vec("</src_size>", src_size);
    } else if (token == "<dst_pos>") {
      vec("</dst_pos>", dst_pos);
    } else if (token == "<dst_size>") {
      vec("</dst_size>", dst_size);
    } else if (token == "<flip>") {
      in >> flip;
      xml::expect_close(in, "</flip>", lpak_source);
    } else if (token == "<flap>") {
      in >> flap;
      xml::expect_close(in, "</flap>", lpak_source);
    }
  }
}

led_processor_quad* led_processor_animation_key::add_quad(const led_processor_quad* source) {
  // Filled as a local first, so a source that lies in quads is read before push_back can move the
  // vector. The source's id and alpha are not taken over.
  led_processor_quad quad;
  if (source != nullptr) {
    quad.name = source->name;
    quad.prim = source->prim;
    quad.src_pos = source->src_pos;
    quad.src_size = source->src_size;
    quad.dst_pos = source->dst_pos;
    quad.dst_size = source->dst_size;
    quad.orientation = source->orientation;
    quad.flip = source->flip;
    quad.flap = source->flap;
  }
  // Counted up before use: a new key with next_q_id 0 hands out 1, then 2. The name copied above
  // gives way to Quad1, Quad2.
  ++next_q_id;
  quad.id = next_q_id;
  quad.name = "Quad" + std::to_string(quad.id);
  quads.push_back(quad);
  cur_q = static_cast<std::int32_t>(quads.size()) - 1;
  // The pointer holds only until a later add or remove shifts the quads.
  return &quads.back();
}

led_processor_quad* led_processor_animation_key::get_quad(int index) {
  if (index < 0 || index >= get_quad_count()) return nullptr;
  return &quads[static_cast<std::size_t>(index)];
}

void led_processor_animation_key::remove_quad(int index) {
  if (index < 0 || index >= get_quad_count()) return;
  quads.erase(quads.begin() + index);
  // With Quad3 as the only quad and next_q_id 3, removing it leaves a default Quad4, and add_quad
  // sets cur_q to 0.
  if (quads.empty()) add_quad(nullptr);
}

void led_processor_animation_key::add_primitive_id(std::int32_t id) {
  if (std::find(primitive_ids.begin(), primitive_ids.end(), id) == primitive_ids.end()) primitive_ids.push_back(id);
}

void led_processor_animation_key::remove_primitive_id(std::int32_t id) {
  primitive_ids.erase(std::remove(primitive_ids.begin(), primitive_ids.end(), id), primitive_ids.end());
}

void led_processor_animation_key::remove_primitive_at(int index) {
  if (index >= 0 && index < static_cast<int>(primitive_ids.size())) primitive_ids.erase(primitive_ids.begin() + index);
}

std::int32_t led_processor_animation_key::get_current_primitive_id() const {
  if (cur_pr < 0 || cur_pr >= static_cast<std::int32_t>(primitive_ids.size())) return -1;
  return primitive_ids[static_cast<std::size_t>(cur_pr)];
}

void led_processor_animation_key::write(std::ostream& out) const {
  out << "<lpak>\n";
  xml::write_name(out, name);
  out << "<id> " << id << " </id>\n";
  for (const std::int32_t p : primitive_ids) out << "<pr_iter>\n" << p << "</pr_iter>\n";
  // Saves the id, not the index; read looks the index up again.
  out << "<cur_pr> " << get_current_primitive_id() << " </cur_pr>\n";
  for (const led_processor_quad& q : quads) {
    out << "<q_iter>\n";
    q.write(out);
    out << "</q_iter>\n";
  }
  out << "<cur_q> " << cur_q << " </cur_q>\n<next_q_id> " << next_q_id << " </next_q_id>\n</lpak>\n";
}

void led_processor_animation_key::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "lpak")) return;
  primitive_ids.clear();
  quads.clear();
  std::string token;
  while (in >> token && token != "</lpak>") {
    if (token == "<name>") {
      name = xml::read_name(in, "</name>", lpak_source);
    } else if (token == "<id>") {
      in >> id;
      xml::expect_close(in, "</id>", lpak_source);
    } else if (token == "<pr_iter>") {
      std::int32_t p = -1;
      in >> p;
      add_primitive_id(p);
      xml::expect_close(in, "</pr_iter>", lpak_source);
    } else if (token == "<cur_pr>") {
      std::int32_t p = -1;
      in >> p;
      // Needs the ids to be loaded already, which is why write puts them first. With ids 7 and 9
      // and a saved 9, cur_pr becomes 1; an id not in the list gives -1.
      const auto found = std::find(primitive_ids.begin(), primitive_ids.end(), p);
      cur_pr = found == primitive_ids.end() ? -1 : static_cast<std::int32_t>(found - primitive_ids.begin());
      xml::expect_close(in, "</cur_pr>", lpak_source);
    } else if (token == "<q_iter>") {
      // The new quad's provisional id and name are overwritten by its block. add_quad also moves
      // cur_q and next_q_id, so their saved values have to follow the quads.
      add_quad(nullptr)->read(in);
      xml::expect_close(in, "</q_iter>", lpak_source);
    } else if (token == "<cur_q>") {
      in >> cur_q;
      xml::expect_close(in, "</cur_q>", lpak_source);
    } else if (token == "<next_q_id>") {
      in >> next_q_id;
      xml::expect_close(in, "</next_q_id>", lpak_source);
    }
  }
  // Lifts the counter over larger loaded ids: id 5 with next_q_id 3 makes it 6, and the next quad
  // gets 7.
  for (const led_processor_quad& q : quads)
    if (q.id > next_q_id) next_q_id = q.id + 1;
}

}  // namespace oxel::sg
