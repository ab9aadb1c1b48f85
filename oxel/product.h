#pragma once

namespace oxel {

// Name and version the program reports in its log, event log and crash texts.
inline constexpr const char* product_name = "Varelo-Drevan";
inline constexpr const char* product_version = "9.1.8531";

}  // namespace oxel
