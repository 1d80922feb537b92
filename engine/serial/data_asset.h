#pragma once
#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/field_codec.h"
#include "engine/serial/json_text.h"
#include "engine/platform/resources.h"

namespace engine {

// A serializable asset of game data, authored as JSON in the built-in resources and
// changed only in memory at run time. Its serialized fields are written in declaration
// order and overwritten from JSON by member name (present members replace their
// fields, absent ones leave them, unknown ones are ignored).
//
// It is an Object, so a Ref<DataAsset> turns empty once the asset is destroyed.
class DataAsset : public Object {
 public:
  virtual nlohmann::ordered_json FieldsToJson() const = 0;
  // Leaves the asset untouched and returns the problem when a present member has the
  // wrong type (or, when `strict`, names no field).
  [[nodiscard]] virtual std::optional<std::string> OverwriteFromJson(const nlohmann::json& data, bool strict = false) = 0;
  // What makes the asset's current values unusable, judged after authored data is
  // loaded; nothing by default.
  [[nodiscard]] virtual std::optional<std::string> Problem() const { return std::nullopt; }

 protected:
  DataAsset() = default;
};

// Gives a data asset type the serializer from its field list (read in the asset form:
// enumerations by number, unknown members refused only when `strict`):
//   class MyAsset : public engine::SerializedAsset<MyAsset> {
//    public:
//     int Lives = 3;
//     static void Fields(engine::FieldList<MyAsset>& f) { f.Add("Lives", &MyAsset::Lives); }
//   };
template <class Derived>
class SerializedAsset : public DataAsset {
 public:
  nlohmann::ordered_json FieldsToJson() const override {
    return FieldCodec<Derived>::Write(static_cast<const Derived&>(*this));
  }
  [[nodiscard]] std::optional<std::string> OverwriteFromJson(const nlohmann::json& data, bool strict = false) override {
    return OverwriteFields(data, static_cast<Derived&>(*this), FieldUse::Asset(strict));
  }
};

std::string AssetToJsonText(const DataAsset& asset, JsonStyle style);
// Overwrites the asset from text that must hold a JSON object; returns the problem and
// leaves the asset untouched otherwise.
[[nodiscard]] std::optional<std::string> OverwriteAssetFromJsonText(DataAsset& asset, std::string_view text);

// A separate instance with the same serialized values, for code that changes an asset
// without touching the shared one in the resource cache.
template <class T>
  requires std::derived_from<T, DataAsset> && std::default_initializable<T>
std::unique_ptr<T> CloneAsset(const T& asset) {
  auto copy = std::make_unique<T>();
  // An asset reads back its own fields; one that does not is a fault in its type.
  if (auto problem = copy->OverwriteFromJson(nlohmann::json::parse(JsonToText(asset.FieldsToJson(), JsonStyle::Compact))))
    throw std::logic_error("An asset does not read back its own fields: " + *problem);
  return copy;
}

namespace detail {
// Reads and checks an authored asset file; throws DataError naming the file.
void LoadAuthoredAsset(DataAsset& asset, const std::filesystem::path& file);
}

// Data assets load from "<path>.json" through Resources::Load<T>. Authored data is held
// to a stricter standard than files written at run time: an unknown member or a value
// the asset calls a problem is an error that names the file.
template <class T>
  requires std::derived_from<T, DataAsset> && std::default_initializable<T>
struct ResourceTraits<T> {
  static constexpr const char* kExtension = ".json";
  static std::shared_ptr<T> Load(const std::filesystem::path& file, std::string_view) {
    auto asset = std::make_shared<T>();
    detail::LoadAuthoredAsset(*asset, file);
    return asset;
  }
};

}  // namespace engine
