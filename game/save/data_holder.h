#pragma once
#include <string>

#include "engine/core/field_codec.h"

namespace Base {

// One entry of a save object: its name (the key) and its value, always text.
struct DataHolder {
  std::string Name;
  std::string Value;

  static void Fields(engine::FieldList<DataHolder>& f) {
    f.Add("Name", &DataHolder::Name).Add("Value", &DataHolder::Value);
  }
  friend bool operator==(const DataHolder&, const DataHolder&) = default;
};

}  // namespace Base
