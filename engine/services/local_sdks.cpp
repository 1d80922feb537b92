/*
 * Turns analytics and social calls into records in the shared EventStore, and hands out the SDK
 * objects that receive them. Callers reach an SDK through Services, which creates a local one on
 * first use if none was set. Analytics events are dropped with a warning until Initialize has run,
 * while the social SDK records without such a check. Progression events try a direct text path
 * first and fall back to a JSON object; ad events go through JSON.
 */
#include "engine/services/local_sdks.h"

#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/services/event_store.h"

namespace engine {

// The names end up in stored events, so a changed spelling makes new records differ from old ones.
// A value outside the enum gives "?".
const char* ToString(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "?";
}
const char* ToString(AdAction a) {
  switch (a) {
    case AdAction::Show: return "Show";
    case AdAction::Clicked: return "Clicked";
    case AdAction::FailedShow: return "FailedShow";
    case AdAction::RewardReceived: return "RewardReceived";
    case AdAction::Request: return "Request";
    case AdAction::Loaded: return "Loaded";
  }
  return "?";
}
const char* ToString(AdType t) {
  switch (t) {
    case AdType::Video: return "Video";
    case AdType::RewardedVideo: return "RewardedVideo";
    case AdType::Playable: return "Playable";
    case AdType::Interstitial: return "Interstitial";
    case AdType::OfferWall: return "OfferWall";
    case AdType::Banner: return "Banner";
  }
  return "?";
}

namespace {
// The text the JSON writer gives an object of these string fields (named in its key order)
// when every value is printable ASCII; false for anything else, which is left to the writer.
bool PlainObjectText(std::string& out, std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  out.clear();
  out += '{';
  for (const auto& [key, value] : fields) {
    // Past the opening brace there is already a field, so a comma is due.
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":\"";
    for (const char c : value) {
      // Bytes above 0x7f fail one of the two tests whether char is signed (negative) or unsigned
      // (too large).
      if (c < 0x20 || c > 0x7e) return false;
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += '}';
  return true;
}
}  // namespace

// A repeated call records nothing more.
void LocalAnalyticsSdk::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  // Room taken here lets later events be built without growing the string.
  text_.reserve(256);
  EventStore::Shared().Record("analytics_initialize", nlohmann::json::object());
}

void LocalAnalyticsSdk::AddProgressionEvent(ProgressionStatus status, std::string_view progression,
                                            std::string_view level) {
  if (!initialized_) {
    Log::Warning("Analytics: progression event " + std::string(progression) + " before Initialize was not sent");
    return;
  }
  // Sent when a level starts and ends, inside its frames: written straight as text.
  EventStore& store = EventStore::Shared();
  // The fields stand in alphabetical order because the JSON object sorts its keys; both paths then
  // store the same text. `text_` is scratch space shared by calls on this object, so they must not
  // overlap.
  if (PlainObjectText(text_, {{"level", level}, {"progression", progression}, {"status", ToString(status)}})) {
    store.RecordText("progression", text_);
    return;
  }
  store.Record("progression", {{"status", ToString(status)},
                               {"progression", std::string(progression)},
                               {"level", std::string(level)}});
}

void LocalAnalyticsSdk::AddAdEvent(AdAction action, AdType type, std::string_view network, std::string_view placement) {
  if (!initialized_) {
    Log::Warning("Analytics: ad event before Initialize was not sent");
    return;
  }
  EventStore::Shared().Record("ad", {{"action", ToString(action)},
                                     {"adType", ToString(type)},
                                     {"network", std::string(network)},
                                     {"placement", std::string(placement)}});
}

// Answers before returning, and needs no earlier Initialize.
void LocalAnalyticsSdk::RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) {
  listener.OnTrackingNotDetermined();
}

// The flag is set before the callback, so code run from it already sees the SDK as initialised. An
// empty callback is skipped, since calling one would throw. Unlike the analytics SDK, a second
// call records and calls back again.
void LocalSocialSdk::Init(std::function<void()> onInitComplete) {
  initialized_ = true;
  EventStore::Shared().Record("social_initialize", nlohmann::json::object());
  if (onInitComplete) onInitComplete();
}

void LocalSocialSdk::ActivateApp() { EventStore::Shared().Record("social_activate_app", nlohmann::json::object()); }

namespace {
// Built on first use, so it does not depend on the order in which other globals are constructed.
std::unique_ptr<IAnalyticsSdk>& AnalyticsSlot() {
  static std::unique_ptr<IAnalyticsSdk> sdk;
  return sdk;
}
std::unique_ptr<ISocialSdk>& SocialSlot() {
  static std::unique_ptr<ISocialSdk> sdk;
  return sdk;
}
}  // namespace

// The reference holds until SetAnalytics or Reset replaces the object, so it should not be kept
// across those.
IAnalyticsSdk& Services::Analytics() {
  auto& s = AnalyticsSlot();
  if (!s) s = std::make_unique<LocalAnalyticsSdk>();
  return *s;
}
ISocialSdk& Services::Social() {
  auto& s = SocialSlot();
  if (!s) s = std::make_unique<LocalSocialSdk>();
  return *s;
}
// Destroys the previous SDK. Passing null makes the next Analytics() call create a local one.
void Services::SetAnalytics(std::unique_ptr<IAnalyticsSdk> sdk) { AnalyticsSlot() = std::move(sdk); }
void Services::SetSocial(std::unique_ptr<ISocialSdk> sdk) { SocialSlot() = std::move(sdk); }
// Also drops SDKs that were set by hand. The local ones created next start uninitialised.
void Services::Reset() {
  AnalyticsSlot().reset();
  SocialSlot().reset();
}

}  // namespace engine
