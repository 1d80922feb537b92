#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

// The placement of one UI object: canvas point = origin + scale * local point, where
// local points are relative to the object's pivot and its rectangle is [min, max].
struct UISystem::Frame {
  glm::vec2 origin{0};
  glm::vec2 scale{1};
  glm::vec2 min{0};
  glm::vec2 max{0};
  float canvasScale = 1;  // screen pixels per reference pixel
  glm::vec2 canvasSize{0};
  glm::vec2 viewOrigin{0};  // screen pixels of the view's top-left corner

  static Frame OfCanvas(const Canvas& c) {
    Frame f;
    const ScreenRect& view = c.world().System<UISystem>().view();
    f.viewOrigin = {view.x, view.y};
    f.canvasScale = c.scaleFactor();
    f.canvasSize = c.size();
    f.min = -f.canvasSize / 2.0f;
    f.max = f.canvasSize / 2.0f;
    return f;
  }

  Frame Child(const SceneObject& child, float extraScale = 1.0f) const {
    glm::vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, sizeDelta{0, 0};
    if (auto* rt = child.GetComponent<RectTransform>()) {
      anchorMin = rt->AnchorMin;
      anchorMax = rt->AnchorMax;
      pivot = rt->Pivot;
      sizeDelta = rt->SizeDelta;
    }
    const glm::vec2 parentSize = max - min;
    const glm::vec2 boxMin = min + parentSize * anchorMin;
    const glm::vec2 boxMax = min + parentSize * anchorMax;
    const glm::vec2 size = (boxMax - boxMin) + sizeDelta;
    const glm::vec2 anchorPoint = boxMin + (boxMax - boxMin) * pivot;
    const glm::vec2 pivotAt = anchorPoint + glm::vec2(child.transform().localPosition());
    Frame f = *this;
    f.origin = origin + scale * pivotAt;
    f.scale = scale * glm::vec2(child.transform().localScale()) * extraScale;
    f.min = -pivot * size;
    f.max = (glm::vec2(1) - pivot) * size;
    return f;
  }

  ScreenRect ToScreen() const {
    glm::vec2 a = origin + scale * min, b = origin + scale * max;
    glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    // Canvas space has its origin at the centre and +Y up.
    ScreenRect r;
    r.x = viewOrigin.x + (lo.x + canvasSize.x / 2) * canvasScale;
    r.y = viewOrigin.y + (canvasSize.y / 2 - hi.y) * canvasScale;
    r.width = (hi.x - lo.x) * canvasScale;
    r.height = (hi.y - lo.y) * canvasScale;
    return r;
  }
};

namespace {
bool Visible(const SceneObject& o) { return o.activeInHierarchy() && !o.isDestroyRequested(); }

const Canvas* LiveCanvasOn(const SceneObject& o) {
  auto* c = o.GetComponent<Canvas>();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

// The widget that takes a press on `o`: the nearest one on it or above it, up to the canvas.
Selectable* WidgetFor(const SceneObject& o, const SceneObject& canvasObject) {
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    for (auto* s : t->gameObject().GetComponents<Selectable>())
      if (s->isActiveAndEnabled()) return s;
    if (&t->gameObject() == &canvasObject) break;
  }
  return nullptr;
}
}  // namespace

ScreenRect PortraitView(glm::vec2 screen) {
  screen = glm::max(screen, glm::vec2(1.0f));
  if (screen.x <= screen.y * kWidestPortraitAspect) return {0.0f, 0.0f, screen.x, screen.y};
  const float width = std::round(screen.y * kWidestPortraitAspect);
  return {std::floor((screen.x - width) / 2.0f), 0.0f, width, screen.y};
}

void UISystem::SetScreenSize(float width, float height) {
  screen_ = {std::max(width, 1.0f), std::max(height, 1.0f)};
  SetView({0.0f, 0.0f, screen_.x, screen_.y});
}

void UISystem::SetView(const ScreenRect& view) {
  view_ = {view.x, view.y, std::max(view.width, 1.0f), std::max(view.height, 1.0f)};
  for (auto& s : safeAreas_)
    if (s) s->Apply();
}

void UISystem::SetSafeArea(float x, float y, float width, float height) {
  safeArea_ = glm::vec4(x, y, std::max(width, 0.0f), std::max(height, 0.0f));
  for (auto& s : safeAreas_)
    if (s) s->Apply();
}

void UISystem::ResetSafeArea() {
  safeArea_.reset();
  for (auto& s : safeAreas_)
    if (s) s->Apply();
}

glm::vec4 UISystem::safeArea() const { return safeArea_ ? *safeArea_ : glm::vec4(0, 0, screen_.x, screen_.y); }

void UISystem::AddCanvas(Canvas& c) {
  for (auto& r : canvases_)
    if (r == &c) return;
  canvases_.emplace_back(&c);
}
void UISystem::RemoveCanvas(Canvas& c) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r == &c; });
}
void UISystem::AddSafeArea(SafeArea& s) {
  for (auto& r : safeAreas_)
    if (r == &s) return;
  safeAreas_.emplace_back(&s);
}
void UISystem::RemoveSafeArea(SafeArea& s) {
  std::erase_if(safeAreas_, [&](const Ref<SafeArea>& r) { return !r || r == &s; });
}

// Canvases that are not inside another canvas, in drawing order, in a buffer kept between
// calls (no user code runs while one is walked).
const std::vector<Canvas*>& UISystem::RootCanvases() const {
  std::vector<Canvas*>& roots = roots_;
  roots.clear();
  for (auto& r : canvases_) {
    Canvas* c = r.get();
    if (!c || !c->isActiveAndEnabled() || c->gameObject().isDestroyRequested()) continue;
    bool nested = false;
    for (const Transform* t = c->transform().parent(); t && !nested; t = t->parent())
      nested = LiveCanvasOn(t->gameObject()) != nullptr;
    if (!nested) roots.push_back(c);
  }
  // A stable insertion sort: a handful of canvases, and no buffer to allocate.
  for (std::size_t i = 1; i < roots.size(); ++i)
    for (std::size_t j = i; j > 0 && roots[j]->SortOrder < roots[j - 1]->SortOrder; --j) std::swap(roots[j], roots[j - 1]);
  return roots;
}

std::optional<ScreenRect> UISystem::ScreenRectOf(const SceneObject& object) const {
  const Canvas* canvas = nullptr;
  const Transform* root = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (auto* c = LiveCanvasOn(t->gameObject())) {
      canvas = c;  // the outermost canvas is the root
      root = t;
    }
  if (!canvas) return std::nullopt;
  // From the root canvas down to the object, on the stack: this runs while a level plays
  // (a hint placed, a press), where nothing may allocate.
  auto frameOf = [&](auto& self, const Transform* t) -> Frame {
    if (t == root) return Frame::OfCanvas(*canvas);
    return self(self, t->parent()).Child(t->gameObject());
  };
  return frameOf(frameOf, &object.transform()).ToScreen();
}

bool UISystem::HitIn(const SceneObject& o, const Frame& frame, const Canvas& canvas, const glm::vec2& point,
                     Hit& out) const {
  // The exact reverse of drawing order: later children first, then the object itself.
  const auto& children = o.transform().children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const SceneObject& child = (*it)->gameObject();
    if (!Visible(child)) continue;
    if (HitIn(child, frame.Child(child), canvas, point, out)) return true;
  }
  // Walked in place rather than gathered into a list first, which allocated on every press.
  const auto& components = o.components();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if ((*it)->isDestroyRequested()) continue;
    const auto* g = dynamic_cast<const Graphic*>(it->get());
    if (!g) continue;
    if (!g->RaycastTarget || !g->enabled()) continue;
    if (!frame.ToScreen().Contains(point)) return false;
    out.graphic = g;
    Selectable* s = WidgetFor(o, canvas.gameObject());
    out.selectable = s && s->Interactable && InputGroup::AllowsInput(s->gameObject()) ? s : nullptr;
    return true;
  }
  return false;
}

UISystem::Hit UISystem::HitAt(const glm::vec2& screen) const {
  Hit hit;
  if (!view_.Contains(screen)) return hit;
  // Read in place: a hit test changes no canvas, and a copy was an allocation a press.
  const auto& roots = RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    const SceneObject& root = (*it)->gameObject();
    if (HitIn(root, Frame::OfCanvas(**it), **it, screen, hit)) return hit;
  }
  return hit;
}

Selectable* UISystem::SelectableAt(const glm::vec2& screen) const { return HitAt(screen).selectable; }
const Graphic* UISystem::GraphicAt(const glm::vec2& screen) const { return HitAt(screen).graphic; }

void UISystem::Draw(const SceneObject& o, const Frame& frame, const Canvas& canvas, bool pressedAbove,
                    std::vector<DrawItem>& out) const {
  const Button* button = o.GetComponent<Button>();
  const bool pressedHere = button && button->isActiveAndEnabled() && button->pressed();
  Frame f = frame;
  if (pressedHere) f.scale *= button->PressedScale;
  const ScreenRect rect = f.ToScreen();
  // Parked menus lie off screen; their children may not, so only the item is skipped.
  const bool onScreen = rect.x < view_.x + view_.width && rect.y < view_.y + view_.height && rect.x + rect.width > view_.x &&
                        rect.y + rect.height > view_.y;
  for (const auto& component : o.components()) {
    const auto* g = dynamic_cast<const Graphic*>(component.get());
    if (!g || g->isDestroyRequested() || !g->enabled() || !onScreen) continue;
    DrawItem item;
    item.graphic = g;
    item.rect = rect;
    item.color = g->Color;
    if (pressedHere) item.color = glm::vec4(glm::vec3(g->Color) * button->PressedTint, g->Color.a);
    item.pressed = pressedHere || pressedAbove;
    item.canvas = &canvas;
    if (auto* text = dynamic_cast<const Text*>(g)) {
      item.kind = DrawItem::Kind::Text;
      item.text = text;
      item.fontSize = text->FontSize * f.canvasScale * std::abs(f.scale.y);
      item.alignment = text->Alignment;
    } else if (auto* image = dynamic_cast<const Image*>(g)) {
      item.cornerRadius = image->CornerRadius * f.canvasScale * std::min(std::abs(f.scale.x), std::abs(f.scale.y));
    }
    out.push_back(item);
  }
  for (Transform* child : o.transform().children()) {
    const SceneObject& c = child->gameObject();
    if (Visible(c)) Draw(c, f.Child(c), canvas, pressedHere || pressedAbove, out);
  }
}

void UISystem::CollectDrawItems(std::vector<DrawItem>& out) const {
  for (Canvas* c : RootCanvases()) {
    const SceneObject& root = c->gameObject();
    const Frame f = Frame::OfCanvas(*c);
    // The canvas object itself may carry a backdrop.
    Draw(root, f, *c, false, out);
  }
}

void UISystem::DispatchPending() {
  if (queue_.empty()) return;
  // The pending events and a spare buffer trade places, so the queue keeps its room and a
  // pointer event a frame allocates nothing. Events queued by a handler meanwhile wait in
  // queue_ for the next dispatch, as before.
  std::vector<Event> events = std::move(spare_);
  events.clear();
  events.swap(queue_);
  for (const Event& e : events) Dispatch(e);
  events.clear();
  spare_ = std::move(events);
}

void UISystem::Dispatch(const Event& e) {
  auto eventFor = [&](Selectable& s, bool inside) {
    PointerEvent pe;
    pe.screen = e.at;
    pe.inside = inside;
    if (auto r = ScreenRectOf(s.gameObject()); r && r->width > 0 && r->height > 0)
      pe.normalized = {(e.at.x - r->x) / r->width, 1.0f - (e.at.y - r->y) / r->height};
    return pe;
  };
  switch (e.kind) {
    case Kind::Down: {
      if (Selectable* old = pressed_.get()) old->pressed_ = false;
      Selectable* s = HitAt(e.at).selectable;
      pressed_ = Ref<Selectable>(s);
      if (!s) return;
      s->pressed_ = true;
      s->OnPointerDown(eventFor(*s, true));
      return;
    }
    case Kind::Move: {
      Selectable* s = pressed_.get();
      if (!s) return;
      const bool inside = HitAt(e.at).selectable == s;
      s->pressed_ = inside;
      s->OnPointerDrag(eventFor(*s, inside));
      return;
    }
    case Kind::Up: {
      Selectable* s = pressed_.get();
      pressed_.reset();
      if (!s) return;
      const bool inside = HitAt(e.at).selectable == s;
      s->pressed_ = false;
      const PointerEvent pe = eventFor(*s, inside);
      s->OnPointerUp(pe);
      if (inside && s->Interactable && s->isActiveAndEnabled()) s->OnPointerClick(pe);
      return;
    }
  }
}

}  // namespace engine::ui
