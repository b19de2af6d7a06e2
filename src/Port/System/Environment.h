#pragma once
// The program's own environment variables (VELDRAKKEN_*), read by one
// rule: unset or empty is the default, and so is a value that is not
// understood, which is said once in a line naming the variable, the value
// and what the variable takes. Variables that are on when set (the debug
// lines, the unattended setup's steps) and those naming a file or folder
// take any value.
#include <optional>
#include <string>
#include <vector>

namespace Port {

// A whole number from min to max; `takes` says what the variable takes in
// the line (else "a whole number from MIN to MAX").
std::optional<long> EnvironmentWholeNumber(const char* name, long min, long max, const char* takes = nullptr);
// A number above `above` and at most `max`.
std::optional<double> EnvironmentNumber(const char* name, double above, double max);
// One of the words, as written.
std::optional<std::string> EnvironmentChoice(const char* name, const std::vector<const char*>& words);
// A language code: two or three letters, then optionally "_", ".", "@" or
// "-" and anything (a region, an encoding).
std::optional<std::string> EnvironmentLanguage(const char* name);

// Says that the variable's value is not understood, once per variable and
// value in a process: "veldrakken: VELDRAKKEN_LOG_LEVEL="abc" is not
// understood (a whole number from 2 to 7): it is ignored".
void SayNotUnderstood(const char* name, const char* value, const std::string& takes);

}  // namespace Port
