#pragma once
// The category/action/label analytics channel, routed by service id. An
// event for an id that no service registered is dropped.

#include <map>
#include <string>

class IAnalyticsService {
 public:
  virtual void Start() = 0;
  virtual void LogEvent(const char* category, const char* action, const char* label) = 0;
  virtual void LogEventValue(const char* category, const char* action, const char* label, int value) = 0;
  virtual void SetUserProperty(const void* value) = 0;
  virtual void SetScreen(const void* value) = 0;
  virtual void Flush() = 0;

 protected:
  ~IAnalyticsService() = default;
};

class AnalyticsManager {
 public:
  static AnalyticsManager* GetInstance();
  virtual ~AnalyticsManager() = default;

  virtual void LogEvent(const char* serviceId, const char* category, const char* action, const char* label);
  virtual void LogEventValue(const char* serviceId, const char* category, const char* action, const char* label,
                             int value);
  virtual void SetUserProperty(const char* serviceId, const void* value);
  virtual void SetScreen(const char* serviceId, const void* value);
  virtual void Flush(const char* serviceId);

  // False for a null service, an empty id or an id already taken (the
  // first service stays); otherwise the service is kept and started.
  bool RegisterService(const std::string& id, IAnalyticsService* service);

 private:
  IAnalyticsService* Find(const char* serviceId) const;
  std::map<std::string, IAnalyticsService*> services_;  // not owned
};
