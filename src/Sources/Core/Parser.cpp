/*
 * Loads a whole file into one zero-terminated buffer and hands it out token by token. Opening
 * already takes the first token, so a caller reads the current token before advancing; the
 * comparison and number calls leave the position alone. strtok_r cuts the text by writing zeros
 * into the buffer, so tokens point straight into it.
 */
#include "Core/Parser.h"

#include <cstdlib>
#include <cstring>
#include <locale>
#include <new>

#include "Core/FilesManager.h"
#include "Core/Log.h"

namespace {
constexpr const char* kDefaultDelimiters = " \n\r=\t";

struct ParserState {
  char delimiters[256] = {};
  FileHandler file;
  bool fileOpen = false;
  char* text = nullptr;
  char* token = nullptr;
  char* rest = nullptr;  // strtok_r's place in the text
};

ParserState g_parser;

void Release() {
  if (g_parser.fileOpen) FilesManager::GetInstance().CloseFile(g_parser.file);
  g_parser.fileOpen = false;
  delete[] g_parser.text;
  g_parser.text = nullptr;
  g_parser.token = nullptr;
  g_parser.rest = nullptr;
}
}  // namespace

bool Parser_OpenFile(const char* fileName) { return Parser_OpenFile(fileName, kDefaultDelimiters); }

bool Parser_OpenFile(const char* fileName, const char* delimiters) {
  // A file still open from an earlier call is closed, not leaked.
  Release();
  // With an empty set nothing is split, and a non-empty file becomes a single token.
  std::strncpy(g_parser.delimiters, delimiters ? delimiters : "", sizeof g_parser.delimiters - 1);
  g_parser.delimiters[sizeof g_parser.delimiters - 1] = 0;

  FilesManager& files = FilesManager::GetInstance();
  if (fileName == nullptr || !files.OpenFile(g_parser.file, fileName)) {
    LOG_E("file '%s' not found!", fileName ? fileName : "(null)");
    return false;
  }
  g_parser.fileOpen = true;
  std::int64_t size = files.GetFileSize(g_parser.file);
  if (size < 0) size = 0;
  // One byte more than the file holds the terminator strtok_r needs: 10 bytes of text take 11.
  g_parser.text = new (std::nothrow) char[static_cast<std::size_t>(size) + 1]();
  if (g_parser.text == nullptr) {
    files.CloseFile(g_parser.file);
    g_parser.fileOpen = false;
    LOG_E("couldn't allocate memory!");
    return false;
  }
  if (!files.ReadFile(g_parser.file, g_parser.text, static_cast<std::size_t>(size))) {
    LOG_E("Failed to read from file '%s'.", fileName);
    return false;
  }
  g_parser.text[size] = 0;
  g_parser.token = strtok_r(g_parser.text, g_parser.delimiters, &g_parser.rest);
  return true;
}

void Parser_CloseFile() { Release(); }

const char* Parser_GetToken() { return g_parser.token; }

bool Parser_NextToken() {
  // Past the last token, or with no file open, strtok_r is not called again.
  if (g_parser.token == nullptr) return false;
  g_parser.token = strtok_r(nullptr, g_parser.delimiters, &g_parser.rest);
  return g_parser.token != nullptr;
}

bool Parser_IsToken(const char* text) {
  return g_parser.token != nullptr && text != nullptr && std::strcmp(g_parser.token, text) == 0;
}

// Missing tokens and text without a leading number both read as 0; "12.5abc" reads as 12.5.
float Parser_GetFloat() { return g_parser.token ? static_cast<float>(std::atof(g_parser.token)) : 0.0f; }
float Parser_GetReal() { return Parser_GetFloat(); }
int Parser_GetInt() { return g_parser.token ? std::atoi(g_parser.token) : 0; }

// A null pointer counts as blank too.
bool Text_IsBlank(const char* text) {
  if (text == nullptr) return true;
  std::locale locale;
  for (const char* p = text; *p; ++p) {
    if (!std::isblank(*p, locale)) return false;
  }
  return true;
}
