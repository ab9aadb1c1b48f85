#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "platform/registry/registry_text_internal.h"

namespace platform::registry::detail {

namespace {

constexpr const char* machine_name = "machine";
constexpr const char* user_name = "user";
constexpr const char* string_tag = "string";
constexpr const char* dword_tag = "dword";
constexpr std::size_t max_quoted_line = 80;

std::string to_lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && to_lower(a) == to_lower(b);
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool has_line_break_or_nul(const std::string& text) {
  return text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos;
}

const char* root_text(root where) { return where == root::machine ? machine_name : user_name; }

std::string header_for(root where, const std::string& sub_key) {
  std::string header = "[";
  header += root_text(where);
  if (const std::string key = canonical_key(sub_key); !key.empty()) {
    header += '\\';
    header += key;
  }
  header += ']';
  return header;
}

std::string format_value_line(const value& v) {
  if (v.type == value_type::dword) return v.name + "=" + dword_tag + ":" + std::to_string(v.number);
  return v.name + "=" + string_tag + ":" + v.text;
}

// One line of the file as the reader sees it.
struct line_view {
  enum class kind { other, header, entry, refused } what = kind::other;
  bool header_like = false;  // starts with '[' (a key line, good or refused)
  root where = root::machine;
  std::string key;  // canonical, for headers
  value entry;      // for value lines
  std::string reason;
};

line_view refused(std::string reason, bool header_like = false) {
  line_view view;
  view.what = line_view::kind::refused;
  view.header_like = header_like;
  view.reason = std::move(reason);
  return view;
}

line_view parse_header(const std::string& trimmed) {
  if (trimmed.back() != ']') return refused("key line without closing ']'", true);
  const std::string inside = trimmed.substr(1, trimmed.size() - 2);
  const auto separator = inside.find_first_of("\\/");
  const std::string root_part = inside.substr(0, separator);
  line_view view;
  view.what = line_view::kind::header;
  view.header_like = true;
  if (equal_ignoring_case(root_part, machine_name)) {
    view.where = root::machine;
  } else if (equal_ignoring_case(root_part, user_name)) {
    view.where = root::user;
  } else {
    return refused("unknown root \"" + root_part + "\"", true);
  }
  view.key = separator == std::string::npos ? "" : canonical_key(inside.substr(separator + 1));
  return view;
}

std::optional<std::uint32_t> parse_dword(const std::string& text) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  std::uint64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  if (number > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

line_view parse_entry(const std::string& line) {
  const auto equal = line.find('=');
  if (equal == std::string::npos) return refused("line is neither a key nor a value");
  const std::string rest = line.substr(equal + 1);
  const auto colon = rest.find(':');
  if (colon == std::string::npos) return refused("value without a type");
  const std::string tag = rest.substr(0, colon);
  const std::string data = rest.substr(colon + 1);
  line_view view;
  view.what = line_view::kind::entry;
  view.entry.name = line.substr(0, equal);
  if (tag == string_tag) {
    view.entry.type = value_type::string;
    view.entry.text = data;
  } else if (tag == dword_tag) {
    const auto number = parse_dword(data);
    if (!number) return refused("dword \"" + data + "\" is not a number from 0 to 4294967295");
    view.entry.type = value_type::dword;
    view.entry.number = *number;
  } else {
    return refused("unknown value type \"" + tag + "\"");
  }
  return view;
}

line_view parse_line(const std::string& line) {
  if (line.find('\0') != std::string::npos) return refused("line holds a NUL byte");
  const std::string trimmed = trim(line);
  if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') return {};
  if (trimmed[0] == '[') return parse_header(trimmed);
  return parse_entry(line);
}

// Every line's view in file order, with `section` the index of the key line
// that a value line belongs to. A value line outside any good key is refused.
struct placed_view {
  line_view view;
  std::optional<std::size_t> section;
};

std::vector<placed_view> view_lines(const document& doc) {
  std::vector<placed_view> views;
  views.reserve(doc.lines.size());
  std::optional<std::size_t> section;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    line_view view = parse_line(doc.lines[i]);
    if (view.header_like)
      section = view.what == line_view::kind::header ? std::optional(i) : std::nullopt;
    if (view.what == line_view::kind::entry && !section)
      view = refused("value outside of any good key");
    const std::optional<std::size_t> owner =
        view.what == line_view::kind::entry ? section : std::nullopt;
    views.push_back({std::move(view), owner});
  }
  return views;
}

bool same_key(const line_view& header, root where, const std::string& canonical) {
  return header.what == line_view::kind::header && header.where == where &&
         equal_ignoring_case(header.key, canonical);
}

std::string quoted(const std::string& line) {
  std::string shown = line.substr(0, max_quoted_line);
  std::replace(shown.begin(), shown.end(), '\0', '?');
  return shown.size() < line.size() ? shown + "..." : shown;
}

}  // namespace

document parse_document(const std::string& text) {
  document doc;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Every CR before the line feed belongs to the line end: one dropped per
    // rewrite would change the file each time it is saved.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    doc.lines.push_back(std::move(line));
    start = end + 1;
  }
  return doc;
}

std::string format_document(const document& doc) {
  std::string text;
  for (const std::string& line : doc.lines) text += line + "\n";
  return text;
}

std::string canonical_key(const std::string& sub_key) {
  std::string result;
  std::string part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!result.empty()) result += '\\';
    result += part;
    part.clear();
  };
  for (char c : sub_key) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return result;
}

std::string key_refusal(const std::string& sub_key) {
  if (has_line_break_or_nul(sub_key)) return "key path holds a line break or NUL byte";
  const std::string key = canonical_key(sub_key);
  if (!key.empty() &&
      (key.front() == ' ' || key.front() == '\t' || key.back() == ' ' || key.back() == '\t'))
    return "key path starts or ends with a blank";
  return {};
}

std::string value_refusal(const value& v) {
  if (has_line_break_or_nul(v.name) || v.name.find('=') != std::string::npos)
    return "value name \"" + quoted(v.name) + "\" holds '=', a line break or a NUL byte";
  if (!v.name.empty() && std::string("[#; \t").find(v.name.front()) != std::string::npos)
    return "value name \"" + quoted(v.name) + "\" starts with a blank, '[', '#' or ';'";
  if (v.type == value_type::string && has_line_break_or_nul(v.text))
    return "text of value \"" + quoted(v.name) + "\" holds a line break or NUL byte";
  return {};
}

std::optional<std::vector<value>> find_values(const document& doc, root where,
                                              const std::string& sub_key, const std::string& origin,
                                              problem_list& problems) {
  const std::string canonical = canonical_key(sub_key);
  const std::vector<placed_view> views = view_lines(doc);
  std::optional<std::vector<value>> found;
  auto refuse = [&](std::size_t i, const std::string& reason) {
    problems.push_back(origin + " line " + std::to_string(i + 1) + " refused (" + reason +
                       "): " + quoted(doc.lines[i]));
  };
  for (std::size_t i = 0; i < views.size(); ++i) {
    const line_view& view = views[i].view;
    if (view.what == line_view::kind::refused) {
      refuse(i, view.reason);
    } else if (same_key(view, where, canonical)) {
      if (!found) found.emplace();
    } else if (view.what == line_view::kind::entry &&
               same_key(views[*views[i].section].view, where, canonical)) {
      const bool duplicate = std::any_of(found->begin(), found->end(), [&](const value& v) {
        return equal_ignoring_case(v.name, view.entry.name);
      });
      if (duplicate) {
        refuse(i, "second value of that name in the key");
      } else {
        found->push_back(view.entry);
      }
    }
  }
  return found;
}

bool put_value(document& doc, root where, const std::string& sub_key, const value& v) {
  const std::string canonical = canonical_key(sub_key);
  const std::vector<placed_view> views = view_lines(doc);
  std::optional<std::size_t> first_section;
  std::size_t insert_at = 0;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const line_view& view = views[i].view;
    if (same_key(view, where, canonical) && !first_section) {
      first_section = i;
      insert_at = i + 1;
    }
    if (view.what != line_view::kind::entry) continue;
    if (!same_key(views[*views[i].section].view, where, canonical)) continue;
    if (equal_ignoring_case(view.entry.name, v.name)) {
      doc.lines[i] = format_value_line(v);
      return true;
    }
    if (views[i].section == first_section) insert_at = i + 1;
  }
  if (!first_section) return false;
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(insert_at),
                   format_value_line(v));
  return true;
}

void add_key(document& doc, root where, const std::string& sub_key) {
  const std::string canonical = canonical_key(sub_key);
  for (const std::string& line : doc.lines)
    if (same_key(parse_line(line), where, canonical)) return;
  doc.lines.push_back(header_for(where, sub_key));
}

}  // namespace platform::registry::detail
