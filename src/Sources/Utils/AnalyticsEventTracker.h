#pragma once
// The game-analytics channel: design events, design events with a value
// and resource events, handed to the platform's analytics entry points
// (AnalyticsSink), which keep nothing on the desktop.

#include <functional>
#include <string>

class AnalyticsEventTracker {
 public:
  // Also hands every event to the recorder as one line: "design|id",
  // "design|id|value", "gain|currency|amount|type|id" or
  // "spend|currency|amount|type|id" (numbers as %g). Empty: none.
  using Recorder = std::function<void(const std::string&)>;
  static void SetRecorder(Recorder recorder);

  static AnalyticsEventTracker* GetInstance();
  void AddDesignEvent(const char* eventId);
  void AddDesignEventValue(const char* eventId, float value);
  void AddResourceGain(const char* currency, float amount, const char* itemType, const char* itemId);
  void AddResourceSpend(const char* currency, float amount, const char* itemType, const char* itemId);
};

// The platform's game-analytics entry points. Flow 1 is a gain, 2 a spend.
namespace AnalyticsSink {
void AddDesignEvent(const char* eventId, const char* customFields, bool mergeFields);
void AddDesignEventWithValue(const char* eventId, float value, const char* customFields, bool mergeFields);
void AddResourceEvent(int flow, const char* currency, float amount, const char* itemType, const char* itemId,
                      const char* customFields, bool mergeFields);
}  // namespace AnalyticsSink
