#pragma once
// Game events for analytics; accepted and dropped here.

class AnalyticsEventTracker {
 public:
  static AnalyticsEventTracker* GetInstance();
  void AddDesignEventValue(const char* eventId, float value);
  void AddResourceGain(const char* currency, float amount, const char* itemType, const char* itemId);
};
