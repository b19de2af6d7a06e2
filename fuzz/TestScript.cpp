// The test driver's script file: its lines read into entries (frames,
// commands, positions), the fps cap taken, without running them.
#include "Port/TestDriver/TestScript.h"

#include <string>

#include "Port/Input/Input.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(TestScript, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = vkfuzz::ScratchFolder() + "/script.txt";
  vkfuzz::WriteFile(path, data, size);
  vkfuzz::WatchInput(path);
  Port::InputState input;
  TestScript script(nullptr, input);
  const bool loaded = script.Load(path.c_str());
  vkfuzz::Check(loaded == script.IsLoaded(), "a script's load and its state differ");
  for (const auto& entry : script.GetEntries()) (void)entry;
  int cap = 0;
  script.TakeFpsCap(cap);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("hunt",
            "10 shot a.bmp\n20 click 0.5 0.75\n60 key m\n80 down 0.2 0.3\n81 move 0.3 0.3\n82 up\n"
            "90 fps 30\n100 wheel 0 -1\n110 text abc\n370 quit\n");
  seeds.Add("comments", "# a comment\n\n0 fps -99999999999\n4294967296 click 1 1\n2147483647 click 0 0\n");
}

}  // namespace
