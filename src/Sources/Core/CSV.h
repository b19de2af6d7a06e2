#pragma once
// The CSV table: one comma- or semicolon-separated text split into cells
// addressed by column and row. Module state, one table per process.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kCsvMaxTextSize = 262144;  // bytes of text, also the cell store's size
constexpr int kCsvMaxCells = 8192;

// Replaces the table with the one in the text. A text above the size limit
// leaves the table as it was; one above the cell limit leaves no cell to read.
void CSV_InitWithData(const std::uint8_t* data, std::size_t size);
// Counts the columns (cells of the first line) and the rows (ended lines).
void CSV_CalculateDimensions(const std::uint8_t* data, std::size_t size, int* width, int* height);
// Copies the cells into store (kCsvMaxTextSize + 1 bytes) and points the
// entries of cells (kCsvMaxCells) at them in row-major order.
void CSV_SplitCells(const std::uint8_t* data, std::size_t size, char* store, char** cells);
// The cell text, null outside the table.
const char* CSV_GetCell(int column, int row);
// The first row whose first cell equals name, -1 when none.
int CSV_FindRow(const char* name);
// The first column whose cell in row 0 equals name, -1 when none.
int CSV_FindColumn(const char* name);
