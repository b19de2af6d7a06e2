/*
 * Feeds small texts to the CSV functions and checks the resulting table, its limits and its log
 * messages. The table is shared state behind free functions, so a test that reads cells first
 * loads its own text with Init, or with InitLogged when it also needs the messages written to
 * stderr. Cells are addressed as (column, row) from zero, with row 0 holding the languages and
 * column 0 the keys. Two tests bypass the table and call the measuring and splitting steps
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/CSV.h"
#include "Support/TestSupport.h"

namespace {
// Passes the length explicitly, so no terminator is counted. Callers often pass a temporary and
// read cells after it is gone, which relies on the table keeping its own text.
void Init(const std::string& text) {
  CSV_InitWithData(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Maps a null cell to "<null>", because building a std::string from a null pointer is undefined;
// tests of missing cells call CSV_GetCell itself.
std::string Cell(int column, int row) {
  const char* c = CSV_GetCell(column, row);
  return c ? c : "<null>";
}

std::string InitLogged(const std::string& text) {
  vktest::StderrCapture capture;
  Init(text);
  return capture.Take();
}
}  // namespace

TEST(Csv, TableOfKeysAndLanguages) {
  Init("k,en\nx,1\n");
  EXPECT_EQ(Cell(1, 1), "1");
  EXPECT_EQ(Cell(0, 0), "k");
  EXPECT_EQ(CSV_FindColumn("en"), 1);
  EXPECT_EQ(CSV_FindColumn("k"), 0);
  EXPECT_EQ(CSV_FindColumn("de"), -1);
  EXPECT_EQ(CSV_FindRow("x"), 1);
  EXPECT_EQ(CSV_FindRow("k"), 0);
  // "1" is a cell of row 1, but in column 1; the row search looks at column 0.
  EXPECT_EQ(CSV_FindRow("1"), -1);
  EXPECT_EQ(CSV_FindRow(nullptr), -1);
  for (auto [c, r] : {std::pair{2, 0}, {0, 2}, {-1, 0}, {0, -1}}) EXPECT_EQ(CSV_GetCell(c, r), nullptr) << c << "," << r;
}

// A line counts once its line feed is read, so "k,en\nx,1" has height 1. Separators inside quotes
// or after a backslash add no column. The text with a zero byte needs its explicit length of 8, or
// the literal would end at that byte; it expects 3 columns and 2 rows.
TEST(Csv, DimensionsCountOnlyEndedLines) {
  struct Case {
    std::string text;
    int width, height;
  } cases[] = {
      {"k,en\nx,1\n", 2, 2}, {"k,en\nx,1", 2, 1}, {"k,en", 1, 0}, {"", 0, 0},
      {"a;b;c\n", 3, 1},     {"\"a,b\",c\n", 2, 1}, {"a\\,b,c\n", 2, 1}, {std::string("a,b\0c,d\n", 8), 3, 2},
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    CSV_CalculateDimensions(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), &w, &h);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
  Init("k,en");
  EXPECT_EQ(CSV_GetCell(0, 0), nullptr) << "a text without line feed is an empty table";
}

// Raw carriage returns vanish while an escaped \r is kept. An unknown escape such as \z yields the
// letter itself, an escaped comma stays in its cell, and doubled quotes open and close again,
// leaving just e.
TEST(Csv, QuotesEscapesAndCarriageReturns) {
  Init("a;\"b,c\"\r\n"
       "x\\ny,\"q\\\"t\"\r\n"
       "\\\\,\\t\\a\\b\\f\\r\\v\\z\\,\r\n"
       "\"\"e\"\",f\n");
  EXPECT_EQ(Cell(0, 0), "a");
  EXPECT_EQ(Cell(1, 0), "b,c");
  EXPECT_EQ(Cell(0, 1), "x\ny");
  EXPECT_EQ(Cell(1, 1), "q\"t");
  EXPECT_EQ(Cell(0, 2), "\\");
  EXPECT_EQ(Cell(1, 2), "\t\a\b\f\r\vz,");
  EXPECT_EQ(Cell(0, 3), "e");
  EXPECT_EQ(Cell(1, 3), "f");
}

TEST(Csv, BackslashAtTheEndReadsNothingBeyond) {
  Init("k,v\n\\");
  EXPECT_EQ(Cell(1, 0), "v");
  // These are two characters, a backslash and an n, so the second line stays unended and the table
  // has one row.
  Init("k,v\n\\n");
  EXPECT_EQ(Cell(1, 0), "v");
}

TEST(Csv, RaggedLineWarnsAndShiftsTheCells) {
  std::string log = InitLogged("a,b\nc,d,e\nf,g\n");
  EXPECT_NE(log.find("Error in line 1: 3 rows instead of 2."), std::string::npos) << log;
  EXPECT_EQ(Cell(0, 1), "c");
  EXPECT_EQ(Cell(1, 1), "d");
  // Cells are stored in one run and found at row * 2 + column. The extra e takes index 4, which is
  // (0, 2), f takes index 5, and g no longer fits the 6 cells.
  EXPECT_EQ(Cell(0, 2), "e");
  EXPECT_EQ(Cell(1, 2), "f");
  EXPECT_EQ(CSV_GetCell(0, 3), nullptr);

  // A short line pulls the following cells back instead.
  log = InitLogged("a,b\nc\nd,e\n");
  EXPECT_NE(log.find("Error in line 1: 1 rows instead of 2."), std::string::npos) << log;
  EXPECT_EQ(Cell(1, 1), "d");
}

TEST(Csv, LineWithFarMoreCellsThanTheTableStaysInBounds) {
  // Two rows of one column, but the split finds over 9000 cells.
  std::string text = "a\n" + std::string(9000, ',') + "\nz\n";
  InitLogged(text);
  // The table has three cells: a, then the first two of the empty cells. The z comes thousands of
  // cells later and is not stored, so no row is found for it.
  EXPECT_EQ(Cell(0, 0), "a");
  EXPECT_EQ(Cell(0, 1), "");
  EXPECT_EQ(Cell(0, 2), "");
  EXPECT_EQ(CSV_GetCell(0, 3), nullptr);
  EXPECT_EQ(CSV_FindRow("z"), -1);
}

TEST(Csv, SizeLimit) {
  Init("k,en\nx,old\n");
  // Exactly the limit: one cell per line, the last line being x,new.
  std::string text = "k,en\nx,new\n";
  // The first two lines take 11 bytes and the last line feed one, leaving 262,132 bytes of filler.
  text += std::string(kCsvMaxTextSize - text.size() - 1, 'p') + "\n";
  ASSERT_EQ(text.size(), kCsvMaxTextSize);
  InitLogged(text);
  EXPECT_EQ(Cell(1, 1), "new");

  std::string tooBig = text + "q";
  std::string log = InitLogged(tooBig);
  EXPECT_NE(log.find("CSV file is too big (Requested: 262145, Max: 262144)!"), std::string::npos) << log;
  EXPECT_EQ(Cell(1, 1), "new") << "the previous table stays";
}

TEST(Csv, CellLimit) {
  auto rows = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "k" + std::to_string(i) + ",v" + std::to_string(i) + "\n";
    return t;
  };
  Init(rows(4096));  // 8192 cells: accepted
  EXPECT_EQ(Cell(1, 4095), "v4095");
  EXPECT_EQ(CSV_FindRow("k4095"), 4095);

  std::string log = InitLogged(rows(4097));
  EXPECT_NE(log.find("CSV file is too big (Cells: 8194, Max: 8192)!"), std::string::npos) << log;
  // Too many cells leaves an empty table, whereas a text over the size limit keeps the previous
  // one.
  EXPECT_EQ(CSV_GetCell(0, 0), nullptr);
  EXPECT_EQ(CSV_GetCell(1, 4096), nullptr);
  EXPECT_EQ(CSV_FindRow("k0"), -1);
  EXPECT_EQ(CSV_FindColumn("v0"), -1);
}

TEST(Csv, CellCountBeyondTheIntegerRangeIsRefused) {
  // 65,536 columns by 32,769 rows: more cells than an int holds, in 98 KiB.
  std::string text = std::string(65535, ',') + std::string(32769, '\n');
  ASSERT_LE(text.size(), kCsvMaxTextSize);
  std::string log = InitLogged(text);
  // 65,536 * 32,769 is 2,147,549,184, above the int maximum of 2,147,483,647. A 32-bit product
  // would wrap to a negative number and pass a plain comparison with 8192.
  EXPECT_NE(log.find("CSV file is too big (Cells: 2147549184, Max: 8192)!"), std::string::npos);
  EXPECT_EQ(CSV_GetCell(0, 0), nullptr);
  EXPECT_EQ(CSV_GetCell(65535, 1000), nullptr);
  EXPECT_EQ(CSV_FindRow(""), -1);
}

TEST(Csv, SplitCellsDirectly) {
  // Static because the two buffers are large for a stack; the extra byte leaves room for a
  // terminator after a text of full size.
  static char store[kCsvMaxTextSize + 1];
  static char* cells[kCsvMaxCells];
  std::string text = "a,b\nc,\"d;e\"";
  CSV_SplitCells(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), store, cells);
  EXPECT_STREQ(cells[0], "a");
  EXPECT_STREQ(cells[1], "b");
  EXPECT_STREQ(cells[2], "c");
  EXPECT_STREQ(cells[3], "d;e") << "an unended last line is stored too";
}
