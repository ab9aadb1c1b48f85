// The tagged text of a graph and of the module base: the one form in which
// projects, graph files, copies and undo records carry graphs.
#include <algorithm>
#include <functional>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>

#include "oxel/graph/graph.h"
#include "oxel/log_stream.h"
#include "oxel/text_section.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::graph {

namespace {

// Names the record a reader reads, for its warnings; called only when one
// is logged.
using record_namer = std::function<std::string()>;

// Logs a closing tag that is not the expected one; reading goes on.
void check_token(const std::string& token, const std::string& expected, const record_namer& record) {
  xml_utils::check_close(token, expected, [&record](const std::string& found, const std::string& tag) {
    xml_utils::report_record_close("graph", record(), found, tag);
  });
}

std::istream::pos_type position_of(std::istream& in) { return in ? in.tellg() : std::istream::pos_type(-1); }

void restore(std::istream& in, std::istream::pos_type at) {
  if (at == std::istream::pos_type(-1)) return;
  in.clear();
  in.seekg(at);
}

// Reads one token and answers whether it is one of the tags; otherwise the
// stream goes back to where it was.
bool open_element(std::istream& in, std::initializer_list<const char*> tags, std::string& token) {
  const auto at = position_of(in);
  if (in >> token)
    for (const char* tag : tags)
      if (token == tag) return true;
  restore(in, at);
  return false;
}

void skip_to(std::istream& in, std::string& token, const std::string& close) {
  while (token != close && in >> token) {
  }
}

// A name element after its opening token: the first line that is not empty;
// that line being the closing tag means an empty name.
void read_name(std::istream& in, std::string& token, const char* close, std::string& name,
               const record_namer& record) {
  std::string text;
  while (std::getline(in, text)) {
    while (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty()) break;
  }
  if (text == close) {
    name.clear();
    token = text;
  } else {
    if (in || !text.empty()) name = xml_utils::unescape_text(text);
    token.clear();
    in >> token;
  }
  check_token(token, close, record);
}

// An integer then the checked closing tag.
template <typename Number>
void read_number(std::istream& in, std::string& token, const char* close, Number& value,
                 const record_namer& record) {
  long long read = 0;
  if (in >> read && read >= std::numeric_limits<Number>::min() && read <= std::numeric_limits<Number>::max())
    value = static_cast<Number>(read);
  token.clear();
  in >> token;
  check_token(token, close, record);
}

void read_flag(std::istream& in, std::string& token, const char* close, bool& value, const record_namer& record) {
  int read = value ? 1 : 0;
  read_number(in, token, close, read, record);
  value = read != 0;
}

}  // namespace

bool check_record_close(const std::string& token, const std::string& expected, const std::string& record) {
  return xml_utils::check_close(token, expected, [&record](const std::string& found, const std::string& tag) {
    xml_utils::report_record_close("graph", record, found, tag);
  });
}

bool expect_record_token(std::istream& in, const std::string& expected, const graph_module& module) {
  return xml_utils::expect_close(in, expected, [&module](const std::string& found, const std::string& tag) {
    xml_utils::report_record_close("graph", module.record_name(), found, tag);
  });
}

// ---- The module base ----

void graph_module::write(std::ostream& out) const {
  out << "<graph_module>\n"
      << "<module_id>\n"
      << module_id_ << "\n</module_id>\n"
      << "<module_name>\n"
      << xml_utils::escape_text(module_name_) << "\n</module_name>\n"
      << "<pass_through>\n"
      << (pass_through_ ? 1 : 0) << "\n</pass_through>\n"
      << "<position>\n"
      << position_[0] << ' ' << position_[1] << "\n</position>\n"
      << "<is_selected>\n"
      << (is_selected ? 1 : 0) << "\n</is_selected>\n";
  for (const auto& p : auto_parameters_) {
    out << "<auto_parameter_iter>\n<id>\n" << p->get_id() << "\n</id>\n<auto_parameter>\n";
    p->write(out);
    out << "\n</auto_parameter>\n\n</auto_parameter_iter>\n";
  }
  for (const auto* slots : {&input_slots, &output_slots})
    for (const graph_slot& s : *slots)
      out << "<slot_iter>\n<id>\n"
          << s.slot_id << "\n</id>\n<visibility>\n"
          << (s.visibility ? 1 : 0) << "\n</visibility>\n\n</slot_iter>\n";
  out << "</graph_module>\n";
}

void graph_module::read(std::istream& in) {
  std::string token;
  if (!open_element(in, {"<graph_module>"}, token)) return;
  const int id_before = module_id_;
  const record_namer record = [this] { return record_name(); };
  // Read as a part of the module's record, or as the record when the
  // module is read alone.
  const xml_utils::record_scope scope(xml_utils::record_scope::part, record, this, "graph");
  while (token != "</graph_module>" && in >> token) {
    if (token == "<module_id>") {
      read_number(in, token, "</module_id>", module_id_, record);
    } else if (token == "<module_name>") {
      read_name(in, token, "</module_name>", module_name_, record);
    } else if (token == "<pass_through>") {
      // Taken as saved: the type's slots are not tested while loading.
      read_flag(in, token, "</pass_through>", pass_through_, record);
    } else if (token == "<position>") {
      int x = position_[0];
      int y = position_[1];
      if (in >> x >> y) position_ = {x, y};
      token.clear();
      in >> token;
      check_token(token, "</position>", record);
    } else if (token == "<is_selected>") {
      read_flag(in, token, "</is_selected>", is_selected, record);
    } else if (token == "<auto_parameter_iter>") {
      int parameter_id = -1;
      while (token != "</auto_parameter_iter>" && in >> token) {
        if (token == "<id>") {
          read_number(in, token, "</id>", parameter_id, record);
        } else if (token == "<auto_parameter>") {
          if (auto_parameter* p = find_auto_parameter(parameter_id)) {
            // The module made the parameter under its id: the saved copy's
            // own id, whatever it holds, must not move it to another.
            const int live_id = p->id;
            p->read(in);
            p->id = live_id;
            on_editable_parameter_change(parameter_id);
            token.clear();
            in >> token;
          } else {
            skip_to(in, token, "</auto_parameter>");
          }
          check_token(token, "</auto_parameter>", record);
        }
      }
      check_token(token_met(in, token), "</auto_parameter_iter>", record);
    } else if (token == "<slot_iter>") {
      graph_slot* slot = nullptr;
      while (token != "</slot_iter>" && in >> token) {
        if (token == "<id>") {
          std::int32_t slot_id = -1;
          read_number(in, token, "</id>", slot_id, record);
          slot = find_slot(slot_id);
        } else if (token == "<visibility>") {
          bool visible = slot != nullptr && slot->visibility;
          read_flag(in, token, "</visibility>", visible, record);
          if (slot != nullptr) slot->visibility = visible;
        }
      }
      check_token(token_met(in, token), "</slot_iter>", record);
    }
  }
  check_token(token_met(in, token), "</graph_module>", record);
  if (owner_ != nullptr && module_id_ != id_before) owner_->module_id_changed(*this, id_before);
}

void graph_module::write_base(std::ostream& out, const std::string& tag) const { write_base(out, tag, nullptr); }

void graph_module::write_base(std::ostream& out, const std::string& tag,
                              const std::function<void(std::ostream&)>& write_own) const {
  out << xml_utils::get_open_tag_line(tag) << "<base>\n";
  graph_module::write(out);
  out << "</base>\n";
  if (write_own) write_own(out);
  out << xml_utils::get_close_tag_line(tag);
}

void graph_module::read_base(std::istream& in, const std::string& tag) { read_base(in, tag, nullptr); }

void graph_module::read_base(std::istream& in, const std::string& tag,
                             const std::function<void(std::istream&, const std::string&)>& own_tag) {
  const record_namer record = [this] { return record_name(); };
  const std::string open = xml_utils::get_open_tag(tag);
  const std::string close = xml_utils::get_close_tag(tag);
  std::string token;
  if (!open_element(in, {open.c_str()}, token)) return;
  const xml_utils::record_scope scope(xml_utils::record_scope::part, record, this, "graph");
  while (token != close && in >> token) {
    if (token != "<base>") {
      if (own_tag && token != close) own_tag(in, token);
      continue;
    }
    graph_module::read(in);
    token.clear();
    in >> token;
    check_token(token, "</base>", record);
  }
  check_token(token_met(in, token), close, record);
}

void graph_module::read_base_or_older(std::istream& in, const std::string& tag) {
  const auto at = position_of(in);
  std::string token;
  const bool opens = static_cast<bool>(in >> token) && token == xml_utils::get_open_tag(tag);
  restore(in, at);
  if (opens) {
    read_base(in, tag);
    return;
  }
  // The older form: one element whose single "graph_module" child is the base.
  const xml_stream_ptr tree = xml_stream::make_shared_from_stream(in, true);
  const auto bases = tree ? tree->find_children("graph_module") : std::vector<xml_stream_ptr>{};
  if (bases.size() != 1) {
    restore(in, at);
    return;
  }
  std::istringstream base(bases.front()->to_string());
  graph_module::read(base);
}

// ---- The graph ----

void graph::write(std::ostream& out) const {
  out << "<graph>\n<name>\n" << xml_utils::escape_text(name_) << "\n</name>\n<id> " << id_ << " </id>\n";
  for (const auto& module : modules_) {
    out << "<module_iter>\n<module_type_name>\n" << module->get_type_name() << "\n</module_type_name>\n";
    module->write(out);
    out << "\n</module_iter>\n";
  }
  for (const link& l : links_)
    out << "<module_link_iter>\n"
        << "<link_id>\n"
        << l.link_id << "\n</link_id>\n"
        << "<src_module_id>\n"
        << l.src_module_id << "\n</src_module_id>\n"
        << "<src_slot_idx>\n"
        << l.src_slot_idx << "\n</src_slot_idx>\n"
        << "<dst_module_id>\n"
        << l.dst_module_id << "\n</dst_module_id>\n"
        << "<dst_slot_idx>\n"
        << l.dst_slot_idx << "\n</dst_slot_idx>\n"
        << "\n</module_link_iter>\n";
  out << "<next_module_id> " << next_module_id_ << " </next_module_id>\n"
      << "<next_link_id> " << next_link_id_ << " </next_link_id>\n"
      << "\n</graph>\n";
}

void graph::give_new_id_when_taken(graph_module& module) {
  const int read_id = module.get_module_id();
  // The newest module: the first module holding its id is another one
  // exactly when the id is taken.
  const graph_module* first = find_module_by_id(read_id);
  const bool taken = !modules_.empty() && modules_.back().get() == &module
                         ? first != &module
                         : std::any_of(modules_.begin(), modules_.end(), [&](const std::unique_ptr<graph_module>& other) {
                             return other.get() != &module && other->get_module_id() == read_id;
                           });
  if (!taken) return;
  // A hand-edited file: two modules of one graph cannot share an id (links
  // and selections name modules by it); the first keeps it.
  module.set_module_id(take_module_id());
  log_warning.begin_message("graph") << "graph \"" << name_ << "\": two modules hold the id " << read_id
                                     << "; the second, \"" << module.get_module_name() << "\", now has the id "
                                     << module.get_module_id() << log_end;
}

void graph::renumber_top_id(graph_module& module) {
  // Older files wrapped their counter past it and gave it out twice.
  module.set_module_id(take_module_id());
  log_warning.begin_message("graph") << "graph \"" << name_ << "\": the module \"" << module.get_module_name()
                                     << "\" holds the id " << top_id << ", the top of the range; it now has the id "
                                     << module.get_module_id() << log_end;
}

std::int64_t graph::least_free_id(bool modules) const {
  // The top id is no module's or link's for long: its holder is given
  // another as it is read.
  const auto above = [](std::int64_t least, std::int32_t id) {
    return id == top_id ? least : std::max<std::int64_t>(least, std::int64_t{id} + 1);
  };
  std::int64_t least = 0;
  if (modules)
    for (const auto& m : modules_) least = above(least, m->get_module_id());
  else
    for (const link& l : links_) least = above(least, l.link_id);
  return least;
}

std::int32_t graph::counter_at_least(std::int32_t saved, std::int64_t least) {
  if (least > top_id) least = top_id;
  return std::max(saved, static_cast<std::int32_t>(least));
}

std::int32_t graph::counter_above_read_ids(std::int32_t saved, bool modules) const {
  // Ids stay unique: a saved counter at or below an id the file holds would
  // hand that id out again.
  return counter_at_least(saved, least_free_id(modules));
}

void graph::read(std::istream& in) {
  std::string token;
  if (!open_element(in, {"<graph>", "<graph_manager>"}, token)) return;
  // "<graph_manager>" is an older name of the same element.
  const std::string close = token == "<graph>" ? "</graph>" : "</graph_manager>";
  clear();
  const record_namer record = [this] { return "graph \"" + name_ + "\" (id " + std::to_string(id_) + ")"; };
  // A graph, each module and each link are one record each: one report of
  // a fault apiece, the readers of a module's parts naming the module.
  const xml_utils::record_scope graph_record(record, "graph");
  // The least free module and link ids of what is read so far, kept as each
  // module or link joins (it changes no other's id): the counters follow
  // without a pass over the lists per element.
  std::int64_t module_floor = 0;
  std::size_t modules_counted = 0;
  std::int64_t link_floor = 0;
  std::size_t links_counted = 0;
  // The ids of the links read, which a later link may not take again.
  std::unordered_set<std::int32_t> link_ids;
  // The id the first module read with the top id was given: the links read
  // after it that name it are its.
  std::optional<std::int32_t> top_became;
  // A module ends at its closing tag, or at the next module, a link or a
  // counter of the graph, or the graph's end; a graph a module holds nests.
  const std::string open = token;
  const text_section::end_rule module_item = text_section::record_rule(
      "module_iter", open,
      {"<module_link_iter>", "</module_link_iter>", "<next_module_id>", "</next_module_id>", "<next_link_id>",
       "</next_link_id>"});
  const auto read_module_item = [&](std::istream& item) {
    std::string item_token;
    item >> item_token;
    check_token(item_token, "<module_type_name>", record);
    std::string type_name;
    xml_utils::read_text_block(item, "module_type_name", type_name);
    graph_module* module = create_module_by_type_name(type_name, "");
    const record_namer module_record = [&] {
      return module != nullptr ? module->record_name() : record() + ", a module of the type \"" + type_name + "\"";
    };
    const xml_utils::record_scope module_scope(module_record, "graph", module);
    if (module == nullptr) {
      skip_to(item, item_token, "</module_iter>");
    } else {
      const auto before = position_of(item);
      module->read(item);
      module->update_all_parameters();
      const bool only_this_joined = modules_.size() == modules_counted + 1 && modules_.back().get() == module;
      if (!only_this_joined) module_floor = least_free_id(true);
      const std::int32_t read_id = module->get_module_id();
      next_module_id_ = counter_at_least(
          next_module_id_, read_id == top_id ? module_floor : std::max(module_floor, std::int64_t{read_id} + 1));
      if (read_id == top_id) {
        renumber_top_id(*module);
        if (!top_became) top_became = module->get_module_id();
      } else {
        give_new_id_when_taken(*module);
      }
      module_floor = std::max(module_floor, std::int64_t{module->get_module_id()} + 1);
      modules_counted = modules_.size();
      lists_changed();
      if (position_of(item) == before) {
        skip_to(item, item_token, "</module_iter>");
      } else {
        item_token.clear();
        item >> item_token;
      }
    }
    if (!item) item_token.clear();
    check_token(item_token, "</module_iter>", module_record);
  };
  while (token != close && in >> token) {
    if (token == "<name>") {
      read_name(in, token, "</name>", name_, record);
    } else if (token == "<id>") {
      read_number(in, token, "</id>", id_, record);
    } else if (token == "<module_iter>") {
      const auto body = position_of(in);
      const text_section::stream_span extent =
          body == std::istream::pos_type(-1) ? text_section::stream_span{} : text_section::find_end(in, module_item);
      restore(in, body);
      if (extent.end == std::istream::pos_type(-1)) {
        // The text ends inside it: it is read as far as it goes.
        read_module_item(in);
        break;
      }
      {
        text_section::bounded_stream item(in, extent);
        read_module_item(item);
      }
      restore(in, extent.end);
      token = "</module_iter>";
    } else if (token == "<module_link_iter>") {
      link read;
      const record_namer link_record = [&] { return record() + ", a link"; };
      const xml_utils::record_scope link_scope(link_record, "graph");
      while (token != "</module_link_iter>" && in >> token) {
        if (token == "<link_id>") read_number(in, token, "</link_id>", read.link_id, link_record);
        else if (token == "<src_module_id>")
          read_number(in, token, "</src_module_id>", read.src_module_id, link_record);
        else if (token == "<src_slot_idx>")
          read_number(in, token, "</src_slot_idx>", read.src_slot_idx, link_record);
        else if (token == "<dst_module_id>")
          read_number(in, token, "</dst_module_id>", read.dst_module_id, link_record);
        else if (token == "<dst_slot_idx>")
          read_number(in, token, "</dst_slot_idx>", read.dst_slot_idx, link_record);
      }
      check_token(token_met(in, token), "</module_link_iter>", link_record);
      if (top_became) {
        if (read.src_module_id == top_id) read.src_module_id = *top_became;
        if (read.dst_module_id == top_id) read.dst_module_id = *top_became;
      }
      // A link the graph refuses (missing end, full slot, other data type,
      // cycle) is dropped.
      if (const link* made = connect(read.src_module_id, read.src_slot_idx, read.dst_module_id, read.dst_slot_idx)) {
        link& kept = links_[static_cast<std::size_t>(made - links_.data())];
        const bool joined = links_.size() == links_counted + 1 && made == &links_.back();
        if (joined) link_ids.insert(kept.link_id);
        if (read.link_id != -1 && read.link_id != kept.link_id) {
          if (read.link_id == top_id || link_ids.count(read.link_id) != 0) {
            // A new link keeps the id the graph gave it, as a module would;
            // a repeated one the id it has.
            if (joined)
              log_warning.begin_message("graph")
                  << "graph \"" << name_ << '"'
                  << (read.link_id == top_id ? ": a link holds the id " : ": two links hold the id ") << read.link_id
                  << (read.link_id == top_id ? ", the top of the range; it" : "; the second") << " now has the id "
                  << kept.link_id << log_end;
          } else {
            link_ids.erase(kept.link_id);
            kept.link_id = read.link_id;
            link_ids.insert(kept.link_id);
          }
        }
        // An existing link returned took the read id: count them all again.
        if (joined) link_floor = std::max(link_floor, std::int64_t{kept.link_id} + 1);
        else link_floor = least_free_id(false);
        links_counted = links_.size();
        next_link_id_ = counter_at_least(next_link_id_, link_floor);
      }
    } else if (token == "<next_module_id>") {
      std::int32_t saved = next_module_id_;
      read_number(in, token, "</next_module_id>", saved, record);
      next_module_id_ = counter_above_read_ids(saved, true);
    } else if (token == "<next_link_id>") {
      std::int32_t saved = next_link_id_;
      read_number(in, token, "</next_link_id>", saved, record);
      next_link_id_ = counter_above_read_ids(saved, false);
    }
  }
  check_token(token_met(in, token), close, record);
}

}  // namespace oxel::graph
