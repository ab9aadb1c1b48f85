/*
 * Runs a graph module whose behaviour lives in a shared library. Binding finds the registered
 * file, resolves the entry points and creates an instance; slots and parameters are then built
 * from what that instance reports. On each step the input values go to the library as text, it
 * processes, and its outputs are read back as text. A non-null instance_ means the whole call
 * table is filled, and most methods test only that before calling in. Loading another plug-in
 * drops the old instance first, so slots and parameters must be rebuilt afterwards, as read()
 * does.
 */
#include "oxel/graph/plugin/graph_plugin_module_impl.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "oxel/graph/auto_parameter_registry.h"
#include "oxel/graph/graph_module_plugins.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::graph {

namespace {

// A text field of a record: up to its first NUL, never past the field.
std::string field_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

graph_module_plugins& plugins() { return *singleton<graph_module_plugins>::get_instance(); }

// The registered path of a plug-in file name; empty when the scan did not
// register that very file.
std::string registered_path(const std::string& plugin_file_name) {
  // The table is keyed by stem, so "blur.pgr" is looked up as "blur", and the path found must then
  // end in exactly "blur.pgr". A name with a folder in front fails that comparison, because
  // filename() has no folder part.
  if (plugin_file_name.empty()) return {};
  const std::string name = std::filesystem::path(plugin_file_name).stem().string();
  const std::string path = plugins().get_plugin_files().count(name) != 0 ? plugins().get_plugin_files().at(name) : "";
  if (path.empty() || std::filesystem::path(path).filename().string() != plugin_file_name) return {};
  return path;
}

// The function type is deduced from the field passed in, and the cast cannot check it against the
// library. Each symbol name must therefore be paired with the field of its own signature.
template <typename Function>
bool bind(const system::shared_library& library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(library.symbol(name));
  return out != nullptr;
}

}  // namespace

void scan_graph_plugins(const std::string& folder) { plugins().scan(folder); }

std::string get_plugin_folder() { return plugins().get_plugin_folder(); }

// Only binds; slots and parameters are not built here, and create_slots() and
// create_auto_parameters() have an instance to ask only if this load succeeded.
graph_plugin_module::graph_plugin_module(std::string plugin_file_name, std::string module_name)
    : graph_module(std::move(module_name)), plugin_file_name_(std::move(plugin_file_name)) {
  load_plugin();
}

graph_plugin_module::~graph_plugin_module() { unload_plugin(); }

bool graph_plugin_module::load_plugin() {
  unload_plugin();
  const std::string path = registered_path(plugin_file_name_);
  if (path.empty()) {
    // Only the scan's files run: a saved name cannot pick another library.
    log_warning.begin_message("graph_plugin_module")
        << "plug-in \"" << plugin_file_name_ << "\" is not registered in " << get_plugin_folder()
        << "; the module stays without its plug-in" << log_end;
    return false;
  }
  if (!library_.open(path)) return false;
  // Symbols are gathered in a local table and copied to calls_ once all eleven are found, so a
  // partly filled table is never kept. The chain stops at the first missing symbol.
  entry_points e;
  const bool complete =
      bind(library_, "create_instance", e.create_instance) && bind(library_, "destroy_instance", e.destroy_instance) &&
      bind(library_, "get_slot_count", e.get_slot_count) && bind(library_, "get_slot_info", e.get_slot_info) &&
      bind(library_, "get_slot_data", e.get_slot_data) && bind(library_, "set_slot_data", e.set_slot_data) &&
      bind(library_, "get_auto_parameter_count", e.get_auto_parameter_count) &&
      bind(library_, "get_auto_parameter_info", e.get_auto_parameter_info) &&
      bind(library_, "get_auto_parameter_data", e.get_auto_parameter_data) &&
      bind(library_, "set_auto_parameter_data", e.set_auto_parameter_data) && bind(library_, "process", e.process);
  if (complete) {
    calls_ = e;
    instance_ = calls_.create_instance();
    if (instance_ != nullptr) return true;
  }
  // Reached with the library open but no instance, either for a missing symbol or a null from
  // create_instance; this closes the library and clears the table again.
  unload_plugin();
  return false;
}

// The instance goes first, because destroy_instance is code inside the library and cannot be
// called once it is closed. Clearing the pointer and the table keeps later calls from jumping into
// unloaded code.
void graph_plugin_module::unload_plugin() {
  if (!library_.is_open()) return;
  if (instance_ != nullptr && calls_.destroy_instance != nullptr) calls_.destroy_instance(instance_);
  instance_ = nullptr;
  calls_ = entry_points{};
  library_.close();
}

// Appends to the slot lists in the order the library reports them. A count of zero or below adds
// nothing.
void graph_plugin_module::create_slots() {
  if (instance_ == nullptr || calls_.get_slot_count == nullptr || calls_.get_slot_info == nullptr) return;
  const std::int32_t count = calls_.get_slot_count(instance_);
  for (std::int32_t i = 0; i < count; ++i) {
    const plugin_slot_record record = calls_.get_slot_info(instance_, i);
    if (record.slot_id < 0) continue;
    graph_slot slot(record.slot_id, record.data_type, field_text(record.name, sizeof(record.name)),
                    field_text(record.label, sizeof(record.label)), record.multiple_links != 0,
                    record.visibility != 0);
    (record.direction == 0 ? input_slots : output_slots).push_back(std::move(slot));
  }
}

// Callers must have checked instance_, as this calls through the table at once. The library is
// asked by the parameter's current id, so that has to be set beforehand.
bool graph_plugin_module::fetch_parameter(auto_parameter& parameter) const {
  std::vector<char> buffer(transfer_capacity);
  std::uint64_t size = transfer_capacity;
  if (!calls_.get_auto_parameter_data(instance_, parameter.get_id(), buffer.data(), &size)) return false;
  // The size goes in as the buffer's capacity and comes back as the text's length. It is capped at
  // 65536 so that a larger answer cannot make the string read past the buffer; the explicit length
  // also means the text needs no closing NUL.
  if (size > transfer_capacity) size = transfer_capacity;
  std::istringstream in(std::string(buffer.data(), static_cast<std::size_t>(size)));
  parameter.read(in);
  return true;
}

void graph_plugin_module::create_auto_parameters() {
  if (instance_ == nullptr) return;
  const std::int32_t count = calls_.get_auto_parameter_count(instance_);
  for (std::int32_t i = 0; i < count; ++i) {
    const plugin_parameter_record record = calls_.get_auto_parameter_info(instance_, i);
    if (record.parameter_id < 0) continue;
    // The type name selects the parameter class in the registry; a name it does not make is
    // skipped, and the remaining parameters are still built.
    std::unique_ptr<auto_parameter> made =
        get_auto_parameter_registry().create(field_text(record.type_name, sizeof(record.type_name)));
    if (!made) continue;
    // Set before the fetch, which passes this id to the library. If the library gives no value,
    // the parameter is still added as the registry made it.
    made->id = record.parameter_id;
    fetch_parameter(*made);
    // The element read may carry another id; the record's id holds.
    made->id = record.parameter_id;
    add_auto_parameter(std::move(made));
  }
}

// Pushes an edit from the program into the library as the parameter's written element;
// update_editable_parameter() carries the value the other way.
void graph_plugin_module::on_editable_parameter_change(int parameter_id) {
  if (instance_ == nullptr) return;
  const auto_parameter* p = find_auto_parameter(parameter_id);
  if (p == nullptr) return;
  std::ostringstream text;
  p->write(text);
  const std::string element = text.str();
  calls_.set_auto_parameter_data(instance_, p->get_id(), element.data(), element.size());
}

void graph_plugin_module::update_editable_parameter(int parameter_id) {
  if (instance_ == nullptr) return;
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (p == nullptr) return;
  // Reading the element may overwrite the id, so it is saved and put back. When the fetch gives
  // nothing, no read took place and the parameter is unchanged.
  const int id = p->get_id();
  if (fetch_parameter(*p)) p->id = id;
}

// Inputs have to be handed over before the library processes, and outputs fetched after it, or the
// step would work on older values. An input without a value is not sent, so the library is not
// told that it is empty.
void graph_plugin_module::process(float dt) {
  if (instance_ == nullptr) return;
  for (const graph_slot& in : input_slots) {
    if (!in.value) continue;
    std::string text;
    in.value->to_string(text);
    calls_.set_slot_data(instance_, in.slot_id, in.value->get_type(), text.data(), text.size());
  }
  calls_.process(instance_, dt);
  std::vector<char> buffer(transfer_capacity);
  for (graph_slot& out : output_slots) {
    std::int32_t type = -1;
    std::uint64_t size = transfer_capacity;
    // The type and size are reset for every slot because the call overwrites them. A slot for
    // which the library answers false keeps its value from an earlier step.
    if (!calls_.get_slot_data(instance_, out.slot_id, &type, buffer.data(), &size)) continue;
    if (size > transfer_capacity) size = transfer_capacity;
    std::shared_ptr<graph_data> value = create_graph_data(type);
    if (value) value->from_string(std::string(buffer.data(), static_cast<std::size_t>(size)));
    // Assigned even when create_graph_data() gave null for the type, which empties the slot
    // instead of leaving an old value on it.
    out.value = std::move(value);
  }
}

void graph_plugin_module::write(std::ostream& out) const {
  out << "<graph_plugin_module>\n<plugin_file_name>\n" << plugin_file_name_
      << "\n</plugin_file_name>\n<graph_module_base>\n";
  graph_module::write(out);
  out << "\n</graph_module_base>\n</graph_plugin_module>\n";
}

void graph_plugin_module::read(std::istream& in) {
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<graph_plugin_module>") {
    // The error state is cleared before seeking, since a stream that failed would refuse to move.
    // A record of another kind thus leaves both the stream position and this module as they were.
    in.clear();
    in.seekg(at);
    return;
  }
  unload_plugin();
  while (token != "</graph_plugin_module>" && in >> token) {
    if (token == "<plugin_file_name>") {
      const std::string text = string_utils::read_multiline_text(in, "</plugin_file_name>");
      // Keeps what follows the last slash or backslash, so "a/b/x.pgr" becomes "x.pgr", the bare
      // form registered_path() compares with.
      const std::size_t cut = text.find_last_of("/\\");
      plugin_file_name_ = cut == std::string::npos ? text : text.substr(cut + 1);
      // The new instance's parameters and slots are built even if the load failed, which then
      // removes the old ones. write() puts the file name ahead of the base record, so this is done
      // before the base record is read.
      load_plugin();
      rebuild_auto_parameters();
      rebuild_slots();
    } else if (token == "<graph_module_base>") {
      graph_module::read(in);
      apply_all_parameters();
      in >> token;
      check_record_close(token, "</graph_module_base>", record_name());
    }
  }
  check_record_close(token_met(in, token), "</graph_plugin_module>", record_name());
}

}  // namespace oxel::graph
