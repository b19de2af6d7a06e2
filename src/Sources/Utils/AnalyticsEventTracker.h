#pragma once
// The game-analytics channel: design events, design events with a value
// and resource events, handed to the platform's analytics entry points
// (AnalyticsSink), which keep nothing on the desktop.

class AnalyticsEventTracker {
 public:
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
