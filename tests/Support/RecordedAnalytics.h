#pragma once
// The analytics service as the tests see it: every event the game logs to
// "service_google_analytics", one line each: "category|action|label", with
// "|value" for an event with a value.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Utils/AnalyticsManager.h"

namespace vktest {

struct RecordedAnalytics : IAnalyticsService {
  void Start() override {}
  void LogEvent(const char* c, const char* a, const char* l) override {
    events.push_back(std::string(c) + "|" + a + "|" + l);
  }
  void LogEventValue(const char* c, const char* a, const char* l, int v) override {
    events.push_back(std::string(c) + "|" + a + "|" + l + "|" + std::to_string(v));
  }
  void SetUserProperty(const void*) override {}
  void SetScreen(const void*) override {}
  void Flush() override {}
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

// The one recorder of the test program, registered on first use; the
// manager keeps it for the whole run.
inline RecordedAnalytics& Recorded() {
  static RecordedAnalytics analytics;
  static const bool registered =
      AnalyticsManager::GetInstance()->RegisterService("service_google_analytics", &analytics);
  EXPECT_TRUE(registered);
  return analytics;
}

}  // namespace vktest
