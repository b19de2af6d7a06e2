#pragma once
// Windows command lines: one text that the started program splits into its
// arguments again.

#include <string>

namespace Port {

// Appends one argument to a Windows command line, quoted so that the C
// runtime's argument parsing gives it back unchanged.
void AppendQuotedArgument(std::wstring& commandLine, const std::wstring& argument);

}  // namespace Port
