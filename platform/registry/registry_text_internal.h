#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

// The text form of the registry file, kept as its lines so that a rewrite
// leaves comments and refused lines as they were:
//   # comment
//   [machine\Software\Tavix\software\varelo_drevan]
//   ProjectsDir=string:/home/me/shows
//   MMTaskbarEnabled=dword:0
namespace platform::registry::detail {

// A bigger file is not read (and never rewritten).
inline constexpr std::size_t max_file_bytes = 1u << 20;

struct document {
  std::vector<std::string> lines;
};

// Lines of a text, without their "\n" or "\r\n" ends.
document parse_document(const std::string& text);
std::string format_document(const document& doc);

// The key path with '\' between its parts; '/' is read as a separator too and
// empty parts are dropped.
std::string canonical_key(const std::string& sub_key);

// Why a key or value cannot be stored in the file; empty when it can.
std::string key_refusal(const std::string& sub_key);
std::string value_refusal(const value& v);

// The values of the key in file order, first of each name only; nothing when
// no section names the key. Refused lines anywhere in the file are described
// in `problems` (prefixed with `origin` and the line number).
std::optional<std::vector<value>> find_values(const document& doc, root where,
                                              const std::string& sub_key, const std::string& origin,
                                              problem_list& problems);

// Replaces the first value of that name in the key or appends it to the key's
// first section. False when no section names the key.
bool put_value(document& doc, root where, const std::string& sub_key, const value& v);

// Appends an empty section for the key unless one exists.
void add_key(document& doc, root where, const std::string& sub_key);

}  // namespace platform::registry::detail
