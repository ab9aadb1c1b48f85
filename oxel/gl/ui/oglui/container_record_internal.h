#pragma once

#include <istream>
#include <string>

namespace oxel::oglui {
class container;
}

namespace oxel::oglui::detail {

// Reported as the place of a broken field, so a log points at the container reader.
inline constexpr const char* container_record_source = "oxel/gl/ui/oglui/container_impl";

// Deepest nesting of child records a container record may hold; a child
// deeper than that is skipped whole, so a crafted file cannot exhaust the stack.
inline constexpr int max_container_record_depth = 64;

// Reads the child of one <ii> element whose opening tag was taken: the
// item of the class its record opens with (the known classes, then the
// interface's item factory) reads its record and joins the parent. A child
// of no known class is skipped whole. The stream is left before "</ii>".
void read_record_child(container& parent, std::istream& in);

// Skips the element whose opening tag was just read, up to its closing tag
// ("<" becomes "</"), nested elements of the same tag included. It also stops,
// without taking it, at a "</ii>" that closes the enclosing element, so a
// child record without its closing tag costs only that child.
void skip_record_element(std::istream& in, const std::string& open_tag);

}  // namespace oxel::oglui::detail
