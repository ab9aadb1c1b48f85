/*
 * Owns modules and the links between their slots, and evaluates them so that a module runs after
 * the modules that feed it. update starts an evaluation, evaluate orders the modules by depth with
 * the help of a cached plan, and the outputs are handed along the links to the inputs further on.
 * Modules and links carry ascending order numbers, which still name an entry after its list
 * position has shifted; the id and link indexes are built on them. Lists, indexes and plan have to
 * change together, so edits go through the append, erase and index helpers.
 */
#include "oxel/graph/graph.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "oxel/timing/clock.h"

namespace oxel::graph {

// The module and link lists indexed for evaluation: per link the list
// positions of its modules and, per module, the links that touch it (in link
// order).
// Depths found in one evaluation are kept for the others of that evaluation:
// recomputing them for every module would grow exponentially with the width
// of a lattice.
struct graph::evaluation_plan {
  // Starts at the largest value so that a new plan does not match the version of the lists and
  // get_plan fills it.
  std::uint64_t version = ~std::uint64_t{0};
  std::vector<int> module_ids;
  std::vector<std::vector<std::size_t>> touching;
  // Per link, the list position of its source and destination modules
  // (none: the module count).
  std::vector<std::size_t> source_of;
  std::vector<std::size_t> destination_of;
  // Scratch of one evaluation.
  std::vector<int> depth;
  // Where the modules of each depth begin in `order`; the entries advance while the order is being
  // filled.
  std::vector<std::size_t> level_start;
  // The evaluation order, kept while the input slots and the links it was
  // found from stay the same (every module's input slot ids, then every
  // link's four ids): a frame's evaluation then skips the depth search.
  std::vector<std::size_t> order;
  std::vector<std::int32_t> order_key;
  // The key of the evaluation at hand. It is swapped with order_key when a new order is found, so
  // both buffers keep their memory.
  std::vector<std::int32_t> key_scratch;
  bool order_known = false;
};

graph::graph(std::string name, int id) : name_(std::move(name)), id_(id) {}

graph::~graph() { clear(); }

std::int32_t graph::take_module_id() {
  // The counter stays above every id held (the reader raises it so, and
  // nothing else sets it), so the first id it reaches that no module holds
  // is found at once; the check keeps even a counter set otherwise from
  // handing out an id twice.
  const auto held = [this](std::int32_t id) { return first_holder_of_id_.count(id) != 0; };
  // A negative counter starts again at 0, so no negative id is handed out.
  next_module_id_ = std::max(next_module_id_, 0);
  while (next_module_id_ < top_id && held(next_module_id_)) ++next_module_id_;
  if (next_module_id_ < top_id) return next_module_id_++;
  // The range is used up to its top: the least id free below it.
  std::int32_t id = 0;
  while (held(id)) ++id;
  return id;
}

std::int32_t graph::take_link_id() {
  // Links are not indexed by id: the counter, kept above every link id by
  // the reader and by this, answers; only a counter at the top searches.
  next_link_id_ = std::max(next_link_id_, 0);
  if (next_link_id_ < top_id) return next_link_id_++;
  std::vector<std::int32_t> ids;
  ids.reserve(links_.size());
  for (const link& l : links_) ids.push_back(l.link_id);
  std::sort(ids.begin(), ids.end());
  std::int32_t id = 0;
  // The sorted ids show the least gap in one pass. For 0, 1, 1, 3 the candidate goes from 0 to 1
  // to 2, the second 1 is passed over, and 3 ends the search with 2. Negative ids are passed over
  // in the same way.
  for (const std::int32_t held : ids)
    if (held == id) ++id;
    else if (held > id) break;
  return id;
}

namespace {

// Puts an order into an ascending list of orders.
void insert_order(std::vector<std::uint64_t>& orders, std::uint64_t order) {
  // A new link has the highest order and is appended without a search; an older link that is
  // entered again goes back to its sorted place.
  if (orders.empty() || orders.back() < order) orders.push_back(order);
  else orders.insert(std::lower_bound(orders.begin(), orders.end(), order), order);
}

// Takes an order out of the list at `key`; an emptied list leaves the map.
template <typename Map>
void erase_order(Map& lists, typename Map::key_type key, std::uint64_t order) {
  const auto found = lists.find(key);
  if (found == lists.end()) return;
  std::vector<std::uint64_t>& orders = found->second;
  const auto at = std::lower_bound(orders.begin(), orders.end(), order);
  if (at != orders.end() && *at == order) orders.erase(at);
  if (orders.empty()) lists.erase(found);
}

}  // namespace

// Takes ownership. The id and the type counts are read through `module` before the move leaves it
// null. Counts are raised just for the types count_modules_of_type has been asked about.
void graph::append_module(std::unique_ptr<graph_module> module) {
  const std::uint64_t order = next_module_order_++;
  hold_id(module->get_module_id(), {order, module.get()});
  for (auto& [type_id, count] : modules_of_type_count_)
    if (module->is_type(type_id)) ++count;
  modules_.push_back(std::move(module));
  lists_changed();
}

std::size_t graph::count_modules_of_type(int type_id) {
  // The first ask for a type walks the modules. After that append_module and remove_module keep
  // the count, which relies on is_type giving the same answer at both times.
  const auto [entry, first_ask] = modules_of_type_count_.try_emplace(type_id, 0);
  if (first_ask)
    for (const auto& m : modules_)
      if (m->is_type(type_id)) ++entry->second;
  return entry->second;
}

// Several modules may hold one id; the one with the lowest order is the first holder and the rest
// wait in ascending order. With order 4 first and 7 waiting, an arriving 2 becomes first and the
// waiting list becomes 4, 7.
void graph::hold_id(int id, id_holder holder) {
  const auto [first, none_before] = first_holder_of_id_.try_emplace(id, holder);
  if (none_before) return;
  if (holder.order < first->second.order) std::swap(holder, first->second);
  std::vector<id_holder>& later = later_holders_of_id_[id];
  later.insert(std::upper_bound(later.begin(), later.end(), holder.order,
                                [](std::uint64_t order, const id_holder& h) { return order < h.order; }),
               holder);
}

// Returns the order the module was entered with, or nothing when it is not entered under this id.
// When the first holder leaves, the oldest waiting one takes its place, so lookups by id go on
// answering with the earliest module.
std::optional<std::uint64_t> graph::release_id(int id, const graph_module* module) {
  const auto first = first_holder_of_id_.find(id);
  if (first == first_holder_of_id_.end()) return std::nullopt;
  const auto later = later_holders_of_id_.find(id);
  std::optional<std::uint64_t> order;
  if (first->second.module == module) {
    order = first->second.order;
    if (later == later_holders_of_id_.end()) {
      first_holder_of_id_.erase(first);
      return order;
    }
    first->second = later->second.front();
    later->second.erase(later->second.begin());
  } else {
    if (later == later_holders_of_id_.end()) return std::nullopt;
    const auto held = std::find_if(later->second.begin(), later->second.end(),
                                   [module](const id_holder& h) { return h.module == module; });
    if (held == later->second.end()) return std::nullopt;
    order = held->order;
    later->second.erase(held);
  }
  // A waiting list kept in the map is never empty, which is why front() can be taken above without
  // a check.
  if (later->second.empty()) later_holders_of_id_.erase(later);
  return order;
}

void graph::module_id_changed(const graph_module& module, int old_id) {
  // The module already reports its new id here, so the old one has to be passed in. Its order
  // number is kept: among holders of the new id it ranks by its place in the list, not by the time
  // of the change. Links naming the old id are left as they are.
  const std::optional<std::uint64_t> order = release_id(old_id, &module);
  if (!order) return;  // not in the list
  hold_id(module.get_module_id(), {*order, const_cast<graph_module*>(&module)});
}

// ---- Evaluation ----

void graph::update(bool editor_pass, float dt) {
  // The first call after a reset evaluates, whichever pass it comes from; further calls just set
  // their flag until reset clears both.
  if (!updated_by_show_ && !updated_by_editor_) {
    const std::int64_t now = timing::get_system_time_ms_64();
    // A dt of 0 asks for the time since the last evaluation. The time stamp is renewed even when
    // dt is given, so a later measured step does not count that stretch again.
    if (dt == 0.0f) dt = static_cast<float>(static_cast<double>(now - last_update_ms_) * 0.001);
    last_update_ms_ = now;
    // A step over the limit, as after a long pause, is replaced by the default step, not cut down
    // to the limit.
    if (dt > static_cast<float>(static_cast<double>(max_step_ms_) * 0.001)) dt = default_step_;
    evaluate(dt);
  }
  if (editor_pass) updated_by_editor_ = true;
  else updated_by_show_ = true;
}

void graph::reset() {
  updated_by_show_ = false;
  updated_by_editor_ = false;
}

graph::evaluation_plan& graph::get_plan() {
  if (!plan_) plan_ = std::make_unique<evaluation_plan>();
  evaluation_plan& plan = *plan_;
  // A module's id can change behind the lists (a reader restores saved ids).
  bool fresh = plan.version == lists_version_ && plan.module_ids.size() == modules_.size();
  for (std::size_t i = 0; fresh && i < modules_.size(); ++i) fresh = plan.module_ids[i] == modules_[i]->get_module_id();
  if (fresh) return plan;
  plan.version = lists_version_;
  // The order holds list positions and its key leaves out the modules' own ids, so an order found
  // before a rebuild cannot be carried over, even if the keys match.
  plan.order_known = false;
  plan.module_ids.clear();
  std::unordered_map<int, std::size_t> position_of;
  plan.touching.assign(modules_.size(), {});
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    plan.module_ids.push_back(modules_[i]->get_module_id());
    // emplace keeps the first position of an id that is held twice, so links go to the earliest
    // holder and the later ones get none.
    position_of.emplace(modules_[i]->get_module_id(), i);
  }
  const std::size_t none = modules_.size();
  plan.source_of.assign(links_.size(), none);
  plan.destination_of.assign(links_.size(), none);
  for (std::size_t k = 0; k < links_.size(); ++k) {
    const auto src = position_of.find(links_[k].src_module_id);
    const auto dst = position_of.find(links_[k].dst_module_id);
    if (src != position_of.end()) plan.source_of[k] = src->second;
    if (dst != position_of.end()) plan.destination_of[k] = dst->second;
    if (plan.source_of[k] != none) plan.touching[plan.source_of[k]].push_back(k);
    // A link from a module to itself is listed once; listed twice, its value would be delivered
    // twice.
    if (plan.destination_of[k] != none && plan.destination_of[k] != plan.source_of[k])
      plan.touching[plan.destination_of[k]].push_back(k);
  }
  return plan;
}

// The depth is the longest chain of links leading to the module. With A to B, B to D and A to D, A
// has 0, B has 1 and D has 2, so D runs after both. The recursion ends because links form no cycle
// between modules, which connect and auto_connect see to by refusing a link that closes one.
int graph::plan_depth(evaluation_plan& plan, std::size_t position) const {
  // The reference stays valid through the recursion because evaluate sizes the vector beforehand
  // and nothing resizes it during the search.
  int& known = plan.depth[position];
  if (known >= 0) return known;
  const graph_module& module = *modules_[position];
  const int id = module.get_module_id();
  const auto is_input = [&module](std::int32_t slot_id) {
    for (const graph_slot& in : module.input_slots)
      if (in.slot_id == slot_id) return true;
    return false;
  };
  bool root = true;
  int deepest_source = 0;
  for (const std::size_t k : plan.touching[position]) {
    const link& l = links_[k];
    const bool arriving = l.dst_module_id == id && is_input(l.dst_slot_idx);
    // Any link at an input slot makes the module a non-root, even one whose source module does not
    // exist; with no other source its depth is then 1.
    if (arriving || (l.src_module_id == id && is_input(l.src_slot_idx))) root = false;
    // Links that leave, links to itself and links without a source module give nothing to descend
    // into.
    if (!arriving || l.src_module_id == id || plan.source_of[k] == modules_.size()) continue;
    deepest_source = std::max(deepest_source, plan_depth(plan, plan.source_of[k]));
  }
  return known = root ? 0 : 1 + deepest_source;
}

void graph::evaluate(float dt) {
  evaluation_plan& plan = get_plan();
  const std::size_t count = modules_.size();
  // What the order depends on besides the lists: the modules' input slots
  // and the links' slots.
  std::vector<std::int32_t>& key = plan.key_scratch;
  key.clear();
  for (const auto& m : modules_) {
    // The slot count goes first so that an id moving from one module to the next changes the key:
    // ids 5 and 6, 7 give 1 5 2 6 7, while 5, 6 and 7 give 2 5 6 1 7.
    key.push_back(static_cast<std::int32_t>(m->input_slots.size()));
    for (const graph_slot& in : m->input_slots) key.push_back(in.slot_id);
  }
  for (const link& l : links_) key.insert(key.end(), {l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx});
  const bool order_kept = plan.order_known && key == plan.order_key;
  if (!order_kept) {
    // -1 marks a depth not yet found.
    plan.depth.assign(count, -1);
    int deepest = 0;
    for (std::size_t i = 0; i < count; ++i) deepest = std::max(deepest, plan_depth(plan, i));
    // Level by level, each level in list order (a counting sort by depth).
    plan.level_start.assign(static_cast<std::size_t>(deepest) + 2, 0);
    // Counts are entered one place up, so that the running sum gives each level's start. For
    // depths 1, 0, 1 the counts are 0, 1, 2, the starts 0, 1, 3, and the order becomes modules 1,
    // 0, 2.
    for (std::size_t i = 0; i < count; ++i) ++plan.level_start[static_cast<std::size_t>(plan.depth[i]) + 1];
    for (std::size_t d = 1; d < plan.level_start.size(); ++d) plan.level_start[d] += plan.level_start[d - 1];
    plan.order.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      plan.order[plan.level_start[static_cast<std::size_t>(plan.depth[i])]++] = i;
    plan.order_key.swap(key);
    plan.order_known = true;
  }
  // All inputs are emptied before the first module runs. Values are pushed forward during the
  // loop, so clearing later would lose them, and not clearing would merge them with those of the
  // last evaluation.
  for (std::size_t i = 0; i < count; ++i) modules_[i]->clear_inputs();
  // Sources have a lower depth than the modules they feed, so a module's inputs are complete when
  // its turn comes. The plan speaks in list positions, so the loop counts on process leaving the
  // module and link lists alone.
  for (const std::size_t i : plan.order) {
    graph_module& m = *modules_[i];
    if (!m.is_pass_through()) {
      m.update_parameter_slots();
      m.process(dt);
    } else if (!m.input_slots.empty() && !m.output_slots.empty()) {
      m.output_slots.front().value = m.input_slots.front().value;
    }
    for (const graph_slot& out : m.output_slots)
      for (const std::size_t k : plan.touching[i]) {
        const link& l = links_[k];
        // The touching list also holds arriving links and those of other output slots; they are
        // skipped here.
        if (l.src_module_id != m.get_module_id() || l.src_slot_idx != out.slot_id) continue;
        const std::size_t target = plan.destination_of[k];
        graph_slot* in = target != count ? modules_[target]->find_slot(l.dst_slot_idx) : nullptr;
        if (in == nullptr) continue;
        // The first value to arrive is taken as it is and later ones are merged into it, in
        // evaluation order and, for one output, in link order. An empty output leaves a value
        // already there unchanged.
        if (!in->value) in->value = out.value;
        else if (out.value) in->value = in->value->merge(out.value);
      }
  }
}

int graph::get_module_depth(const graph_module* module) const {
  // Follows the same rule as plan_depth, but works from the links directly and remembers nothing
  // between calls; evaluation uses the plan instead. A null module has depth 0.
  if (module == nullptr || is_root_module(module)) return 0;
  int deepest_source = 0;
  for (const graph_slot& in : module->input_slots)
    for (const link& l : links_)
      if (l.dst_module_id == module->get_module_id() && l.dst_slot_idx == in.slot_id) {
        const graph_module* source = find_module_by_id(l.src_module_id);
        if (source != nullptr && source != module) deepest_source = std::max(deepest_source, get_module_depth(source));
      }
  return 1 + deepest_source;
}

bool graph::is_root_module(const graph_module* module) const {
  if (module == nullptr) return true;
  for (const graph_slot& in : module->input_slots)
    for (const link& l : links_)
      if ((l.dst_module_id == module->get_module_id() && l.dst_slot_idx == in.slot_id) ||
          (l.src_module_id == module->get_module_id() && l.src_slot_idx == in.slot_id))
        return false;
  return true;
}

// ---- Modules ----

std::vector<graph_module*> graph::get_modules() const {
  std::vector<graph_module*> out;
  out.reserve(modules_.size());
  for (const auto& m : modules_) out.push_back(m.get());
  return out;
}

graph_module* graph::find_module_by_id(int module_id) const {
  // With an id held by several modules this gives the earliest in the list; an unknown id gives
  // null.
  const auto found = first_holder_of_id_.find(module_id);
  return found == first_holder_of_id_.end() ? nullptr : found->second.module;
}

std::vector<graph_module*> graph::get_modules_of_type(int type_id) const {
  std::vector<graph_module*> out;
  for (const auto& m : modules_)
    if (m->is_type(type_id)) out.push_back(m.get());
  return out;
}

std::vector<graph_module*> graph::get_selected_modules() const {
  std::vector<graph_module*> out;
  for (const auto& m : modules_)
    if (m->is_selected) out.push_back(m.get());
  return out;
}

void graph::select_all_modules() {
  for (const auto& m : modules_) m->is_selected = true;
}

void graph::deselect_all_modules() {
  for (const auto& m : modules_) m->is_selected = false;
}

void graph::remove_module(graph_module* module) {
  if (module == nullptr) return;
  const int id = module->get_module_id();
  // Every link naming the id goes, whichever module holds it.
  std::vector<std::size_t>& positions = erased_positions_;
  positions.clear();
  // The positions are collected before anything is erased, because erasing changes the very list
  // being walked. They come out ascending, as erase_links_at needs them, since both the orders and
  // link_order_ ascend.
  for (const std::uint64_t order : link_orders_of_module(id)) positions.push_back(link_position(order));
  erase_links_at(positions);
  lists_changed();
  if (!release_id(id, module)) return;  // not a module of this graph
  // Done while the module still exists, since is_type is asked of it.
  for (auto& [type_id, count] : modules_of_type_count_)
    if (module->is_type(type_id)) --count;
  // Searched from both ends at once, the module is found in no more steps
  // than the shift of the modules after it takes.
  std::size_t front = 0;
  std::size_t back = modules_.size();
  while (front < back && modules_[front].get() != module && modules_[back - 1].get() != module) {
    ++front;
    --back;
  }
  if (front == back) return;
  const std::size_t position = modules_[front].get() == module ? front : back - 1;
  // This destroys the module, so neither this method nor the caller may use the pointer
  // afterwards.
  modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(position));
}

void graph::clear() {
  modules_.clear();
  first_holder_of_id_.clear();
  later_holders_of_id_.clear();
  // Dropped, not set to 0: the next ask for a type counts afresh. The id and order counters are
  // not reset, so numbering goes on where it stood.
  modules_of_type_count_.clear();
  links_.clear();
  link_order_.clear();
  links_at_slot_.clear();
  link_index_known_ = false;
  links_of_module_.clear();
  module_link_index_known_ = false;
  lists_changed();
}

// ---- Links ----

namespace {

std::uint64_t slot_key(int module_id, int slot_id) {
  // The casts to 32 bits keep a negative slot id from spreading its sign into the module's half.
  // Module 2 with slot 3 gives 0x0000000200000003, and with slot -1 gives 0x00000002FFFFFFFF.
  return (std::uint64_t{static_cast<std::uint32_t>(module_id)} << 32) | static_cast<std::uint32_t>(slot_id);
}

// The keys a link is entered under: its two slots, or its two modules (the
// second equal to the first when both ends share it).
std::pair<std::uint64_t, std::uint64_t> keys_of(const graph::link& l, bool by_slot) {
  if (by_slot) return {slot_key(l.src_module_id, l.src_slot_idx), slot_key(l.dst_module_id, l.dst_slot_idx)};
  return {static_cast<std::uint32_t>(l.src_module_id), static_cast<std::uint32_t>(l.dst_module_id)};
}

template <typename Map>
void enter(Map& index, const graph::link& l, bool by_slot, std::uint64_t order) {
  const auto [first, second] = keys_of(l, by_slot);
  insert_order(index[first], order);
  // insert_order does not look for duplicates, so a link whose ends share a key has to be kept
  // from entering twice.
  if (second != first) insert_order(index[second], order);
}

template <typename Map>
void take_out(Map& index, const graph::link& l, bool by_slot, std::uint64_t order) {
  const auto [first, second] = keys_of(l, by_slot);
  erase_order(index, first, order);
  if (second != first) erase_order(index, second, order);
}

// Returned by reference when a key has no links, so it has to outlive the calls.
const std::vector<std::uint64_t> no_orders;

}  // namespace

// Enters the link into the indexes that exist already. One not yet built needs nothing, as its
// first use reads the whole link list.
void graph::index_link(std::size_t position) const {
  if (link_index_known_) enter(links_at_slot_, links_[position], true, link_order_[position]);
  if (module_link_index_known_) enter(links_of_module_, links_[position], false, link_order_[position]);
}

// Has to run while the link still has its old ends and position, because the keys to remove are
// worked out from them.
void graph::unindex_link(std::size_t position) {
  if (link_index_known_) take_out(links_at_slot_, links_[position], true, link_order_[position]);
  if (module_link_index_known_) take_out(links_of_module_, links_[position], false, link_order_[position]);
}

void graph::append_link(const link& l) {
  links_.push_back(l);
  // The order is stored before index_link reads it. Orders are handed out rising, which keeps
  // link_order_ sorted for the binary search in link_position.
  link_order_.push_back(next_link_order_++);
  index_link(links_.size() - 1);
  lists_changed();
}

// The positions must be ascending and distinct. Links are taken out of the indexes first, while
// the positions still fit; then one pass closes the gaps. Erasing 1 and 3 from a b c d e moves c
// to 1 and e to 2, and three links remain. The rest keep their sequence, so link_order_ stays
// sorted.
void graph::erase_links_at(const std::vector<std::size_t>& positions) {
  if (positions.empty()) return;
  for (const std::size_t p : positions) unindex_link(p);
  std::size_t kept = positions.front();
  std::size_t next_erased = 0;
  for (std::size_t k = positions.front(); k < links_.size(); ++k) {
    if (next_erased < positions.size() && positions[next_erased] == k) {
      ++next_erased;
      continue;
    }
    links_[kept] = links_[k];
    link_order_[kept] = link_order_[k];
    ++kept;
  }
  links_.resize(kept);
  link_order_.resize(kept);
}

// Turns a link's lasting order into its present position. The order must belong to a link in the
// list; for another one the search would give the place of the next higher order. Because the
// indexes store orders, erasing a link does not force the entries of the others to be rewritten.
std::size_t graph::link_position(std::uint64_t order) const {
  return static_cast<std::size_t>(std::lower_bound(link_order_.begin(), link_order_.end(), order) -
                                  link_order_.begin());
}

void graph::build_link_index(orders_by_key& index, bool by_slot) const {
  index.clear();
  for (std::size_t k = 0; k < links_.size(); ++k) enter(index, links_[k], by_slot, link_order_[k]);
}

const std::vector<std::uint64_t>& graph::link_orders_at(int module_id, int slot_id) const {
  // The index is built on the first ask and kept up to date afterwards, so this const method may
  // write it. The returned reference holds until links are added, erased or reindexed, so callers
  // that change links copy what they need first.
  if (!link_index_known_) build_link_index(links_at_slot_, true);
  link_index_known_ = true;
  const auto found = links_at_slot_.find(slot_key(module_id, slot_id));
  return found == links_at_slot_.end() ? no_orders : found->second;
}

const std::vector<std::uint64_t>& graph::link_orders_of_module(int module_id) const {
  if (!module_link_index_known_) build_link_index(links_of_module_, false);
  module_link_index_known_ = true;
  // The cast has to be the one keys_of uses, or negative ids would not be found.
  const auto found = links_of_module_.find(static_cast<std::uint32_t>(module_id));
  return found == links_of_module_.end() ? no_orders : found->second;
}

const graph::link* graph::find_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) const {
  // Searching the source slot's links is enough, since a match has to start there. The pointer
  // returned goes stale when the link list changes.
  for (const std::uint64_t order : link_orders_at(src_module_id, src_slot_idx)) {
    const link& l = links_[link_position(order)];
    if (l.src_module_id == src_module_id && l.src_slot_idx == src_slot_idx && l.dst_module_id == dst_module_id &&
        l.dst_slot_idx == dst_slot_idx)
      return &l;
  }
  return nullptr;
}

const graph::link* graph::find_link_by_id(int link_id) const {
  for (const link& l : links_)
    if (l.link_id == link_id) return &l;
  return nullptr;
}

std::vector<graph::link> graph::get_links_of_module(int module_id) const {
  std::vector<link> out;
  for (const link& l : links_)
    if (l.src_module_id == module_id || l.dst_module_id == module_id) out.push_back(l);
  return out;
}

std::vector<graph::link> graph::get_links_of_slot(int module_id, int slot_id) const {
  std::vector<link> out;
  // Returns copies in link order, so the caller may change the graph while going through them.
  for (const std::uint64_t order : link_orders_at(module_id, slot_id)) out.push_back(links_[link_position(order)]);
  return out;
}

std::vector<graph_module*> graph::get_connected_modules(int module_id, int slot_id) const {
  std::vector<graph_module*> out;
  for (const link& l : get_links_of_slot(module_id, slot_id)) {
    // The slot may be at either end of the link, and the module at the other end is wanted. Two
    // links to the same module list it twice, and a link to an id no module holds is left out.
    const bool leaving = l.src_module_id == module_id && l.src_slot_idx == slot_id;
    if (graph_module* other = find_module_by_id(leaving ? l.dst_module_id : l.src_module_id)) out.push_back(other);
  }
  return out;
}

std::vector<graph::link> graph::get_selected_links() const {
  std::vector<link> out;
  for (const link& l : links_)
    if (l.is_selected) out.push_back(l);
  return out;
}

void graph::select_all_links() {
  for (link& l : links_) l.is_selected = true;
}

void graph::deselect_all_links() {
  for (link& l : links_) l.is_selected = false;
}

bool graph::select_link(int link_id) {
  for (link& l : links_)
    if (l.link_id == link_id) {
      // Other links stay selected; a caller wanting a single selection calls deselect_all_links
      // first.
      l.is_selected = true;
      return true;
    }
  return false;
}

// Returns the new link, or the existing one if the slots are already joined, and null when the
// link is refused. The pointer leads into the link list, so it holds until that list next changes.
const graph::link* graph::connect(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) {
  graph_module* source = find_module_by_id(src_module_id);
  graph_module* destination = find_module_by_id(dst_module_id);
  if (source == nullptr || destination == nullptr) return nullptr;
  const graph_slot* from = source->find_slot(src_slot_idx);
  const graph_slot* to = destination->find_slot(dst_slot_idx);
  if (from == nullptr || to == nullptr) return nullptr;
  // These checks come before the search for an existing link, so a repeated call gets that link
  // back just where both slots take several.
  if (!from->multiple_links && !get_links_of_slot(src_module_id, src_slot_idx).empty()) return nullptr;
  if (!to->multiple_links && !get_links_of_slot(dst_module_id, dst_slot_idx).empty()) return nullptr;
  // A destination of type any accepts every source, but a source of type any fits only a
  // destination of type any.
  if (to->data_type != from->data_type && to->data_type != graph_data_type::any) return nullptr;
  if (const link* existing = find_link(src_module_id, src_slot_idx, dst_module_id, dst_slot_idx)) return existing;
  append_link({src_module_id, src_slot_idx, dst_module_id, dst_slot_idx, false, take_link_id()});
  // The link would close a cycle if the destination already leads back to the source; a module
  // joined to itself is caught too, as it reaches itself at once. No equal link existed before, so
  // the removal takes out the new one alone.
  if (is_reachable(destination, source)) {
    remove_link(src_module_id, src_slot_idx, dst_module_id, dst_slot_idx);
    return nullptr;
  }
  return &links_.back();
}

const graph::link* graph::auto_connect(int src_module_id, int dst_module_id) {
  graph_module* source = find_module_by_id(src_module_id);
  graph_module* destination = find_module_by_id(dst_module_id);
  if (source == nullptr || destination == nullptr) return nullptr;
  const auto usable = [this](int module_id, const graph_slot& s) {
    return s.multiple_links || get_links_of_slot(module_id, s.slot_id).empty();
  };
  // Slots are tried in their own sequence and the first usable pair of equal type is taken.
  for (const graph_slot& p : source->output_slots) {
    if (!usable(src_module_id, p)) continue;
    for (const graph_slot& q : destination->input_slots) {
      // The types have to be equal here; unlike in connect, any is not accepted for another type.
      if (!usable(dst_module_id, q) || q.data_type != p.data_type) continue;
      if (const link* existing = find_link(src_module_id, p.slot_id, dst_module_id, q.slot_id)) return existing;
      append_link({src_module_id, p.slot_id, dst_module_id, q.slot_id, false, take_link_id()});
      if (is_reachable(destination, source)) {
        remove_link(src_module_id, p.slot_id, dst_module_id, q.slot_id);
        // Gives up without trying more pairs: the cycle runs through the two modules, so other
        // slots would close it as well.
        return nullptr;
      }
      return &links_.back();
    }
  }
  return nullptr;
}

bool graph::is_reachable(const graph_module* from, const graph_module* to) const {
  if (from == nullptr || to == nullptr) return false;
  // Modules already searched without reaching `to` are not searched again:
  // the answer is the same, and wide lattices stay linear.
  std::unordered_set<const graph_module*> searched;
  const std::function<bool(const graph_module*)> reaches = [&](const graph_module* m) -> bool {
    if (m == to) return true;
    // A module seen before has either been searched in vain or is still being searched further up
    // the recursion, so false loses no path.
    if (!searched.insert(m).second) return false;
    for (const graph_slot& out : m->output_slots)
      for (const graph_module* next : get_connected_modules(m->get_module_id(), out.slot_id))
        if (reaches(next)) return true;
    return false;
  };
  return reaches(from);
}

void graph::remove_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) {
  // Shared scratch, cleared before use so that repeated removals reuse its memory. Every link with
  // these four ends is collected, not just the first.
  std::vector<std::size_t>& positions = erased_positions_;
  positions.clear();
  for (const std::uint64_t order : link_orders_at(src_module_id, src_slot_idx)) {
    const std::size_t k = link_position(order);
    const link& l = links_[k];
    if (l.src_module_id == src_module_id && l.src_slot_idx == src_slot_idx && l.dst_module_id == dst_module_id &&
        l.dst_slot_idx == dst_slot_idx)
      positions.push_back(k);
  }
  erase_links_at(positions);
  lists_changed();
}

void graph::remove_link_by_id(int link_id) {
  const auto found = std::find_if(links_.begin(), links_.end(), [link_id](const link& l) { return l.link_id == link_id; });
  if (found != links_.end()) erase_links_at({static_cast<std::size_t>(found - links_.begin())});
  lists_changed();
}

bool graph::set_link_source_slot(int link_id, std::int32_t src_slot_idx) {
  const auto found = std::find_if(links_.begin(), links_.end(), [link_id](const link& l) { return l.link_id == link_id; });
  if (found == links_.end()) return false;
  const auto position = static_cast<std::size_t>(found - links_.begin());
  // The index key contains the source slot, so the link leaves the index under the old slot and
  // enters under the new one. Its order stays, and with it its place among the links. The caller
  // answers for the slot's existence and type, which are not checked here.
  unindex_link(position);
  found->src_slot_idx = src_slot_idx;
  index_link(position);
  lists_changed();
  return true;
}

// ---- Users ----

std::shared_ptr<graph_user_token> graph::add_user() {
  auto token = std::make_shared<graph_user_token>();
  token->graph_id = id_;
  users_.insert(token);
  return token;
}

void graph::release_user(const std::shared_ptr<graph_user_token>& token) {
  // An unknown token, or one released before, changes nothing. The modules are released when the
  // last user goes, yet they stay in the graph.
  if (users_.erase(token) == 0 || !users_.empty()) return;
  for (const auto& m : modules_) m->release();
}

}  // namespace oxel::graph
