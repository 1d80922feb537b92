#pragma once
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/field_codec.h"
#include "engine/platform/resources.h"

namespace engine {

// Lit: soft directional light plus ambient, fogged. Unlit: the colour as it is, fogged.
// SkyGradient: a vertical gradient from `color` (top) to `horizonColor`, for the sky.
BEELINE_ENUM(ShaderKind, int, Lit, Unlit, SkyGradient)

// How a surface is drawn. Colours are sRGB with straight alpha; an alpha below 1 (or
// `transparent`) puts the surface in the transparent pass, drawn back to front after every
// opaque surface. A renderer owns its own copy, so changing one renderer's material
// changes that object only.
class Material {
 public:
  Material() = default;
  explicit Material(const glm::vec4& color, ShaderKind shader = ShaderKind::Lit) : shader_(shader), color_(color) {}
  static Material SkyGradient(const glm::vec4& top, const glm::vec4& horizon);

  glm::vec4 color() const { return color_; }
  void SetColor(const glm::vec4& color) { color_ = color; }
  glm::vec4 horizonColor() const { return horizonColor_; }
  void SetHorizonColor(const glm::vec4& color) { horizonColor_ = color; }

  ShaderKind shader() const { return shader_; }
  void SetShader(ShaderKind shader) { shader_ = shader; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Both faces drawn (wings, flat cards); otherwise back faces are culled.
  bool doubleSided() const { return doubleSided_; }
  void SetDoubleSided(bool v) { doubleSided_ = v; }
  // Forces the transparent pass even at alpha 1 (a surface that fades in and out).
  bool forceTransparent() const { return forceTransparent_; }
  void SetForceTransparent(bool v) { forceTransparent_ = v; }
  bool isTransparent() const { return forceTransparent_ || color_.a < 0.999f; }
  // Pulls the surface towards the camera in depth, in units of the smallest depth step,
  // so a decal lying on another surface (the track on the ground) never z-fights.
  float depthBias() const { return depthBias_; }
  void SetDepthBias(float v) { depthBias_ = v; }
  // Above 0: a translucent surface lying on an opaque one (a shadow on the track), drawn
  // at the start of the transparent pass, lower layers first and each layer grouped by
  // mesh instead of sorted by distance. That is the same picture as long as nothing else
  // translucent lies under it and overlapping underlays of one layer share one colour
  // (layers of one colour blend alike in any order), in far fewer draws.
  int underlay() const { return underlay_; }
  void SetUnderlay(int layer) { underlay_ = std::max(layer, 0); }

  // A material from its JSON form:
  //   {"shader": "Lit", "color": "#RRGGBB[AA]", "horizonColor": ..., "doubleSided": false,
  //    "transparent": false, "depthBias": 0, "underlay": 0}
  // Returns the problem instead when the data is broken.
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& data);
  static Material FromJson(const nlohmann::json& data, std::string name = {});

 private:
  ShaderKind shader_ = ShaderKind::Lit;
  glm::vec4 color_{1.0f};
  glm::vec4 horizonColor_{1.0f};
  std::string name_;
  bool doubleSided_ = false;
  bool forceTransparent_ = false;
  float depthBias_ = 0.0f;
  int underlay_ = 0;
};

// "#RRGGBB[AA]" in authored data and code.
glm::vec4 HexColor(std::string_view text);

template <>
struct ResourceTraits<Material> {
  static constexpr const char* kExtension = ".json";
  // Throws DataError naming the file when the data is broken.
  static std::shared_ptr<Material> Load(const std::filesystem::path& file, std::string_view path);
};

// A material field in authored data: a resource path ("Materials/HoneySky") or an inline
// material object. Null leaves it empty.
template <>
struct FieldCodec<std::shared_ptr<const Material>> {
  static std::string Name() { return "material"; }
  [[nodiscard]] static std::optional<std::string> Check(const nlohmann::json& j, FieldUse = {});
  static void Read(const nlohmann::json& j, std::shared_ptr<const Material>& v, ReadContext& ctx);
};

}  // namespace engine
