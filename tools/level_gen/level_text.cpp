#include <string>

#include "tools/level_gen/level_gen.h"

namespace {
using json = nlohmann::ordered_json;

// Compact JSON with a space after each colon and comma, as the shipped levels read.
void Compact(const json& j, std::string& out) {
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += json(it.key()).dump();
      out += ": ";
      Compact(it.value(), out);
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      Compact(j[i], out);
    }
    out += ']';
  } else {
    out += j.dump();
  }
}

// An object on one line, except that its children go one a line below it.
void Object(const json& o, int depth, std::string& out) {
  json head = o;
  head.erase("children");
  std::string line;
  Compact(head, line);
  const auto kids = o.find("children");
  if (kids == o.end()) {
    out += line;
    return;
  }
  line.pop_back();  // the closing brace
  out += line + (head.empty() ? "" : ", ") + "\"children\": [";
  const std::string indent(static_cast<std::size_t>(depth + 1) * 4, ' ');
  for (std::size_t i = 0; i < kids->size(); ++i) {
    out += "\n" + indent;
    Object((*kids)[i], depth + 1, out);
    if (i + 1 < kids->size()) out += ',';
  }
  out += "]}";
}
}  // namespace

std::string LevelFileText(const json& level) {
  std::string out;
  Object(level, 0, out);
  out += '\n';
  return out;
}
