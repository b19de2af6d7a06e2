#pragma once
// What the data layer's files share among themselves.

#include <cstddef>
#include <functional>
#include <string>

namespace Data {

// FormatNumber into a buffer (64 bytes hold every number).
void FormatNumberInto(char* out, std::size_t size, double x);
// Undoes and forgets the entries whose key the test picks, newest first.
void RevertMatching(const std::function<bool(const std::string&)>& picks);
// Drops every species overlay (the last steps of UndoAll).
void ClearOverlays();

}  // namespace Data
