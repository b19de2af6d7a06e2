// The token parser of the game's text files, with the default delimiters
// and those of the sprite descriptions.
#include "Core/Parser.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Parser, 0)

namespace {

void ReadAll() {
  for (int n = 0; Parser_GetToken() && n < 100000; ++n) {
    Parser_IsToken("[general]");
    Parser_GetInt();
    Parser_GetFloat();
    Parser_GetReal();
    Text_IsBlank(Parser_GetToken());
    if (!Parser_NextToken()) break;
  }
  Parser_NextToken();  // past the end
  Parser_CloseFile();
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::ServeFiles({{"fuzz.txt", vkfuzz::View(data, size)}});
  if (Parser_OpenFile("fuzz.txt")) ReadAll();
  if (Parser_OpenFile("fuzz.txt", " \n\r=\t\",")) ReadAll();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, ".txt");
  vkfuzz::AddSampleFiles(seeds, ".cfg");
  seeds.Add("values", "A = 1\nB=2\r\n\tspeed   0.75  count=-3x 1e40 -1e-50 nan");
}

}  // namespace
