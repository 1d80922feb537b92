/*
 * Turns authored JSON into Material values, from a resource file or from a field inside other
 * data. Check walks the members and returns the first problem as text; FromJson then reads them
 * without checking again, so Check has to pass first. Load runs both for a file and throws
 * DataError on failure. The field codec leaves that order to its caller and reports a resource
 * that fails to load through the ReadContext.
 */
#include "engine/render/material.h"

#include "engine/platform/files.h"

namespace engine {

Material Material::SkyGradient(const glm::vec4& top, const glm::vec4& horizon) {
  Material m(top, ShaderKind::SkyGradient);
  m.SetHorizonColor(horizon);
  return m;
}

glm::vec4 HexColor(std::string_view text) {
  glm::vec4 c(1.0f);
  detail::ParseHexColour(text, c);
  return c;
}

namespace {
[[nodiscard]] std::optional<std::string> CheckColor(const nlohmann::json& j) { return FieldCodec<glm::vec4>::Check(j); }
glm::vec4 ReadColor(const nlohmann::json& j) {
  glm::vec4 c(1.0f);
  ReadContext ctx;
  FieldCodec<glm::vec4>::Read(j, c, ctx);
  return c;
}
}  // namespace

// Stops at the first bad member and puts its quoted key before the message. An unknown key counts
// as a problem, so a new member needs a branch here as well as a line in FromJson.
std::optional<std::string> Material::Check(const nlohmann::json& d) {
  if (!d.is_object()) return "expected a material object, found " + detail::JsonKind(d);
  for (auto& [key, value] : d.items()) {
    std::optional<std::string> problem;
    if (key == "shader") {
      problem = FieldCodec<ShaderKind>::Check(value);
    } else if (key == "color" || key == "horizonColor") {
      problem = CheckColor(value);
    } else if (key == "doubleSided" || key == "transparent") {
      problem = FieldCodec<bool>::Check(value);
    } else if (key == "depthBias") {
      problem = FieldCodec<float>::Check(value);
    } else if (key == "underlay") {
      problem = FieldCodec<int>::Check(value);
    } else if (key == "name") {
      problem = FieldCodec<std::string>::Check(value);
    } else {
      problem = "unknown member (one of shader, color, horizonColor, doubleSided, transparent, depthBias, underlay, name)";
    }
    if (problem) return "\"" + key + "\": " + *problem;
  }
  return std::nullopt;
}

// Absent members keep the defaults of Material, and a "name" in the data wins over the argument.
Material Material::FromJson(const nlohmann::json& d, std::string name) {
  Material m;
  m.name_ = d.contains("name") ? d["name"].get<std::string>() : std::move(name);
  if (d.contains("shader")) {
    ReadContext ctx;
    FieldCodec<ShaderKind>::Read(d["shader"], m.shader_, ctx);
  }
  if (d.contains("color")) m.color_ = ReadColor(d["color"]);
  if (d.contains("horizonColor")) m.horizonColor_ = ReadColor(d["horizonColor"]);
  if (d.contains("doubleSided")) m.doubleSided_ = d["doubleSided"].get<bool>();
  if (d.contains("transparent")) m.forceTransparent_ = d["transparent"].get<bool>();
  if (d.contains("depthBias")) m.depthBias_ = d["depthBias"].get<float>();
  // The field is written directly, so this repeats the floor of SetUnderlay: -2 becomes 0.
  if (d.contains("underlay")) m.underlay_ = std::max(d["underlay"].get<int>(), 0);
  return m;
}

std::shared_ptr<Material> ResourceTraits<Material>::Load(const std::filesystem::path& file, std::string_view path) {
  auto text = ReadFileBounded(file, 1u << 20);
  if (!text) throw DataError(file.string() + ": " + text.error().message);
  // With exceptions turned off, bad JSON comes back as a discarded value, which lets the error
  // below name the file.
  nlohmann::json d = nlohmann::json::parse(*text, nullptr, false);
  if (d.is_discarded()) throw DataError(file.string() + ": not valid JSON");
  if (auto problem = Material::Check(d)) throw DataError(file.string() + ": material: " + *problem);
  return std::make_shared<Material>(Material::FromJson(d, std::string(path)));
}

std::optional<std::string> FieldCodec<std::shared_ptr<const Material>>::Check(const nlohmann::json& j, FieldUse) {
  if (j.is_null() || j.is_string()) return std::nullopt;
  if (j.is_object()) return Material::Check(j);
  return "expected a material path or object, found " + detail::JsonKind(j);
}

void FieldCodec<std::shared_ptr<const Material>>::Read(const nlohmann::json& j, std::shared_ptr<const Material>& v,
                                                      ReadContext& ctx) {
  if (j.is_null()) {
    v = nullptr;
  } else if (j.is_object()) {
    v = std::make_shared<Material>(Material::FromJson(j));
  } else {
    try {
      v = Resources::Load<Material>(j.get<std::string>());
    } catch (const DataError& e) {
      // When Load throws, v is not assigned and keeps its earlier value; the error goes to ctx
      // instead of leaving as an exception.
      ctx.Fail(e.what());
    }
    if (!v) ctx.Fail("no material resource \"" + j.get<std::string>() + "\"");
  }
}

}  // namespace engine
