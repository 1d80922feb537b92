#pragma once
#include <string>

#include "engine/services/analytics.h"

namespace engine {

// The desktop implementations: they keep their events in the on-device EventStore.
class LocalAnalyticsSdk final : public IAnalyticsSdk {
 public:
  void Initialize() override;
  bool IsInitialized() const override { return initialized_; }
  void AddProgressionEvent(ProgressionStatus status, std::string_view progression, std::string_view level) override;
  void AddAdEvent(AdAction action, AdType type, std::string_view network, std::string_view placement) override;
  // A desktop has no prompt: the answer is "not determined".
  void RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) override;

 private:
  bool initialized_ = false;
  std::string text_;  // an event's data as text, its room kept from one event to the next
};

class LocalSocialSdk final : public ISocialSdk {
 public:
  bool IsInitialized() const override { return initialized_; }
  // Completes at once: the local SDK has nothing to wait for.
  void Init(std::function<void()> onInitComplete) override;
  void ActivateApp() override;

 private:
  bool initialized_ = false;
};

// The SDKs the game talks to; local ones unless something else was set.
class Services {
 public:
  static IAnalyticsSdk& Analytics();
  static ISocialSdk& Social();
  static void SetAnalytics(std::unique_ptr<IAnalyticsSdk> sdk);
  static void SetSocial(std::unique_ptr<ISocialSdk> sdk);
  // Fresh local SDKs (tests; a new run).
  static void Reset();
};

}  // namespace engine
