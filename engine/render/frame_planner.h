#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/font.h"
#include "engine/render/frame_plan.h"
#include "engine/render/mesh_layout.h"
#include "engine/render/world_matrix_cache.h"
#include "engine/ui/ui_system.h"

namespace engine {

class World;
class RenderScene;
class MeshRenderer;
class TextMesh;

// Decides what a World's frame draws, from the components listed in its RenderScene and
// the UI's draw items: the camera and its view, culling against the view and the fog,
// the level of detail, the order (opaque near first and grouped by mesh, transparent far
// first) and the instanced batches; the particles, trails and texts as sprite vertices;
// the vignette and the UI as screen draws. No GL: a plan is made without a context and
// drawn by GlRenderer::Execute. Once warm a frame allocates nothing.
class FramePlanner {
 public:
  // `view` is the part of the target drawn in (x, y from the top left, width, height); an
  // empty one is the whole target.
  const FramePlan& Plan(World& world, glm::ivec2 size, glm::ivec4 view = glm::ivec4(0));
  const FramePlan& plan() const { return plan_; }

 private:
  // A surface or text to draw this frame, and where it stands from the camera.
  struct Item {
    const MeshRenderer* renderer = nullptr;
    const TextMesh* text = nullptr;
    const std::shared_ptr<const Mesh>* mesh = nullptr;  // the level of detail drawn
    const MeshLayout* layout = nullptr;
    glm::mat4 model{1.0f};
    float depth = 0.0f;
    float radius = 0.0f;      // of the bounding sphere, world units
    float groupDepth = 0.0f;  // the nearest of its group
    std::uint64_t key = 0;    // mesh and render state: equal keys draw as one batch
    std::uint32_t order = 0;  // in the listing, to keep equal depths in order
  };

  void PlanView(const RenderScene& scene);
  void CollectSurfaces(const RenderScene& scene);
  // Keeps the layout of every listed mesh and each of its levels of detail, so that one
  // coming into view, or nearer, mid-level costs no allocation; done when the listing
  // changes and before each eviction.
  void KeepLayouts(const RenderScene& scene);
  bool MakeSurface(const MeshRenderer& r, Item& item);
  bool Place(const MeshRenderer& r, const Mesh& m, glm::mat4& model);
  void SortOpaque();
  void CollectTexts(const RenderScene& scene);
  void Batch(const std::vector<Item>& items, std::size_t begin, std::size_t end, std::vector<SurfaceBatch>& out);
  void AddRanges(const Item& item, SurfaceBatch& batch);
  void PlanTransparent();
  // Puts the run [begin, end) of transparent surfaces (far first) into `ordered_`, each
  // moved up to the last earlier one of its mesh and state unless a surface between them
  // covers part of the same screen: the same picture in fewer draws.
  void GroupTransparent(std::size_t begin, std::size_t end);
  // The part of the screen a sphere may cover, in normalised device coordinates
  // (min x, min y, max x, max y); all of it when the sphere reaches behind the camera.
  glm::vec4 ScreenBounds(const glm::vec3& centre, float radius) const;
  void PlanTextMesh(const TextMesh& t, const glm::mat4& model);
  // The layout of a text, laid out again only when its content or size changes.
  const Font::Layout& LayOut(const void* owner, const Font& font, std::string_view text, float pixelSize, float align);
  void PlanEffects(const RenderScene& scene);
  bool InView(const glm::vec3& centre, float radius) const;
  void PlanVignette(const RenderScene& scene);
  void PlanUi(World& world);

  FramePlan plan_;
  MeshLayoutCache layouts_;
  std::int64_t frame_ = 0;
  std::size_t listedRenderers_ = static_cast<std::size_t>(-1);
  std::size_t listedGlows_ = 0;
  glm::mat4 view_{1.0f};
  std::array<glm::vec4, 6> planes_{};  // of the view, inside positive
  float fogEnd_ = 0.0f;                // view depth past which everything is fog
  float depthStretch_ = 1.0f;          // at least 1, and at least how much the view stretches depth
  float pixelsPerUnitAtDepth1_ = 1.0f;
  std::vector<Item> opaque_, transparent_, underlays_, ordered_;
  struct Group {
    std::uint64_t key = 0;
    float depthBias = 0.0f;
    glm::vec4 bounds{0.0f};          // of all its members
    std::uint32_t first = 0, last = 0;  // members, linked through next_
  };
  std::vector<Group> tgroups_;
  std::vector<std::uint32_t> next_;
  std::vector<std::pair<std::uint64_t, float>> groups_;
  std::vector<ui::DrawItem> uiItems_;
  WorldMatrixCache worlds_;
  struct TextLayout {
    std::string text;
    float pixelSize = 0.0f, align = 0.0f;
    Font::Layout layout;
    std::int64_t lastUsed = 0;
  };
  std::unordered_map<const void*, TextLayout> texts_;
};

// Screen draws for the UI and overlays, appended to `vertices` and `draws`.
void PlanScreenRect(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, glm::vec2 min, glm::vec2 max,
                     float radius, const glm::vec4& color, float softness = 1.0f);
void PlanScreenText(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, std::string_view utf8, glm::vec2 pen,
              float pixelSize, const glm::vec4& color, float align = 0.0f, float outline = 0.0f,
              const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));
void PlanScreenTextInRect(std::vector<ScreenVertex>& vertices, std::vector<ScreenDraw>& draws, std::string_view utf8, glm::vec2 min,
                    glm::vec2 max, float pixelSize, const glm::vec4& color, glm::vec2 align, float outline = 0.0f,
                    const glm::vec4& outlineColor = glm::vec4(0, 0, 0, 1));

}  // namespace engine
