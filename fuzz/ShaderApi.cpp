// The shader API's rule for a shader's main, over shader texts as mods
// write them: a recognised main is renamed once and the stage's API text
// follows the shader's own; anything else comes back unchanged.
#include <cstdlib>
#include <string>

#include "Port/Render/Shaders.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ShaderApi, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::Reached();
  const std::string source(reinterpret_cast<const char*>(data), size);
  for (bool fragment : {false, true}) {
    bool found = false;
    const std::string out = Shaders_InjectApi(source, fragment, &found);
    if (!found) {
      if (out != source) std::abort();
      continue;
    }
    // The renamed main is where the result first differs from the text.
    const std::size_t end = source.size() + 8;
    std::size_t at = 0;
    while (at < source.size() && out[at] == source[at]) ++at;
    if (out.size() < end || source.compare(at, 4, "main") != 0 || out.compare(at, 12, "sl_orig_main") != 0 ||
        out.compare(at + 12, end - at - 12, source, at + 4, std::string::npos) != 0 ||
        out.compare(end, 31, "\n\n// ---- the port's shader API") != 0)
      std::abort();
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, ".vsh");
  vkfuzz::AddSampleFiles(seeds, ".fsh");
  seeds.Add("odd", "// void main() {}\nvoid\tmain\r\n(void) {}\nvoidmain() main(\nvoid  mainly()");
}

}  // namespace
