#include "engine/render/frame_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/draw_placement.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_scene.h"
#include "engine/render/sky.h"
#include "engine/render/text_mesh.h"

namespace engine {

void FramePlan::Clear() {
  hasCamera = false;
  instances.clear();
  ranges.clear();
  opaque.clear();
  transparent.clear();
  steps.clear();
  sprites.clear();
  texts.clear();
  streaks = {0, 0, 2};
  dots = {0, 0, 1};
  glows = {0, 0, 3};
  screen.clear();
  screenDraws.clear();
  keep.clear();
  opaqueCount = transparentCount = culled = 0;
}

namespace {

// The six planes of the view volume, each as (normal, distance) with the inside positive.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  std::array<glm::vec4, 6> p;
  glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
  glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
  glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
  glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
  p[0] = row3 + row0;
  p[1] = row3 - row0;
  p[2] = row3 + row1;
  p[3] = row3 - row1;
  p[4] = row3 + row2;
  p[5] = row3 - row2;
  for (auto& plane : p) plane /= glm::length(glm::vec3(plane));
  return p;
}

bool SphereVisible(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  return true;
}

// The size a coarser version is chosen by, in world units: across the round part where the
// mesh names its round axes (the widest of them as scaled), else the bounds' diagonal.
float DetailSize(const Mesh& m, const glm::mat4& model, float radius) {
  if (m.roundAxes == 0) return 2.0f * radius;
  const glm::vec3 extent = m.boundsMax() - m.boundsMin();
  float widest = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (m.roundAxes & (1u << i)) widest = std::max(widest, glm::length(glm::vec3(model[i])) * extent[i]);
  return widest;
}

float MaxScale(const glm::mat4& m) {
  return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

constexpr std::int64_t kEvictEvery = 120, kUnusedFrames = 600;

}  // namespace

const FramePlan& FramePlanner::Plan(World& world, glm::ivec2 size, glm::ivec4 view) {
  ++frame_;
  plan_.Clear();
  plan_.size = glm::max(size, glm::ivec2(1));
  plan_.view = view.z > 0 && view.w > 0 ? view : glm::ivec4(0, 0, plan_.size.x, plan_.size.y);
  RenderScene& scene = RenderScene::Of(world);
  worlds_.Reset();
  PlanView(scene);
  if (plan_.hasCamera) {
    CollectSurfaces(scene);
    SortOpaque();
    Batch(opaque_, 0, opaque_.size(), plan_.opaque);
    CollectTexts(scene);
    PlanTransparent();
    PlanEffects(scene);
  }
  PlanVignette(scene);
  PlanUi(world);
  if (frame_ % kEvictEvery == 0) {
    if (plan_.keep.empty()) KeepLayouts(scene);
    layouts_.Evict(frame_, kUnusedFrames);
    std::erase_if(texts_, [&](const auto& entry) { return frame_ - entry.second.lastUsed > kEvictEvery; });
  }
  return plan_;
}

void FramePlanner::PlanView(const RenderScene& scene) {
  const Camera* camera = scene.MainCamera();
  const Sky* sky = scene.CurrentSky();
  plan_.clear = sky ? sky->horizonColor() : camera ? camera->backgroundColor : Sky::DefaultMaterial().horizonColor();
  const Material& skyMat = sky && sky->material() ? *sky->material() : Sky::DefaultMaterial();
  plan_.skyTop = skyMat.color();
  plan_.skyHorizon = skyMat.horizonColor();
  // Beside a portrait view: the sky's colours, a little darker, so the view stands out.
  plan_.backdrop = glm::vec4(glm::vec3(glm::mix(plan_.skyTop, plan_.clear, 0.5f)) * 0.8f, 1.0f);
  if (!camera) return;
  plan_.hasCamera = true;
  const glm::ivec2 size(plan_.view.z, plan_.view.w);
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  view_ = camera->ViewMatrix();
  plan_.viewProj = camera->ProjectionMatrix(aspect) * view_;
  plan_.cameraPos = camera->transform().position();
  plan_.cameraForward = glm::normalize(camera->transform().forward());
  planes_ = FrustumPlanes(plan_.viewProj);
  depthStretch_ = std::max(1.0f, glm::length(glm::vec3(view_[0][2], view_[1][2], view_[2][2])));
  pixelsPerUnitAtDepth1_ =
      static_cast<float>(size.y) * 0.5f / std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)) * 0.5f);
  plan_.fogColor = sky ? glm::vec3(sky->horizonColor()) : glm::vec3(plan_.clear);
  plan_.fog = {1e9f, 0.0f};
  fogEnd_ = std::numeric_limits<float>::infinity();
  if (sky && sky->fog) {
    plan_.fog = {sky->fogStart, 1.0f / std::max(sky->fogEnd - sky->fogStart, 1e-3f)};
    fogEnd_ = std::max(sky->fogEnd, sky->fogStart);
  }
  plan_.toLight = {0.0f, 1.0f, 0.0f};
  plan_.lightColor = glm::vec3(0.0f);
  plan_.ambient = glm::vec3(1.0f);
  if (const DirectionalLight* light = scene.Light()) {
    plan_.toLight = -light->direction();
    plan_.ambient = glm::vec3(light->ambientColor) * std::clamp(light->ambient, 0.0f, 1.0f);
    plan_.lightColor = glm::vec3(light->color) * light->intensity * (1.0f - std::clamp(light->ambient, 0.0f, 1.0f));
  }
}

void FramePlanner::KeepLayouts(const RenderScene& scene) {
  for (const MeshRenderer* r : scene.List<MeshRenderer>().items())
    for (const std::shared_ptr<const Mesh>* m = &r->mesh(); *m; m = &(*m)->lowDetail) {
      layouts_.Get(*m, frame_);
      plan_.keep.push_back(m);
    }
}

void FramePlanner::CollectSurfaces(const RenderScene& scene) {
  opaque_.clear();
  transparent_.clear();
  underlays_.clear();
  // Room for every listed renderer, so a level's frames find their vectors big enough
  // however much of it comes into view.
  const std::size_t listed = scene.List<MeshRenderer>().items().size();
  if (listed != listedRenderers_) {
    listedRenderers_ = listed;
    opaque_.reserve(listed);
    transparent_.reserve(listed);
    underlays_.reserve(listed);
    ordered_.reserve(listed);
    tgroups_.reserve(listed);
    next_.reserve(listed);
    groups_.reserve(listed);
    plan_.instances.reserve(listed);
    plan_.keep.reserve(listed * 3);
    KeepLayouts(scene);
  }
  std::uint32_t order = 0;
  for (const MeshRenderer* r : scene.List<MeshRenderer>().items()) {
    if (r->isDestroyRequested() || !r->mesh() || r->mesh()->indices.empty()) continue;
    if (r->material().color().a <= 0.0f) continue;  // fully faded out: nothing to see
    Item item;
    item.order = order++;
    if (!MakeSurface(*r, item)) continue;
    const Material& mat = r->material();
    (!mat.isTransparent() ? opaque_ : mat.underlay() > 0 ? underlays_ : transparent_).push_back(item);
  }
  plan_.opaqueCount = static_cast<int>(opaque_.size());
}

// Fills in where the renderer stands and which mesh is drawn; false when nothing is.
bool FramePlanner::MakeSurface(const MeshRenderer& r, Item& item) {
  item.renderer = &r;
  const Mesh& m = *r.mesh();
  if (!Place(r, m, item.model)) {
    ++plan_.culled;
    return false;
  }
  const glm::vec3 centre = glm::vec3(item.model * glm::vec4((m.boundsMin() + m.boundsMax()) * 0.5f, 1.0f));
  const float radius = glm::length(m.boundsMax() - m.boundsMin()) * 0.5f * MaxScale(item.model);
  const float depth = (view_ * glm::vec4(centre, 1.0f)).z;
  // Out of view, or wholly past the end of the fog, where it would be drawn in the very
  // colour of the horizon behind it.
  if (!SphereVisible(planes_, centre, radius) || depth - radius > fogEnd_) {
    ++plan_.culled;
    return false;
  }
  item.depth = depth;
  item.radius = radius;
  const std::shared_ptr<const Mesh>* drawn = &r.mesh();
  const float pixels = DetailSize(m, item.model, radius) * pixelsPerUnitAtDepth1_ / std::max(depth, 1e-3f);
  while ((*drawn)->lowDetail && pixels < (*drawn)->lowDetailBelowPixels) drawn = &(*drawn)->lowDetail;
  item.mesh = drawn;
  item.layout = &layouts_.Get(*drawn, frame_);
  if (item.layout->count == 0) return false;
  const Material& mat = r.material();
  item.key = ((*drawn)->id() << 8) | (mat.doubleSided() ? 1u : 0u) | (mat.shader() == ShaderKind::Lit ? 2u : 0u);
  return true;
}

// The model matrix a renderer is drawn with; false for one placed at draw time whose
// bound lies out of view or past the fog, which is then not placed at all (the exact test
// would cull it too: its bounding sphere lies inside that bound).
bool FramePlanner::Place(const MeshRenderer& r, const Mesh& m, glm::mat4& model) {
  const Transform& t = r.transform();
  const DrawPlacement* placement = r.drawPlacement();
  const Transform* parent = t.parent();
  if (!placement || !parent) {
    model = worlds_.Of(t);
    return true;
  }
  const glm::mat4& toWorld = worlds_.Of(*parent);
  // No direction is stretched by the parent's matrix more than its Frobenius norm, so the
  // drawn sphere lies within `reach` of the parent's origin.
  const glm::vec3 c0(toWorld[0]), c1(toWorld[1]), c2(toWorld[2]);
  const float stretch = std::sqrt(glm::dot(c0, c0) + glm::dot(c1, c1) + glm::dot(c2, c2));
  const glm::vec3 size = glm::abs(t.localScale());
  const float most = std::max({size.x, size.y, size.z});
  const float meshReach = glm::length((m.boundsMin() + m.boundsMax()) * 0.5f) + glm::length(m.boundsMax() - m.boundsMin()) * 0.5f;
  const float reach = 1.001f * stretch * (placement->Reach(t) + most * meshReach);
  const glm::vec3 origin(toWorld[3]);
  if (!SphereVisible(planes_, origin, reach) || (view_ * glm::vec4(origin, 1.0f)).z - reach * depthStretch_ > fogEnd_) return false;
  model = toWorld * placement->DrawnLocal(t);
  return true;
}

// Order for the depth test to reject hidden fragments before they are shaded: things
// near the camera first, the big backdrop (track, ground) last, smallest of it first.
// Things of the same mesh and state stay together, so each group is one instanced
// draw; groups go by their nearest member.
void FramePlanner::SortOpaque() {
  constexpr float kBackdropRadius = 40.0f;
  groups_.clear();
  for (const Item& item : opaque_)
    if (item.radius <= kBackdropRadius) groups_.emplace_back(item.key, item.depth);
  std::sort(groups_.begin(), groups_.end());  // each key's nearest first
  for (Item& item : opaque_) {
    if (item.radius > kBackdropRadius) continue;
    auto it = std::lower_bound(groups_.begin(), groups_.end(), std::make_pair(item.key, -std::numeric_limits<float>::infinity()));
    item.groupDepth = it->second;
  }
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    const bool ba = a.radius > kBackdropRadius, bb = b.radius > kBackdropRadius;
    if (ba != bb) return bb;
    if (ba) return a.radius < b.radius;
    if (a.key != b.key) return a.groupDepth != b.groupDepth ? a.groupDepth < b.groupDepth : a.key < b.key;
    return a.depth < b.depth;
  });
}

void FramePlanner::CollectTexts(const RenderScene& scene) {
  std::uint32_t order = static_cast<std::uint32_t>(transparent_.size());
  for (const TextMesh* t : scene.List<TextMesh>().items()) {
    if (t->isDestroyRequested() || t->text.empty() || t->color.a <= 0.0f) continue;
    Item item;
    item.text = t;
    item.model = worlds_.Of(t->transform());
    item.depth = (view_ * item.model[3]).z;
    item.order = order++;
    if (item.depth < 0.0f) continue;
    transparent_.push_back(item);
  }
}

// Batches of consecutive items of the same mesh and render state; their instances go
// into the plan in the items' order.
void FramePlanner::Batch(const std::vector<Item>& items, std::size_t begin, std::size_t end, std::vector<SurfaceBatch>& out) {
  for (std::size_t i = begin; i < end;) {
    const Item& first = items[i];
    const Material& mat = first.renderer->material();
    std::size_t j = i + 1;
    while (j < end && items[j].key == first.key && items[j].renderer->material().depthBias() == mat.depthBias()) ++j;
    SurfaceBatch batch;
    batch.mesh = first.mesh;
    batch.firstInstance = static_cast<std::uint32_t>(plan_.instances.size());
    batch.instanceCount = static_cast<std::uint32_t>(j - i);
    batch.doubleSided = mat.doubleSided();
    batch.lit = mat.shader() == ShaderKind::Lit;
    batch.depthBias = mat.depthBias();
    for (std::size_t k = i; k < j; ++k) {
      glm::vec4 c = items[k].renderer->material().color();
      c.a = std::clamp(c.a, 0.0f, 1.0f);
      plan_.instances.push_back({items[k].model, c});
    }
    AddRanges(first, batch);
    out.push_back(batch);
    i = j;
  }
}

// The whole mesh; or, for one instance of a long mesh, the runs of its chunks in view.
void FramePlanner::AddRanges(const Item& item, SurfaceBatch& batch) {
  batch.firstRange = static_cast<std::uint32_t>(plan_.ranges.size());
  const auto& chunks = item.layout->chunks;
  if (batch.instanceCount != 1 || chunks.empty()) {
    plan_.ranges.push_back({0, item.layout->count});
    batch.rangeCount = 1;
    return;
  }
  const float scale = MaxScale(item.model);
  auto visible = [&](const MeshLayout::Chunk& k) {
    const glm::vec3 centre = glm::vec3(item.model * glm::vec4(k.centre, 1.0f));
    return SphereVisible(planes_, centre, k.radius * scale) &&
           glm::dot(centre - plan_.cameraPos, plan_.cameraForward) - k.radius * scale <= fogEnd_;
  };
  for (std::size_t c = 0; c < chunks.size();) {
    if (!visible(chunks[c])) {
      ++c;
      continue;
    }
    std::size_t e = c + 1;
    while (e < chunks.size() && visible(chunks[e])) ++e;
    plan_.ranges.push_back({chunks[c].first, chunks[e - 1].first + chunks[e - 1].count - chunks[c].first});
    c = e;
  }
  batch.rangeCount = static_cast<std::uint32_t>(plan_.ranges.size()) - batch.firstRange;
}

// Transparent surfaces and texts, far first; runs of surfaces between texts are batched
// in their sorted order, which instancing keeps.
void FramePlanner::PlanTransparent() {
  std::sort(transparent_.begin(), transparent_.end(),
            [](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth > b.depth : a.order < b.order; });
  plan_.transparentCount = static_cast<int>(transparent_.size() + underlays_.size());
  // Underlays first, by layer, and in each layer one batch for each mesh and state.
  if (!underlays_.empty()) {
    std::sort(underlays_.begin(), underlays_.end(), [](const Item& a, const Item& b) {
      const int la = a.renderer->material().underlay(), lb = b.renderer->material().underlay();
      if (la != lb) return la < lb;
      return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    Batch(underlays_, 0, underlays_.size(), plan_.transparent);
    plan_.steps.push_back({TransparentStep::Kind::Surfaces, 0, static_cast<std::uint32_t>(plan_.transparent.size())});
  }
  for (std::size_t i = 0; i < transparent_.size();) {
    if (transparent_[i].text) {
      const std::size_t before = plan_.texts.size();
      PlanTextMesh(*transparent_[i].text, transparent_[i].model);
      if (plan_.texts.size() > before)
        plan_.steps.push_back({TransparentStep::Kind::Text, static_cast<std::uint32_t>(before), 1});
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < transparent_.size() && transparent_[end].renderer) ++end;
    const auto first = static_cast<std::uint32_t>(plan_.transparent.size());
    GroupTransparent(i, end);
    Batch(ordered_, 0, ordered_.size(), plan_.transparent);
    plan_.steps.push_back({TransparentStep::Kind::Surfaces, first, static_cast<std::uint32_t>(plan_.transparent.size()) - first});
    i = end;
  }
}

bool FramePlanner::InView(const glm::vec3& centre, float radius) const { return SphereVisible(planes_, centre, radius); }

glm::vec4 FramePlanner::ScreenBounds(const glm::vec3& centre, float radius) const {
  glm::vec4 b(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 p = centre + radius * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
    const glm::vec4 clip = plan_.viewProj * glm::vec4(p, 1.0f);
    if (clip.w <= 1e-4f) return {-2.0f, -2.0f, 2.0f, 2.0f};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    b = {std::min(b.x, ndc.x), std::min(b.y, ndc.y), std::max(b.z, ndc.x), std::max(b.w, ndc.y)};
  }
  return b;
}

// Blending keeps its picture under any reordering of surfaces that cover no pixel in
// common, so a surface may be drawn together with an earlier one of its kind when nothing
// drawn between them overlaps it on screen; within a group the members stay far first.
void FramePlanner::GroupTransparent(std::size_t begin, std::size_t end) {
  tgroups_.clear();
  next_.assign(end - begin, ~0u);
  auto overlaps = [](const glm::vec4& a, const glm::vec4& b) { return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w; };
  for (std::size_t i = begin; i < end; ++i) {
    const Item& item = transparent_[i];
    const float bias = item.renderer->material().depthBias();
    const glm::vec4 bounds = ScreenBounds(glm::vec3(item.model * glm::vec4(((*item.mesh)->boundsMin() + (*item.mesh)->boundsMax()) * 0.5f, 1.0f)), item.radius);
    const auto index = static_cast<std::uint32_t>(i - begin);
    std::size_t g = tgroups_.size();
    while (g > 0) {
      Group& group = tgroups_[g - 1];
      if (group.key == item.key && group.depthBias == bias) break;
      if (overlaps(group.bounds, bounds)) {
        g = 0;
        break;
      }
      --g;
    }
    if (g == 0) {
      tgroups_.push_back({item.key, bias, bounds, index, index});
      continue;
    }
    Group& group = tgroups_[g - 1];
    next_[group.last] = index;
    group.last = index;
    group.bounds = {std::min(group.bounds.x, bounds.x), std::min(group.bounds.y, bounds.y), std::max(group.bounds.z, bounds.z),
                    std::max(group.bounds.w, bounds.w)};
  }
  ordered_.clear();
  for (const Group& group : tgroups_)
    for (std::uint32_t k = group.first; k != ~0u; k = next_[k]) ordered_.push_back(transparent_[begin + k]);
}

}  // namespace engine
