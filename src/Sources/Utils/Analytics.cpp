/*
 * Carries two separate analytics channels. Calls with a service id are looked up in a map and
 * forwarded to the service registered there, so registration has to come before the first event.
 * Tracker events are first written as a text line to an optional recorder and then passed to the
 * sink functions, which do nothing here. Both singletons are created on first use and never
 * deleted, so they can still be called while the program shuts down.
 */
#include "Utils/AnalyticsEventTracker.h"

#include <cstdio>
#include <utility>

#include "Utils/AnalyticsManager.h"

AnalyticsManager* AnalyticsManager::GetInstance() {
  static AnalyticsManager* instance = new AnalyticsManager();  // lives as long as the program
  return instance;
}

// The null test must come first, because the lookup builds a std::string from the id and that is
// not allowed for a null pointer.
IAnalyticsService* AnalyticsManager::Find(const char* serviceId) const {
  if (serviceId == nullptr) return nullptr;
  auto it = services_.find(serviceId);
  return it == services_.end() ? nullptr : it->second;
}

void AnalyticsManager::LogEvent(const char* serviceId, const char* category, const char* action, const char* label) {
  if (IAnalyticsService* service = Find(serviceId)) service->LogEvent(category, action, label);
}

void AnalyticsManager::LogEventValue(const char* serviceId, const char* category, const char* action,
                                     const char* label, int value) {
  if (IAnalyticsService* service = Find(serviceId)) service->LogEventValue(category, action, label, value);
}

void AnalyticsManager::SetUserProperty(const char* serviceId, const void* value) {
  if (IAnalyticsService* service = Find(serviceId)) service->SetUserProperty(value);
}

void AnalyticsManager::SetScreen(const char* serviceId, const void* value) {
  if (IAnalyticsService* service = Find(serviceId)) service->SetScreen(value);
}

void AnalyticsManager::Flush(const char* serviceId) {
  if (IAnalyticsService* service = Find(serviceId)) service->Flush();
}

// An id already taken leaves the map unchanged and the new service unstarted. Start runs after the
// entry is stored, so a service can already be reached by its id from within its own Start. The
// map keeps a bare pointer, so the service must outlive its use here.
bool AnalyticsManager::RegisterService(const std::string& id, IAnalyticsService* service) {
  if (service == nullptr || id.empty()) return false;
  if (!services_.emplace(id, service).second) return false;
  service->Start();
  return true;
}

AnalyticsEventTracker* AnalyticsEventTracker::GetInstance() {
  static AnalyticsEventTracker* instance = new AnalyticsEventTracker();
  return instance;
}

namespace {

// Being local to the function, the recorder is constructed on first use, even if that happens
// during the start-up of other static objects.
AnalyticsEventTracker::Recorder& TrackerRecorder() {
  static AnalyticsEventTracker::Recorder recorder;
  return recorder;
}

// A non-null currency selects the resource layout, otherwise the design layout is used and a null
// value leaves out its field. A gain of 5 coins with type pack and id daily gives
// "gain|coins|5|pack|daily". Null texts become empty fields, so the number of separators stays the
// same.
void Record(const char* kind, const char* id, const float* value, const char* currency = nullptr,
            const char* itemType = nullptr) {
  AnalyticsEventTracker::Recorder& recorder = TrackerRecorder();
  if (!recorder) return;
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  std::string line = kind;
  char number[32] = "";
  // %g keeps six significant digits, so 1234567 is recorded as 1.23457e+06, while the sink gets
  // the full float.
  if (value) std::snprintf(number, sizeof number, "%g", *value);
  if (currency)
    line += "|" + text(currency) + "|" + number + "|" + text(itemType) + "|" + text(id);
  else
    line += "|" + text(id) + (value ? std::string("|") + number : std::string());
  recorder(line);
}

}  // namespace

// Replaces the earlier recorder; an empty one turns recording off.
void AnalyticsEventTracker::SetRecorder(Recorder recorder) { TrackerRecorder() = std::move(recorder); }

void AnalyticsEventTracker::AddDesignEvent(const char* eventId) {
  Record("design", eventId, nullptr);
  AnalyticsSink::AddDesignEvent(eventId, "{}", false);
}

void AnalyticsEventTracker::AddDesignEventValue(const char* eventId, float value) {
  Record("design", eventId, &value);
  AnalyticsSink::AddDesignEventWithValue(eventId, value, "{}", false);
}

void AnalyticsEventTracker::AddResourceGain(const char* currency, float amount, const char* itemType,
                                            const char* itemId) {
  // A null currency is passed as an empty text, since null would make Record choose the design
  // layout. The sink still receives the original pointer.
  Record("gain", itemId, &amount, currency ? currency : "", itemType);
  AnalyticsSink::AddResourceEvent(1, currency, amount, itemType, itemId, "{}", false);
}

void AnalyticsEventTracker::AddResourceSpend(const char* currency, float amount, const char* itemType,
                                             const char* itemId) {
  Record("spend", itemId, &amount, currency ? currency : "", itemType);
  AnalyticsSink::AddResourceEvent(2, currency, amount, itemType, itemId, "{}", false);
}

// No game-analytics back end on the desktop: the events end here.
namespace AnalyticsSink {
void AddDesignEvent(const char*, const char*, bool) {}
void AddDesignEventWithValue(const char*, float, const char*, bool) {}
void AddResourceEvent(int, const char*, float, const char*, const char*, const char*, bool) {}
}  // namespace AnalyticsSink
