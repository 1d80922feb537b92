#include "engine/app/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/frame_capture.h"
#include "engine/app/pointer_to_ui.h"
#include "engine/app/web/web_storage.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/render/gl.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

KeyCode MapKey(const char* key) {
  struct Name {
    const char* key;
    KeyCode code;
  };
  static constexpr Name kNames[] = {
      {"ArrowLeft", KeyCode::LeftArrow}, {"ArrowRight", KeyCode::RightArrow}, {"ArrowUp", KeyCode::UpArrow},
      {"ArrowDown", KeyCode::DownArrow}, {"a", KeyCode::A},                   {"d", KeyCode::D},
      {"w", KeyCode::W},                 {"s", KeyCode::S},                   {" ", KeyCode::Space},
      {"Enter", KeyCode::Return},        {"Escape", KeyCode::Escape},
  };
  for (const Name& n : kNames)
    if (std::strcmp(n.key, key) == 0) return n.code;
  return KeyCode::None;
}

WebBackend* Self(void* user) { return static_cast<WebBackend*>(user); }

// Nothing is taken in while the game is paused for lost graphics: the player sees no game.
InputSystem* InputOf(void* user) {
  World* w = Self(user)->world();
  return w && !Self(user)->contextLost() ? &w->System<InputSystem>() : nullptr;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
  InputSystem* input = InputOf(user);
  if (!input) return EM_TRUE;
  const float r = Self(user)->pixelRatio();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const glm::vec2 p(static_cast<float>(t.targetX) * r, static_cast<float>(t.targetY) * r);
    const auto id = static_cast<std::int64_t>(t.identifier);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) input->TouchDown(id, p);
    else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) input->TouchMove(id, p);
    else input->TouchUp(id, p);
  }
  return EM_TRUE;  // handled: the page makes no mouse events from it
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
  InputSystem* input = InputOf(user);
  if (!input) return EM_TRUE;
  const float r = Self(user)->pixelRatio();
  const glm::vec2 p(static_cast<float>(e->targetX) * r, static_cast<float>(e->targetY) * r);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    input->PointerMove(p);
  } else if (e->button == 0) {
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) input->PointerDown(p);
    else input->PointerUp(p);
  } else if (e->button == 1 || e->button == 2) {
    // The browser counts the middle button 1 and the right one 2.
    input->MouseButton(e->button == 2 ? 1 : 2, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  }
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
  InputSystem* input = InputOf(user);
  const KeyCode k = MapKey(e->key);
  if (!input || k == KeyCode::None) return EM_FALSE;  // the page's own keys keep working
  if (!e->repeat) input->Key(k, type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
  Self(user)->OnVisibility(e->hidden != 0);
  return EM_FALSE;
}

// True: the page's default (Chrome's placeholder and a context that never comes back) is
// prevented, so the browser may restore it.
EM_BOOL ContextLostEvent(int, const void*, void* user) {
  Self(user)->OnContextLost();
  return EM_TRUE;
}

EM_BOOL ContextRestoredEvent(int, const void*, void* user) {
  Self(user)->OnContextRestored();
  return EM_TRUE;
}

void ShowNotice(const char* key, const char* text) {
  EM_ASM({ if (Module.showNotice) Module.showNotice(UTF8ToString($0), UTF8ToString($1)); }, key, text);
}

const char* OnBeforeUnload(int, const void*, void* user) {
  Self(user)->OnLeave();
  return nullptr;  // no prompt
}

// The Vibration API, where the browser has one (Chrome on Android does; Safari and the
// desktop browsers' Firefox do not): without it Haptics keeps no backend, so the game
// asks for nothing. The API has no strength, only a length.
void UseBrowserVibration() {
  const bool has = EM_ASM_INT({ return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function'; });
  if (!has) return;
  // Before the page's first tap or key Chrome refuses the call and logs an error for each;
  // a player has tapped start by then, a page the autopilot plays may not have been touched.
  Haptics::SetBackend([](int milliseconds, float) {
    EM_ASM({ if (!navigator.userActivation || navigator.userActivation.hasBeenActive) navigator.vibrate($0); }, milliseconds);
  });
}

EM_BOOL OnResizeEvent(int, const EmscriptenUiEvent*, void* user) {
  Self(user)->OnLayoutChange();
  return EM_FALSE;
}

EM_BOOL OnOrientationEvent(int, const EmscriptenOrientationChangeEvent*, void* user) {
  Self(user)->OnLayoutChange();
  return EM_FALSE;
}

// The part of the canvas outside the page's env(safe-area-inset-*) (the notch, the status
// bar, the home bar, the rounded corners) in CSS pixels from the canvas's top-left: left,
// top, right, bottom. CSS alone knows the insets, so a hidden element padded by them is
// measured; it is made on the first call, its rule first in the page so that the page's
// own sheets may say otherwise. The insets are the viewport's: a canvas that leaves a
// margin at a side is cut only by what reaches into it.
EM_JS(void, beeline_page_safe_rect, (const char* canvas, double* rect), {
  var out = rect >> 3;
  var c = document.querySelector(UTF8ToString(canvas));
  if (!c) return;
  var probe = document.getElementById('beeline-safe-area');
  if (!probe) {
    var style = document.createElement('style');
    style.textContent = '#beeline-safe-area { position: fixed; left: 0; top: 0; width: 0; height: 0; ' +
                        'visibility: hidden; pointer-events: none; padding: env(safe-area-inset-top, 0px) ' +
                        'env(safe-area-inset-right, 0px) env(safe-area-inset-bottom, 0px) env(safe-area-inset-left, 0px); }';
    document.head.insertBefore(style, document.head.firstChild);
    probe = document.createElement('div');
    probe.id = 'beeline-safe-area';
    document.body.appendChild(probe);
  }
  var s = getComputedStyle(probe);
  var px = function(v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n : 0; };
  var r = c.getBoundingClientRect();
  HEAPF64[out] = Math.max(px(s.paddingLeft) - r.left, 0);
  HEAPF64[out + 1] = Math.max(px(s.paddingTop) - r.top, 0);
  HEAPF64[out + 2] = Math.min(window.innerWidth - px(s.paddingRight) - r.left, r.width);
  HEAPF64[out + 3] = Math.min(window.innerHeight - px(s.paddingBottom) - r.top, r.height);
});

glm::dvec4 PageSafeRect(const char* canvas) {
  double out[4] = {0, 0, 1e9, 1e9};  // no canvas: nothing is cut
  beeline_page_safe_rect(canvas, out);
  return {out[0], out[1], out[2], out[3]};
}

}  // namespace

Result<std::unique_ptr<WebBackend>> WebBackend::Create(const std::string& canvas) {
  std::unique_ptr<WebBackend> b(new WebBackend(canvas));
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.antialias = EM_TRUE;
  a.preserveDrawingBuffer = EM_TRUE;  // pixels stay readable after the frame (tests, screenshots)
  b->UpdateSize();
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas.c_str(), &a);
  if (ctx <= 0) return Fail("this browser has no WebGL 2");
  b->context_ = static_cast<int>(ctx);
  emscripten_webgl_make_context_current(ctx);
  try {
    b->renderer_ = std::make_shared<GlRenderer>();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  b->RegisterEvents();
  UseBrowserVibration();
  return b;
}

WebBackend::~WebBackend() {
  Haptics::SetBackend(nullptr);
  if (context_ > 0) {
    renderer_.reset();
    emscripten_webgl_destroy_context(context_);
  }
}

void WebBackend::RegisterEvents() {
  const char* c = canvas_.c_str();
  emscripten_set_touchstart_callback(c, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(c, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(c, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(c, this, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_webglcontextlost_callback(c, this, EM_FALSE, ContextLostEvent);
  emscripten_set_webglcontextrestored_callback(c, this, EM_FALSE, ContextRestoredEvent);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibilityChange);
  emscripten_set_beforeunload_callback(this, OnBeforeUnload);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnResizeEvent);
  emscripten_set_orientationchange_callback(this, EM_FALSE, OnOrientationEvent);
}

void WebBackend::OnLayoutChange() { safeAreaDirty_ = true; }

void WebBackend::UpdateSafeArea() {
  safeAreaDirty_ = false;
  if (!world_) return;
  const glm::dvec4 css = PageSafeRect(canvas_.c_str());
  const glm::dvec2 size(drawable_);
  // In the backend's pixels, kept within the drawable.
  const double x0 = std::clamp(css.x * ratio_, 0.0, size.x), y0 = std::clamp(css.y * ratio_, 0.0, size.y);
  const double x1 = std::clamp(css.z * ratio_, x0, size.x), y1 = std::clamp(css.w * ratio_, y0, size.y);
  const glm::vec4 area(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                       static_cast<float>(y1 - y0));
  if (area == safeArea_) return;
  safeArea_ = area;
  world_->System<ui::UISystem>().SetSafeArea(area.x, area.y, area.z, area.w);
}

void WebBackend::UpdateSize() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &w, &h);
  const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
  if (w == css_.x && h == css_.y && ratio == ratio_ && context_ > 0) {
    if (safeAreaDirty_) UpdateSafeArea();
    return;
  }
  css_ = {w, h};
  ratio_ = ratio > 0 ? ratio : 1.0f;
  drawable_ = glm::max(glm::ivec2(static_cast<int>(std::lround(w * ratio_)), static_cast<int>(std::lround(h * ratio_))),
                       glm::ivec2(1));
  emscripten_set_canvas_element_size(canvas_.c_str(), drawable_.x, drawable_.y);
  if (world_) {
    world_->System<InputSystem>().SetScreenSize(drawable_.x, drawable_.y);
    world_->System<RenderSystem>().SetTarget(renderer_, drawable_);
    world_->System<ui::UISystem>().SetScreenSize(static_cast<float>(drawable_.x), static_cast<float>(drawable_.y));
    safeArea_ = glm::vec4(-1.0f);  // the new size needs it again
    UpdateSafeArea();
  }
}

void WebBackend::Attach(World& world) {
  world_ = &world;
  css_ = {-1.0, -1.0};  // force the sizes onto the World
  UpdateSize();
  ConnectPointerToUi(world);
}

bool WebBackend::PumpEvents(World&) {
  // The page delivered its events between frames; only the canvas size is polled (a
  // rotation or a resized window).
  if (!quit_) UpdateSize();
  return !quit_;
}

void WebBackend::UpdatePause() {
  const bool paused = hidden_ || contextLost_;
  if (paused == paused_ || !world_) return;
  paused_ = paused;
  if (paused) world_->System<InputSystem>().ReleaseAll();
  world_->NotifyApplicationPause(paused);
}

void WebBackend::OnVisibility(bool hidden) {
  hidden_ = hidden;
  UpdatePause();
  if (hidden) web::SyncNow();  // what the pause saved must reach IndexedDB before the page may be dropped
}

void WebBackend::OnContextLost() {
  if (contextLost_) return;
  contextLost_ = true;
  // Every GL object went with the context. The renderer is let go now, while GL calls are
  // still no-ops, and the World draws nothing until a new one is made on the restored
  // context; no frame is ticked meanwhile, so the game stands where it was.
  renderer_.reset();
  if (world_) world_->System<RenderSystem>().SetTarget(renderer_, drawable_);
  UpdatePause();
  Log::System(LogLevel::Warning, "the WebGL context was lost; the game is paused until the browser restores it");
  ShowNotice("graphics", "The graphics were lost: the game is paused until the browser gives them back.");
}

void WebBackend::OnContextRestored() {
  if (!contextLost_) return;
  emscripten_webgl_make_context_current(context_);
  try {
    renderer_ = std::make_shared<GlRenderer>();  // the shaders, and the meshes and fonts as they are drawn
  } catch (const std::exception& e) {
    Log::System(LogLevel::Error, std::string("the restored WebGL context cannot be used: ") + e.what());
    EM_ASM({ if (Module.showError) Module.showError(UTF8ToString($0)); }, "the graphics could not be restored");
    OnLeave();
    return;
  }
  contextLost_ = false;
  css_ = {-1.0, -1.0};  // the new renderer onto the World
  UpdateSize();
  UpdatePause();
  ShowNotice("graphics", "");
  Log::System(LogLevel::Info, "the WebGL context was restored; the game goes on");
}

void WebBackend::OnLeave() {
  if (quit_) return;
  quit_ = true;
  if (world_) world_->NotifyApplicationQuit();
  web::SyncNow();
}

bool WebBackend::SaveScreenshot(const std::filesystem::path& file) {
  return WriteFramePng(file, drawable_, ReadFramePixels(drawable_));
}

std::string WebBackend::description() const {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(" on ") + (r ? r : "?") + ", " + (v ? v : "?");
}

void WebBackend::Tick(void* self) {
  auto* b = static_cast<WebBackend*>(self);
  if (!b->running_ || (b->contextLost_ && !b->quit_)) return;
  const bool more = b->frame_();
  if (!b->firstFrameShown_) {
    b->firstFrameShown_ = true;
    EM_ASM({ console.log('beeline: first frame at ' + performance.now().toFixed(0) + ' ms'); });
  }
  if (!more) {
    b->running_ = false;
    emscripten_cancel_main_loop();
    if (b->finished_) b->finished_();
  }
}

void WebBackend::Run(const std::function<bool()>& frame, const std::function<void()>& finished) {
  frame_ = frame;
  finished_ = finished;
  running_ = true;
  // 0 frames a second: the browser's animation frame. The call returns; the page then
  // calls Tick once per frame.
  emscripten_set_main_loop_arg(&WebBackend::Tick, this, 0, 0);
}

}  // namespace engine
