// JsonBox, the reader of the cloud progress: any bytes in, and what it
// read written back out in both forms.
#include <sstream>

#include "Core/JsonBox.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(JsonBox, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  JsonBox::Value value;
  vkfuzz::Reached();
  value.loadFromString(std::string(vkfuzz::View(data, size)));
  std::ostringstream pretty, compact;
  value.writeToStream(pretty, true, false);
  value.writeToStream(compact, false, true);
  // What the writer wrote reads back.
  JsonBox::Value again;
  again.loadFromString(compact.str());
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("progress", R"({"progress":{"score":120,"items_unlocked":"7","time_played":12.5,)"
                        R"("areas":[1,0,2],"flags":"4294967295","name":"\u00e4\/x"}})");
  seeds.Add("values", "[true,false,null,-1.5e3,0,\"\\t\\n\\\"\",{},[]]");
}

}  // namespace
