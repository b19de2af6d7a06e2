/*
 * Turns one comma- or semicolon-separated text into a grid of C strings held in static buffers.
 * Loading first measures the text for its width and height, then splits it in a second pass that
 * copies the cells one after another into a single store. Lookups compute a row-major index into
 * that flat list, so the two passes must agree on what ends a cell. Cell pointers handed out refer
 * to the shared store, and the next accepted load overwrites their text.
 */
#include "Core/CSV.h"

#include <cstring>

#include "Core/Log.h"

namespace {
int g_width = 0;
int g_height = 0;
// Cell entries that the last split filled; entries at or past it are never read.
int g_cellsFilled = 0;
// The extra byte keeps room for the last terminator when the text fills the whole store.
char g_store[kCsvMaxTextSize + 1];
char* g_cells[kCsvMaxCells];

char Unescape(std::uint8_t c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return static_cast<char>(c);
  }
}

bool IsDelimiter(std::uint8_t c) { return c == ',' || c == ';'; }

// The split itself; answers how many cell entries it filled. Never writes
// past kCsvMaxTextSize + 1 store bytes or kCsvMaxCells entries: bytes that
// do not fit are dropped, and so are cells past the last entry.
int SplitCounted(const std::uint8_t* data, std::size_t size, char* store, char** cells) {
  std::size_t out = 0;
  int filled = 0;
  auto put = [&](char c) {
    if (out < kCsvMaxTextSize) store[out++] = c;
  };
  auto startCell = [&] {
    if (filled < kCsvMaxCells) cells[filled++] = store + out;
  };
  startCell();
  bool quoted = false;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t c = data[i];
    if (c == '\r') continue;
    if (c == '\\') {
      if (i + 2 >= size) break;
      put(Unescape(data[++i]));
      continue;
    }
    // Quotes are dropped from the cell and only shield delimiters: a newline inside them still
    // ends the cell.
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if ((!quoted && IsDelimiter(c)) || c == '\n' || c == 0) {
      put(0);
      startCell();
      continue;
    }
    put(static_cast<char>(c));
  }
  store[out] = 0;  // the last cell, ended or not
  return filled;
}
}  // namespace

void CSV_CalculateDimensions(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  int w = 0;
  int h = 0;
  int line = 0;
  int lineDelimiters = 0;
  bool quoted = false;
  bool firstLine = true;
  for (std::size_t i = 0; data != nullptr && i < size; ++i) {
    std::uint8_t c = data[i];
    // Skips the escaped byte, so an escaped comma, quote or newline does not count towards the
    // dimensions.
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsDelimiter(c)) {
      ++lineDelimiters;
      if (firstLine) ++w;
      continue;
    }
    if (c == '\n') {
      if (firstLine) {
        ++w;
        firstLine = false;
      } else if (lineDelimiters + 1 != w) {
        LOG_W("Error in line %d: %d rows instead of %d.", line, lineDelimiters + 1, w);
      }
      ++h;
      ++line;
      lineDelimiters = 0;
      continue;
    }
    if (c == 0) ++h;
  }
  if (width) *width = w;
  if (height) *height = h;
}

void CSV_SplitCells(const std::uint8_t* data, std::size_t size, char* store, char** cells) {
  if (store == nullptr || cells == nullptr) return;
  SplitCounted(data, data ? size : 0, store, cells);
}

void CSV_InitWithData(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) size = 0;
  if (size > kCsvMaxTextSize) {
    LOG_E("CSV file is too big (Requested: %zu, Max: %d)!", size, static_cast<int>(kCsvMaxTextSize));
    return;
  }
  int w = 0;
  int h = 0;
  CSV_CalculateDimensions(data, size, &w, &h);
  g_width = w;
  g_height = h;
  // Widened before multiplying: a text within the size limit can still have a width and height
  // whose product exceeds an int.
  long long cells = static_cast<long long>(w) * h;
  if (cells > kCsvMaxCells) {
    LOG_E("CSV file is too big (Cells: %lld, Max: %d)!", cells, kCsvMaxCells);
    // Width and height already describe the refused text, so this zero is what makes every lookup
    // return null.
    g_cellsFilled = 0;
    return;
  }
  g_cellsFilled = SplitCounted(data, size, g_store, g_cells);
}

const char* CSV_GetCell(int column, int row) {
  if (column < 0 || column >= g_width || row < 0 || row >= g_height) return nullptr;
  // Rows are found by counting cells, so each line needs exactly g_width of them. With
  // "a,b\nc,d\n" the width is 2, and column 1, row 1 gives index 3, "d".
  long long index = static_cast<long long>(row) * g_width + column;
  if (index >= g_cellsFilled) return nullptr;
  return g_cells[index];
}

// The match is exact and case-sensitive. Row 0 is searched too, so the first column's own heading
// answers 0.
int CSV_FindRow(const char* name) {
  if (name == nullptr) return -1;
  for (int row = 0; row < g_height; ++row) {
    const char* cell = CSV_GetCell(0, row);
    if (cell == nullptr) return -1;  // no row further down has a cell either
    if (std::strcmp(cell, name) == 0) return row;
  }
  return -1;
}

int CSV_FindColumn(const char* name) {
  if (name == nullptr) return -1;
  for (int column = 0; column < g_width; ++column) {
    const char* cell = CSV_GetCell(column, 0);
    if (cell == nullptr) return -1;
    if (std::strcmp(cell, name) == 0) return column;
  }
  return -1;
}
