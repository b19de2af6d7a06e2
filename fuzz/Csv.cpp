// The CSV tables (the text table and the game's other tables).
#include <string>

#include "Core/CSV.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Csv, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::Reached();
  CSV_InitWithData(data, size);
  int width = 0, height = 0;
  CSV_CalculateDimensions(data, size, &width, &height);
  // Every cell the dimensions promise, and one beyond each edge.
  for (int row = -1; row <= height && row < 64; ++row) {
    for (int column = -1; column <= width && column < 64; ++column) {
      const char* cell = CSV_GetCell(column, row);
      if (cell) (void)std::string(cell);
    }
  }
  if (const char* first = CSV_GetCell(0, 0)) {
    std::string name = first;
    CSV_FindRow(name.c_str());
    CSV_FindColumn(name.c_str());
  }
  CSV_FindRow("STR_MENU_PLAY");
  CSV_FindColumn("en");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, ".csv");
  seeds.Add("quoted", "key;en;de\r\nSTR_A;\"a;b\";\"\"\r\nSTR_B;x\n;;\n");
}

}  // namespace
