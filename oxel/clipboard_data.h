#pragma once

#include <string>

#include "oxel/xml_stream.h"

namespace oxel {

// What is copied: a type name that tells the pasting side what it holds
// ("text_type", "timeline containers", "keyframes copy", "calibration preset",
// "graph_modules") and an element tree with the content. A consumer pastes only
// records of its own type. Copies share the content and keep the id.
class clipboard_data {
 public:
  // Plain text: the content is one element tagged "text_value" holding the text.
  static constexpr const char* text_type = "text_type";
  static constexpr const char* text_value_tag = "text_value";

  // A new record with the next process-wide id and no content.
  explicit clipboard_data(std::string type_name);

  // Tells records apart; says nothing about their order across threads.
  int get_id() const { return id_; }
  const std::string& get_type_name() const { return type_name_; }
  xml_stream_ptr get_content() const { return content_; }
  void set_content(xml_stream_ptr content) { content_ = std::move(content); }

  // The text of a "text_type" record whose content is tagged "text_value"; empty otherwise.
  std::string get_text() const;

 private:
  int id_;
  std::string type_name_;
  xml_stream_ptr content_;
};

// A new "text_type" record holding the text.
clipboard_data make_text_record(const std::string& text);

}  // namespace oxel
