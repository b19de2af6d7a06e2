// The network consent file (moddata/netconsent.json), read by
// Scripts::LoadNetConsent: what it takes is written back and read again
// to the same records and name, and a file it cannot take is kept aside,
// never saved over.
#include <map>
#include <string>

#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Scripts.h"
#include "Support/FuzzTarget.h"

// Puts the input in place of the consent file and takes it through load, save and a second load,
// comparing the records and the name held in the Scripts globals. A copy with the suffix
// ".damaged" is the sign that the first load refused the file.
VK_FUZZ_TARGET(NetConsent, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = Scripts::NetConsentPath();
  // A copy left by an earlier input would be mistaken for this one's refusal.
  vkfuzz::RemoveFile(path + ".damaged");
  vkfuzz::RemoveFile(path + ".tmp");
  vkfuzz::WriteFile(path, data, size);
  vkfuzz::WatchInput(path);
  Scripts::ForgetNetConsent();
  Scripts::LoadNetConsent();
  vkfuzz::ReaderReturned();
  vkfuzz::Check(Scripts::netConsentLoaded, "the file counts as read");

  const vkfuzz::Bytes kept = vkfuzz::ReadFile(path + ".damaged");
  // An empty input needs its own case, because its copy set aside has no bytes to show that it
  // exists.
  if (!kept.empty() || (size == 0 && vkfuzz::ReadFile(path).empty())) {
    // Kept aside whole, and nothing taken from it.
    vkfuzz::Check(kept == vkfuzz::Bytes(data, data + size), "a file not taken is kept aside as it was");
    vkfuzz::Check(Scripts::netConsent.empty() && Scripts::playerName == "Hunter", "a file not taken gives nothing");
  }
  const std::map<std::string, bool> records = Scripts::netConsent;
  const std::string name = Scripts::playerName;
  // The save also runs after a refusal, and then writes no records and the name "Hunter".
  vkfuzz::Check(Scripts::SaveNetConsent(), "what was read can be written");
  const vkfuzz::Bytes written = vkfuzz::ReadFile(path);
  vkfuzz::Check(written.size() >= 2 && written[written.size() - 2] == '}' && written.back() == '\n',
                "the file ends in its object and a line feed");
  Scripts::ForgetNetConsent();
  Scripts::LoadNetConsent();
  vkfuzz::Check(Scripts::netConsent == records && Scripts::playerName == name, "what was written reads back the same");
  // Compared with the first copy, not with nothing, since a refused input has already left one.
  vkfuzz::Check(vkfuzz::ReadFile(path + ".damaged") == kept, "a written file is never kept aside");
  Scripts::ClearConsole();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("two", "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"alpha\": true,\n    \"beta\": false\n  }\n}\n");
  seeds.Add("none", "{\"name\": \"Fern\", \"mods\": {}}");
  seeds.Add("odd members",
            "{\"name\": 5, \"mods\": {\"a\": 1, \"b\": \"yes\", \"c\": null, \"d\": true, \"d\": false}}");
  seeds.Add("by hand", "{ // a comment\n \"mods\": {\"a\": true,},\n}");
  seeds.Add("escapes", "{\"name\": \"a\\\"b\\\\c\\u0001\\u00e9\\ud83d\\ude00\", \"mods\": {\"\\u0000x\": true}}");
  // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that the quote cuts
  // short.
  seeds.Add("bytes", std::string("{\"name\": \"\xFF\xFE\", \"mods\": {\"\xC3\": true}}"));
  seeds.Add("array", "[true, false]");
  seeds.Add("broken", "{\"name\": \"Fern\", \"mods\": {\"a\": tr");
  seeds.Add("empty", "");
  seeds.Add("deep", "{\"mods\": " + std::string(300, '[') + std::string(300, ']') + "}");
}

}  // namespace
