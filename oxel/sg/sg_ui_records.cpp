// The editor's state records: the tagged texts of saved primitives
// (<primitive_save>, also the primitive files), of the selection
// (<primitive_selection>), of the editor's view state (<sgui_data>) and of
// one camera view (<vcd>), their writers and the readers that apply them.
// The records name primitives by id and type, so they stay valid while the
// primitives are deleted and made again under the same ids.
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/splines/warp.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/notification_center.h"
#include "oxel/sg/primitive_factory.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Turns editor state into whitespace-separated tagged text and applies such text to the living
// scene. The writers return an empty string while no undo step can be recorded. The readers take
// one token at a time, act on the opening tags they know and pass over other tokens. An entry's id
// and type go into locals first, and its saved block is restored only into a primitive that
// matches both; otherwise the block is skipped whole. The import differs: it makes new primitives
// and hands them to the scene.
constexpr const char* record_source = "oxel/sg/sg_ui";
constexpr const char* transformation_notification = "scene_graph_notification_transformation_type";

// An integer value, then its closing tag; a value that cannot be read
// keeps `value` and leaves the token to the closing-tag check.
void read_int(std::istream& in, std::int32_t& value, const char* close) {
  // A failed extraction can store 0 or a limit in its target, so the number goes through a local
  // and the caller's default survives.
  std::int32_t read = 0;
  // Extraction stops at the first character that is no digit, so "5</cur_sel>" gives 5 and leaves
  // the tag. For "<key> </key>" the extraction fails without taking the tag, and clearing the
  // error lets the next call read it. At the end of the stream the error stays, which ends the
  // callers' loops.
  if (in >> read) value = read;
  else if (!in.eof()) in.clear();
  xml::expect_close(in, close, record_source);
}

// Passes a block whose opening tag was read, nested blocks of the same tag
// included (a primitive's children carry <data> blocks of their own); the
// closing tag is consumed.
void skip_block(std::istream& in, const char* open, const char* close) {
  // The caller has consumed one opening tag, so the count starts at 1. For a block with one nested
  // block it goes 1, 2, 1, 0, and the outer closing tag is the last token taken. A stream that
  // ends early ends the loop too.
  int depth = 1;
  std::string token;
  while (depth > 0 && in >> token) {
    // Tags are compared as whole tokens, so a tag counts only with whitespace on both sides. The
    // writers put line breaks around saved blocks for this reason.
    if (token == open) ++depth;
    else if (token == close) --depth;
  }
}

// How the closing-tag warnings of the editor's records name them.
std::function<std::string()> editor_record(const char* element) {
  // The lambda keeps the pointer, not the text, so the element name must outlive it; the callers
  // pass string literals.
  return [element] { return std::string("scene editor record <") + element + ">"; };
}

// The end of a record: its closing tag must be the token that ended the loop.
void check_record_end(const std::string& token, bool closed, const char* close) {
  // When the stream runs out, the token can still hold the last text read. An empty string is
  // passed instead, so that a leftover token is not taken for the closing tag.
  xml::check_close(closed ? token : std::string(), close, record_source);
}

}  // namespace

// Finds the live view that a key id and a view index stand for, or null when the primitive, the
// key or the view is missing. A virtual camera has a single view, so both numbers are ignored for
// it. The pointer leads into the primitive or its key; use it at once and do not keep it.
sg::view_control* sg_ui::find_camera_view(primitive* p, std::int32_t key_id, int view_index) {
  if (p == nullptr) return nullptr;
  if (p->type() == virtual_camera_type) {
    auto* camera = dynamic_cast<virtual_camera*>(p);
    return camera != nullptr ? &camera->get_view_control() : nullptr;
  }
  if (!p->is_type_of(projector_type) && !p->is_type_of(camera_type) && !p->is_type_of(moving_light_type))
    return nullptr;
  projector_animation_key* key = p->find_projector_key(key_id);
  return key != nullptr ? key->get_view(view_index) : nullptr;
}

// ---- Writers ----

std::string sg_ui::write_primitive_selection(const std::vector<primitive*>& primitives) const {
  // Callers take the empty string as "nothing to record". It differs from the record of an empty
  // list, which still holds <cur_sel> and deselects everything when it is read.
  if (!can_record_undo()) return {};
  std::ostringstream out;
  out << "<primitive_selection>\n<cur_sel>\n" << selected_sg_model << "</cur_sel>\n";
  for (const primitive* p : primitives)
    if (p != nullptr) out << "<sg_list_iter>\n<key> " << p->get_id() << " </key>\n</sg_list_iter>\n";
  out << "</primitive_selection>\n";
  return out.str();
}

// Saves each primitive together with its entry in the current scene preset. The key and the type
// must come before <data>, because read_primitive_save looks up the primitive by both at the
// moment it meets the data. Null pointers in the list are skipped.
std::string sg_ui::write_primitive_save(const std::vector<primitive*>& primitives) const {
  if (!can_record_undo()) return {};
  scene_state_key* preset = sg_ != nullptr ? sg_->get_scene_presets().get_current_scene_preset() : nullptr;
  std::ostringstream out;
  out << "<primitive_save>\n";
  for (const primitive* p : primitives) {
    if (p == nullptr) continue;
    out << "<sg_list_iter>\n<key> " << p->get_id() << " </key>\n<type>\n" << p->type() << "\n</type>\n<data>\n";
    p->save(out);
    out << "\n</data>\n";
    // The preset's own id goes into the record, so the entry returns to that preset even if
    // another one is current when the record is read. A primitive without an entry in the preset
    // gets no <sak> part.
    if (preset != nullptr)
      if (const scene_animation_key_data* entry = preset->find_entry(p->get_id())) {
        out << "<sak>\n<sak_id>\n" << preset->id << "</sak_id>\n<sakd>\n";
        entry->write_xml(out);
        out << "</sakd>\n</sak>\n";
      }
    out << "</sg_list_iter>\n";
  }
  out << "</primitive_save>\n";
  return out.str();
}

// Writes the editor's own view, the last pointer position and then whole primitives. The camera,
// which may be null, goes into a <vc_data> block and the edited primitives into one <cur_p_data>
// block each. In both, type and id precede the saved data, as read_primitive_block needs them.
std::string sg_ui::write_sgui_data(const primitive* camera, const std::vector<primitive*>& primitives) const {
  if (!can_record_undo()) return {};
  std::ostringstream out;
  out << "<sgui_data>\n<cur_p_index> " << selected_sg_model << " </cur_p_index>\n<sg_vc>\n";
  view_control.save_xml(out);
  out << " </sg_vc>\n<sg_last_x>\n" << sg_last_x << " </sg_last_x>\n<sg_last_y>\n" << sg_last_y << " </sg_last_y>\n";
  if (camera != nullptr) {
    out << "<vc_data> <vc_type>\n" << camera->type() << "\n</vc_type>\n<vc_id>\n" << camera->get_id()
        << "\n</vc_id>\n<vc>\n";
    camera->save(out);
    out << "\n</vc>\n </vc_data>\n";
  }
  for (const primitive* p : primitives) {
    if (p == nullptr) continue;
    out << "<cur_p_data> <cur_p_type>\n" << p->type() << "\n</cur_p_type>\n<cur_p_id>\n" << p->get_id()
        << "\n</cur_p_id>\n<cur_p>\n";
    p->save(out);
    out << "\n</cur_p>\n </cur_p_data>\n";
  }
  out << "</sgui_data>\n";
  return out.str();
}

// ---- Readers ----

void sg_ui::select_primitives(const std::vector<std::int32_t>& ids) {
  if (sg_ == nullptr) return;
  // The ids replace the selection rather than add to it. Ids whose primitive is gone are passed
  // over, and an empty list leaves nothing selected.
  sg_->deselect_all();
  for (const std::int32_t id : ids)
    if (primitive* p = sg_->get_primitive(id)) p->sel = true;
}

void sg_ui::read_primitive_selection(std::istream& in) {
  const xml_utils::record_scope record(editor_record("primitive_selection"), "scene_graph");
  // The ids are gathered first and applied once after the loop, so the old selection stays
  // untouched while the record is being read.
  std::vector<std::int32_t> ids;
  std::string token;
  bool closed = false;
  while (in >> token) {
    if (token == "</primitive_selection>") {
      closed = true;
      break;
    }
    if (token == "<sg_list_iter>") {
      while (in >> token && token != "</sg_list_iter>") {
        if (token != "<key>") continue;
        std::int32_t id = -1;
        read_int(in, id, "</key>");
        ids.push_back(id);
      }
    } else if (token == "<cur_sel>") {
      // Applied directly, unlike the ids; an unreadable number leaves the present index as it is.
      read_int(in, selected_sg_model, "</cur_sel>");
    }
  }
  check_record_end(token, closed, "</primitive_selection>");
  // This also runs when the closing tag was not found: the ids read up to then become the
  // selection.
  select_primitives(ids);
}

// Restores saved primitives in place and returns the ids of those restored, in the order of the
// record. It makes no primitives: an entry whose id is gone, or now belongs to another type, is
// read past and left out of the result.
std::vector<std::int32_t> sg_ui::read_primitive_save(std::istream& in) {
  std::vector<std::int32_t> restored;
  if (sg_ == nullptr) return restored;
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  std::string token;
  while (in >> token && token != "</primitive_save>") {
    if (token != "<sg_list_iter>") continue;
    // Both start at -1 for every entry, so that an entry lacking its key or type does not inherit
    // those of the entry before it.
    std::int32_t id = -1;
    std::int32_t type = -1;
    // The entry's primitive as it is named so far, when it still exists with that type.
    const auto named = [&]() -> primitive* {
      // The lambda refers to the two locals, so it answers for the values read up to the call. It
      // is asked again for <sak>, after the data may have been restored.
      primitive* p = sg_->get_primitive(id);
      return p != nullptr && p->type() == type ? p : nullptr;
    };
    while (in >> token && token != "</sg_list_iter>") {
      if (token == "<key>") {
        read_int(in, id, "</key>");
      } else if (token == "<type>") {
        read_int(in, type, "</type>");
      } else if (token == "<data>") {
        if (primitive* p = named()) {
          p->restore(in);
          restored.push_back(id);
          xml::expect_close(in, "</data>", record_source);
        } else {
          // The saved block can hold children with tags of its own. Reading on token by token
          // would let a child's <key> or <type> overwrite those of this entry.
          skip_block(in, "<data>", "</data>");
        }
      } else if (token == "<sak>") {
        // The whole part is read so that nothing of it is taken for the
        // next entry; it applies only to a primitive that is still there.
        std::int32_t preset_id = -1;
        xml::expect_close(in, "<sak_id>", record_source);
        read_int(in, preset_id, "</sak_id>");
        xml::expect_close(in, "<sakd>", record_source);
        // The entry is read into a temporary first, so the live one changes only after its
        // primitive and its preset have both been found.
        scene_animation_key_data saved(-1, -1, -1);
        saved.read_xml(in);
        xml::expect_close(in, "</sakd>", record_source);
        xml::expect_close(in, "</sak>", record_source);
        if (named() == nullptr) continue;
        scene_state_key* preset = presets.find_scene_preset(preset_id);
        scene_animation_key_data* entry = preset != nullptr ? preset->find_entry(id) : nullptr;
        if (entry == nullptr) continue;
        // The run-time mask stays with the live entry.
        gl::texture_rectangle mask = std::move(entry->mask);
        *entry = saved;
        entry->mask = std::move(mask);
      }
    }
  }
  return restored;
}

namespace {

// The <vc_data> and <cur_p_data> blocks of an <sgui_data> record: a type, an
// id, then the saved block of that primitive.
struct primitive_block_tags {
  // All the members are plain strings set by position, so two tags in the wrong order would still
  // compile. Keep the order of the initialisers below in step with this one.
  const char* end;
  const char* type;
  const char* type_close;
  const char* id;
  const char* id_close;
  const char* data;
  const char* data_close;
};

// The two kinds of block differ only in their tag names, which lets one reader serve both.
constexpr primitive_block_tags camera_block{"</vc_data>", "<vc_type>", "</vc_type>", "<vc_id>",
                                            "</vc_id>",   "<vc>",      "</vc>"};
constexpr primitive_block_tags edited_block{"</cur_p_data>", "<cur_p_type>", "</cur_p_type>", "<cur_p_id>",
                                            "</cur_p_id>",   "<cur_p>",      "</cur_p>"};

// Reads one block whose outer opening tag the caller has consumed, through to its outer closing
// tag. Without a scene, or without a primitive of that id and type, the data is skipped and the
// scene stays as it is.
void read_primitive_block(std::istream& in, scene_graph* scene, const primitive_block_tags& tags) {
  std::int32_t type = -1;
  std::int32_t id = -1;
  std::string token;
  bool closed = false;
  while (in >> token) {
    if (token == tags.end) {
      closed = true;
      break;
    }
    if (token == tags.type) {
      read_int(in, type, tags.type_close);
    } else if (token == tags.id) {
      read_int(in, id, tags.id_close);
    } else if (token == tags.data) {
      // The lookup uses the id and type read so far, so both must stand before the data in the
      // block; until then they are -1.
      primitive* p = scene != nullptr ? scene->get_primitive(id) : nullptr;
      if (p != nullptr && p->type() == type) {
        p->restore(in);
        xml::expect_close(in, tags.data_close, record_source);
      } else {
        skip_block(in, tags.data, tags.data_close);
      }
    }
  }
  check_record_end(token, closed, tags.end);
}

}  // namespace

// A local record applies in full: the editor's own view, the pointer position, and a notification
// for each edited primitive's block.
void sg_ui::read_sgui_data(std::istream& in) { read_view_state(in, false); }

void sg_ui::apply_remote_sgui_data(const oglui::event& e) {
  // Event ids carry the interface's base offset, so the command is compared with the offset added.
  // Other events and empty texts are ignored.
  if (e.id != ui_id_base + replicated_primitive_command || e.s_value.empty()) return;
  std::istringstream in(e.s_value);
  read_view_state(in, true);
}

void sg_ui::read_view_state(std::istream& in, bool replicated) {
  std::string token;
  // The opening tag is checked before the record scope is set up; text that starts with anything
  // else changes nothing.
  if (!(in >> token) || token != "<sgui_data>") return;
  const xml_utils::record_scope record(editor_record("sgui_data"), "scene_graph");
  bool closed = false;
  while (in >> token) {
    if (token == "</sgui_data>") {
      closed = true;
      break;
    }
    if (token == "<cur_p_index>") {
      read_int(in, selected_sg_model, "</cur_p_index>");
    } else if (token == "<sg_vc>") {
      // Another server moved the view this editor looks through.
      (replicated ? get_active_view_control() : view_control).load_xml(in);
      xml::expect_close(in, "</sg_vc>", record_source);
    } else if (token == "<sg_last_x>" && !replicated) {
      // In a replicated record the pointer position stays this editor's own. Its tag then matches
      // no branch, and the number and closing tag are passed over as ordinary tokens.
      read_int(in, sg_last_x, "</sg_last_x>");
    } else if (token == "<sg_last_y>" && !replicated) {
      read_int(in, sg_last_y, "</sg_last_y>");
    } else if (token == "<vc_data>") {
      read_primitive_block(in, sg_, camera_block);
    } else if (token == "<cur_p_data>") {
      read_primitive_block(in, sg_, edited_block);
      // Sent once per block, so a local record with three edited primitives sends three
      // notifications; a replicated record sends none.
      if (!replicated && sg_ != nullptr) send_notification_text(sg_, transformation_notification);
    }
  }
  check_record_end(token, closed, "</sgui_data>");
}

void sg_ui::read_vcd(const std::string& text) {
  if (text.empty()) return;
  std::istringstream in(text);
  std::string token;
  if (!(in >> token) || token != "<vcd>") return;
  // The view is read into a local and assigned at the end, so its block may stand before or after
  // the ids that name its target.
  sg::view_control view;
  std::int32_t id = -1;
  std::int32_t key_id = -1;
  std::int32_t view_index = -1;
  bool closed = false;
  while (in >> token) {
    if (token == "</vcd>") {
      closed = true;
      break;
    }
    if (token == "<vc_id>") {
      read_int(in, id, "</vc_id>");
    } else if (token == "<ak_id>") {
      read_int(in, key_id, "</ak_id>");
    } else if (token == "<vc_index>") {
      read_int(in, view_index, "</vc_index>");
    } else if (token == "<vc_vc>") {
      view.load_xml(in);
      xml::expect_close(in, "</vc_vc>", record_source);
    } else if (token == "<twister>") {
      // Unlike the view, the twister is read straight into the key, so <vc_id> and <ak_id> must
      // come before it. Only a projector qualifies here; the view can also go to the other device
      // types that find_camera_view accepts.
      primitive* p = sg_ != nullptr ? sg_->get_primitive(id) : nullptr;
      projector_animation_key* key = p != nullptr && p->type() == projector_type ? p->find_projector_key(key_id) : nullptr;
      if (key != nullptr) {
        gl::splines::warp::read(in, key->get_twister());
        xml::expect_close(in, "</twister>", record_source);
      } else {
        skip_block(in, "<twister>", "</twister>");
      }
    }
  }
  check_record_end(token, closed, "</vcd>");
  if (sg_ == nullptr) return;
  // An id, key or index that leads nowhere gives a null target, and the view that was read is
  // dropped.
  if (sg::view_control* target = find_camera_view(sg_->get_primitive(id), key_id, view_index)) *target = view;
}

// Makes new primitives from a text, where read_primitive_save changes living ones. It looks for
// <primitive_save_iter> entries, not the <sg_list_iter> ones of the undo records. All of them are
// built first and then given to the scene in one call.
void sg_ui::import_primitives(const std::string& text) {
  if (text.empty() || sg_ == nullptr) return;
  std::istringstream in(text);
  std::vector<std::shared_ptr<primitive>> made;
  std::string token;
  while (in >> token && token != "</primitive_save>") {
    if (token != "<primitive_save_iter>") continue;
    std::int32_t id = -1;
    std::int32_t type = -1;
    bool closed = false;
    while (in >> token) {
      if (token == "</primitive_save_iter>") {
        closed = true;
        break;
      }
      if (token == "<key>") {
        read_int(in, id, "</key>");
      } else if (token == "<type>") {
        read_int(in, type, "</type>");
      } else if (token == "<data>") {
        // The type decides which class is made, so it must be read before the data. A type the
        // factory returns null for loses its block, and the import goes on with the next entry.
        std::shared_ptr<primitive> p = make_primitive(type, "");
        if (p == nullptr) {
          skip_block(in, "<data>", "</data>");
          continue;
        }
        p->load(in);
        // Set after loading, so that the entry's key is the id the primitive has when the scene
        // receives it.
        p->set_id(id);
        p->invalidate();
        made.push_back(std::move(p));
        xml::expect_close(in, "</data>", record_source);
      }
    }
    check_record_end(token, closed, "</primitive_save_iter>");
  }
  // The scene gives them fresh ids and selects only them.
  sg_->add_primitives(made);
  // Sent after the scene has taken the primitives. Without a toolkit the import still works and
  // the event is left out.
  if (singleton<oglui::oglui_interface>::exists())
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(
        oglui::event(custom_item_type, ui_id_base + auto_camera_report_command));
}

}  // namespace oxel::sg
