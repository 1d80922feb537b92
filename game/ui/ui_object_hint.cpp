#include "game/ui/ui_object_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

BEELINE_COMPONENT(UI_ObjectHint, "UI_ObjectHint");

namespace {
namespace ui = engine::ui;
using engine::SceneObject;

constexpr float kMargin = 140.0f;  // reference pixels kept between a card's middle and the overlay's edges
constexpr glm::vec4 kCard{1.0f, 1.0f, 1.0f, 0.9f};
constexpr glm::vec4 kInk{0.165f, 0.165f, 0.165f, 0.85f};  // #2A2A2A, a ghost of the finger
constexpr glm::vec4 kSlider{0.91f, 0.27f, 0.435f, 1.0f};  // the sliding knock-back's red, #E8456F
constexpr glm::vec4 kBumper{1.0f, 0.886f, 0.478f, 1.0f};  // its yellow bumpers, #FFE27A
constexpr glm::vec4 kArrow{0.96f, 0.70f, 0.80f, 1.0f};  // the line the ball slides on
constexpr glm::vec4 kStreak{0.62f, 0.86f, 1.0f, 1.0f};  // the wind's streaks
constexpr glm::vec4 kBee{1.0f, 0.78f, 0.16f, 1.0f};      // the bee, a golden dot
constexpr glm::vec4 kPost{1.0f, 0.30f, 0.30f, 1.0f};     // a standing knock-back's red, #FF4D4D
constexpr glm::vec4 kCoin{1.0f, 0.79f, 0.24f, 1.0f};     // a coin's gold
constexpr glm::vec4 kRing{0.37f, 0.95f, 0.82f, 1.0f};    // the ring's glow, #5FF2D0
constexpr float kObjectTop = 2.6f;  // world units above a track object's foot: the top of its ball

using ui::CreateRectChild;

ui::Image& Shape(SceneObject& parent, const char* name, glm::vec2 size, glm::vec2 at, glm::vec4 colour, float radius) {
  auto& image = CreateRectChild(parent, name, size, at).AddComponent<ui::Image>();
  image.Color = colour;
  image.CornerRadius = radius;
  image.RaycastTarget = false;
  return image;
}

void Glyph(SceneObject& parent, const char* name, const char* text, float size, glm::vec2 at, glm::vec4 colour) {
  auto& t = CreateRectChild(parent, name, {size * 1.4f, size * 1.4f}, at).AddComponent<ui::Text>();
  t.Content = text;
  t.FontSize = size;
  t.Color = colour;
}

constexpr glm::vec2 kCardSize{300.0f, 180.0f};

// The card every pictogram stands on, anchored at the overlay's bottom left so that its
// place is set in reference pixels from there.
SceneObject& Card(SceneObject& holder, const char* name) {
  SceneObject& card = CreateRectChild(holder, name, kCardSize, {0, 0}, {0.0f, 0.0f});
  auto& image = card.AddComponent<ui::Image>();
  image.Color = kCard;
  image.CornerRadius = 24;
  image.RaycastTarget = false;
  return card;
}

// A knock-back that slides: the ball (its moving part) swings along the line of its sweep,
// and a finger waits in each outer lane, where the sweep never comes.
SceneObject& SlideBy(SceneObject& holder) {
  SceneObject& card = Card(holder, "SlideBy");
  Shape(card, "Sweep", {190, 10}, {0, 38}, kArrow, 5);
  SceneObject& ball = CreateRectChild(card, "Move", {64, 64}, {0, 38});
  auto& body = ball.AddComponent<ui::Image>();
  body.Color = kSlider;
  body.CornerRadius = 32;
  body.RaycastTarget = false;
  Shape(ball, "BumperLeft", {22, 16}, {-38, 0}, kBumper, 8);
  Shape(ball, "BumperRight", {22, 16}, {38, 0}, kBumper, 8);
  Glyph(card, "FingerLeft", "\u261D", 96, {-112, -40}, kInk);
  Glyph(card, "FingerRight", "\u261D", 96, {112, -40}, kInk);
  return card;
}

// A wind lane: its streaks (the moving part) drift across, and the finger holds the bee
// in its line against them.
SceneObject& LeanIn(SceneObject& holder) {
  SceneObject& card = Card(holder, "LeanIn");
  SceneObject& streaks = CreateRectChild(card, "Move", {220, 90}, {0, 38});
  for (int i = 0; i < 3; ++i)
    Shape(streaks, "Streak", {96, 10}, {-40.0f + 40.0f * static_cast<float>(i), 28.0f - 28.0f * static_cast<float>(i)}, kStreak, 5);
  Shape(card, "Bee", {40, 40}, {0, 30}, kBee, 20);
  Glyph(card, "Finger", "\u261D", 96, {0, -46}, kInk);
  return card;
}

// A gate: two balls either side of a gap with a line of coins through it, and the finger
// holding the bee in the middle.
SceneObject& ThreadGate(SceneObject& holder) {
  SceneObject& card = Card(holder, "ThreadGate");
  for (float side : {-1.0f, 1.0f}) Shape(card, "Post", {56, 56}, {side * 92.0f, 38}, kPost, 28);
  for (int i = 0; i < 3; ++i) Shape(card, "Coin", {26, 26}, {0, 4.0f + 34.0f * static_cast<float>(i)}, kCoin, 13);
  Glyph(card, "Finger", "\u261D", 96, {0, -50}, kInk);
  return card;
}

// A boosting ring: the hoop, the bee in its middle, and the finger steering for it (the
// moving part swings the finger gently about the middle).
SceneObject& FlyThrough(SceneObject& holder) {
  SceneObject& card = Card(holder, "FlyThrough");
  Shape(card, "Hoop", {104, 104}, {0, 36}, kRing, 52);
  Shape(card, "Hole", {72, 72}, {0, 36}, kCard, 36);
  Shape(card, "Bee", {34, 34}, {0, 36}, kBee, 17);
  SceneObject& finger = CreateRectChild(card, "Move", {100, 100}, {0, -46});
  Glyph(finger, "Finger", "\u261D", 96, {0, 0}, kInk);
  return card;
}

struct Builder {
  std::string_view name;
  SceneObject& (*build)(SceneObject& holder);
  float swing;  // of the moving part, as a share of the hints' swing
};
constexpr Builder kBuilders[] = {{"SlideBy", &SlideBy, 1.0f},
                                 {"LeanIn", &LeanIn, 0.6f},
                                 {"ThreadGate", &ThreadGate, 0.0f},
                                 {"FlyThrough", &FlyThrough, 0.25f}};

void CollectGraphics(engine::Transform& t, std::vector<ui::Graphic*>& out) {
  for (ui::Graphic* g : t.gameObject().GetComponents<ui::Graphic>()) out.push_back(g);
  for (engine::Transform* child : t.children()) CollectGraphics(*child, out);
}
}  // namespace

UI_ObjectHint* UI_ObjectHint::On(SceneObject& overlay) {
  if (auto* hints = overlay.GetComponent<UI_ObjectHint>()) return hints;
  return &overlay.AddComponent<UI_ObjectHint>();
}

UI_ObjectHint* UI_ObjectHint::Find(const engine::World& world) { return world.FindObjectOfType<UI_ObjectHint>(); }

const std::vector<std::string_view>& UI_ObjectHint::Names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Builder& b : kBuilders) out.push_back(b.name);
    return out;
  }();
  return names;
}

void UI_ObjectHint::Build() {
  if (holder_) return;
  // Over the overlay's own widgets, filling its rectangle; it never takes a touch.
  SceneObject& holder = gameObject().world().CreateObject("ObjectHints", &gameObject().transform());
  holder.AddComponent<ui::RectTransform>().Stretch();
  holder_ = &holder;
  pictograms_.clear();
  pictograms_.reserve(std::size(kBuilders));
  for (const Builder& b : kBuilders) {
    SceneObject& card = b.build(holder);
    Pictogram p;
    p.name = std::string(b.name);
    p.root = &card.transform();
    p.move = card.transform().Find("Move");
    p.swing = b.swing;
    std::vector<ui::Graphic*> found;
    CollectGraphics(card.transform(), found);
    for (ui::Graphic* g : found) p.graphics.push_back({g, g->Color.a});
    pictograms_.push_back(std::move(p));
  }
}

void UI_ObjectHint::Start() {
  Build();
  Apply();
}

bool UI_ObjectHint::Show(std::string_view hint, engine::Transform* object) {
  Build();
  auto it = std::find_if(pictograms_.begin(), pictograms_.end(), [&](const Pictogram& p) { return p.name == hint; });
  if (hint.empty() || it == pictograms_.end()) return false;
  shown_ = &*it;
  showing_ = it->name;
  object_ = object;
  clock_ = 0.0f;
  alpha_ = 0.0f;
  scale_ = 1.0f;
  parentMin_ = glm::vec2(0.0f);
  parentSize_ = glm::vec2(1080.0f, 1920.0f);
  if (const ui::Canvas* canvas = gameObject().GetComponentInParent<ui::Canvas>()) {
    scale_ = std::max(canvas->scaleFactor(), 1e-4f);
    parentSize_ = canvas->size();
  }
  if (holder_)
    if (auto rect = world().System<ui::UISystem>().ScreenRectOf(*holder_); rect && rect->width > 0.0f && rect->height > 0.0f) {
      parentMin_ = {rect->x, rect->y};
      parentSize_ = glm::vec2(rect->width, rect->height) / scale_;
    }
  Follow();
  Apply();
  return true;
}

void UI_ObjectHint::Follow() {
  // Beside the object as the camera sees it, else a little above the middle.
  glm::vec2 at{parentSize_.x * 0.5f, parentSize_.y * 0.55f};
  const engine::Transform* object = object_.get();
  const engine::Camera* camera = engine::Camera::main();
  if (object && camera) {
    const glm::vec2 screen = world().System<ui::UISystem>().screenSize();
    const glm::vec3 p = camera->WorldToScreenPoint(object->position() + glm::vec3(0.0f, kObjectTop, 0.0f), screen);
    if (p.z > 0.0f && std::isfinite(p.x) && std::isfinite(p.y))
      at = {(p.x - parentMin_.x) / scale_, parentSize_.y - (p.y - parentMin_.y) / scale_ + above + kCardSize.y * 0.5f};
  }
  const glm::vec2 lo{kMargin, kMargin};
  place_ = glm::clamp(at, lo, glm::max(parentSize_ - lo, lo));
  if (shown_ && shown_->root) {
    const glm::vec3 was = shown_->root->localPosition();
    shown_->root->SetLocalPosition({place_.x, place_.y, was.z});
  }
}

void UI_ObjectHint::LateUpdate() {
  if (!shown_) return;
  clock_ += engine::Time::deltaTime;
  const float fade = std::clamp(fadeTime, 0.0f, seconds * 0.5f);
  const float left = seconds - clock_;
  alpha_ = fade > 0.0f ? std::clamp(std::min(clock_, left) / fade, 0.0f, 1.0f) : (left > 0.0f ? 1.0f : 0.0f);
  if (engine::Transform* move = shown_->move.get()) {
    glm::vec3 p = move->localPosition();
    p.x = swing * shown_->swing * std::sin((period > 0.0f ? clock_ / period : 0.0f) * 6.2831853f);
    move->SetLocalPosition(p);
  }
  Follow();
  if (left <= 0.0f) {
    shown_ = nullptr;
    showing_.clear();
    object_ = nullptr;
    alpha_ = 0.0f;
  }
  Apply();
}

void UI_ObjectHint::Apply() {
  for (Pictogram& p : pictograms_) {
    const bool shown = &p == shown_;
    // A card not shown is not drawn at all, rather than drawn clear.
    if (engine::Transform* root = p.root.get(); root && root->gameObject().activeSelf() != shown) root->gameObject().SetActive(shown);
    if (!shown) continue;
    for (Faded& f : p.graphics)
      if (ui::Graphic* g = f.graphic.get()) g->Color.a = f.alpha * alpha_;
  }
}
