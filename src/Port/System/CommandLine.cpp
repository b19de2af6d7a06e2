/*
 * Quotes by counting each run of backslashes and writing it only once the character after it is
 * known.
 */
#include "Port/System/CommandLine.h"

namespace Port {

void AppendQuotedArgument(std::wstring& commandLine, const std::wstring& argument) {
  if (!commandLine.empty()) commandLine += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    commandLine += argument;
    return;
  }
  commandLine += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Doubled, plus one for the quote itself: one backslash before a quote becomes three.
      commandLine.append(backslashes * 2 + 1, L'\\');
    } else {
      commandLine.append(backslashes, L'\\');
    }
    commandLine += c;
    backslashes = 0;
  }
  // Doubled so that the closing quote is not escaped.
  commandLine.append(backslashes * 2, L'\\');
  commandLine += L'"';
}

}  // namespace Port
