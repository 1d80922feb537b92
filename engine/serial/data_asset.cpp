/*
 * Turns data assets into JSON text and back, on top of the field serializer that each asset type
 * supplies. Text given at run time is read leniently and a problem comes back as a value, while an
 * authored file is read strictly and a problem is thrown as a DataError.
 */
#include "engine/serial/data_asset.h"

#include "engine/core/field_codec.h"
#include "engine/platform/files.h"

namespace engine {
namespace {
// Authored assets are small; the bound only keeps a mistaken file from being swallowed.
constexpr std::size_t kMaxAuthoredBytes = 16 * 1024 * 1024;
}  // namespace

std::string AssetToJsonText(const DataAsset& asset, JsonStyle style) { return JsonToText(asset.FieldsToJson(), style); }

std::optional<std::string> OverwriteAssetFromJsonText(DataAsset& asset, std::string_view text) {
  auto data = ParseJsonObject(text);
  if (!data) return data.error();
  return asset.OverwriteFromJson(*data);
}

namespace detail {
void LoadAuthoredAsset(DataAsset& asset, const std::filesystem::path& file) {
  auto text = ReadFileBounded(file, kMaxAuthoredBytes);
  if (!text) throw DataError(file.string() + ": " + text.error().message);
  auto data = ParseJsonObject(*text);
  if (!data) throw DataError(file.string() + ": " + data.error());
  if (auto problem = asset.OverwriteFromJson(*data, /*strict=*/true)) throw DataError(file.string() + ": " + *problem);
  // Comes last because Problem() judges the values now in the asset, so they are already
  // overwritten when this throws.
  if (auto problem = asset.Problem()) throw DataError(file.string() + ": " + *problem);
}
}  // namespace detail

}  // namespace engine
