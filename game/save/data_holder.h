#pragma once
#include <string>

#include "engine/serial/json_layout.h"

namespace Base {

// One entry of a save object: its name (the key) and its value, always text.
struct DataHolder {
  std::string Name;
  std::string Value;

  static void SerializedFields(engine::JsonLayout<DataHolder>& f) {
    f.Add("Name", &DataHolder::Name).Add("Value", &DataHolder::Value);
  }
  friend bool operator==(const DataHolder&, const DataHolder&) = default;
};

}  // namespace Base
