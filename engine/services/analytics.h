#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, Clicked, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

const char* ToString(ProgressionStatus);
const char* ToString(AdAction);
const char* ToString(AdType);

// The answer of the platform's tracking-authorisation prompt (needed on iPhone).
class ITrackingAuthorizationListener {
 public:
  virtual ~ITrackingAuthorizationListener() = default;
  virtual void OnTrackingNotDetermined() = 0;
  virtual void OnTrackingRestricted() = 0;
  virtual void OnTrackingDenied() = 0;
  virtual void OnTrackingAuthorized() = 0;
};

// The analytics SDK as the game uses it. A vendor SDK is dropped in on a phone build
// by implementing this and handing it to Services::SetAnalytics.
class IAnalyticsSdk {
 public:
  virtual ~IAnalyticsSdk() = default;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  // Events before Initialize are not sent (the SDKs refuse them); they are logged.
  // `progression` is the stage ("stage0"); `level` names the level played, which tells
  // apart stages of the same number in the tutorial and the main levels.
  virtual void AddProgressionEvent(ProgressionStatus status, std::string_view progression, std::string_view level) = 0;
  void AddProgressionEvent(ProgressionStatus status, std::string_view progression) {
    AddProgressionEvent(status, progression, {});
  }
  virtual void AddAdEvent(AdAction action, AdType type, std::string_view network, std::string_view placement) = 0;
  // Shows the platform's prompt and answers the listener, at once or later (the boot
  // loader asks on iPhone and starts the SDK on any answer).
  virtual void RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) = 0;
};

// The social SDK as the game uses it.
class ISocialSdk {
 public:
  virtual ~ISocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> onInitComplete) = 0;
  virtual void ActivateApp() = 0;
};

}  // namespace engine
