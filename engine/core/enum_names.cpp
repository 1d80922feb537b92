/*
 * Splits an enumeration's member list into names, dropping whitespace and initialisers, so "A = 1,
 * B" gives "A" and "B".
 */
#include "engine/core/enum_names.h"

#include <cctype>

namespace engine::detail {

std::vector<std::string> SplitEnumMembers(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool skipping = false;  // after '=' until the next comma
  for (char c : text) {
    if (c == ',') {
      out.push_back(current);
      current.clear();
      skipping = false;
    } else if (c == '=') {
      skipping = true;
    } else if (!skipping && !std::isspace(static_cast<unsigned char>(c))) {
      current += c;
    }
  }
  // A trailing comma leaves nothing here, so it adds no empty name.
  if (!current.empty()) out.push_back(current);
  return out;
}

}  // namespace engine::detail
