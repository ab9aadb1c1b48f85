#include "oxel/clipboard_data.h"

#include <atomic>

namespace oxel {
namespace {

std::atomic<int> next_record_id{0};

}  // namespace

clipboard_data::clipboard_data(std::string type_name)
    : id_(next_record_id.fetch_add(1, std::memory_order_relaxed)), type_name_(std::move(type_name)) {}

std::string clipboard_data::get_text() const {
  if (type_name_ != text_type || content_ == nullptr || content_->get_tag() != text_value_tag) return {};
  return content_->get_value_text();
}

clipboard_data make_text_record(const std::string& text) {
  clipboard_data record(clipboard_data::text_type);
  record.set_content(xml_stream::make_shared_element(clipboard_data::text_value_tag, text));
  return record;
}

}  // namespace oxel
