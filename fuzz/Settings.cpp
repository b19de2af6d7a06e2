// The settings file config_settings.json (and its backup), read and
// written back.
#include "Core/SettingsManager.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

// Puts the input where the settings manager looks for its file, loads it, reads two settings and
// saves, so that values taken from a damaged file also pass through the writer. FuzzSeeds gets its
// first seed from that same writer, by setting a value of each type and reading the saved file
// back.
VK_FUZZ_TARGET(Settings, 0)

namespace {

std::string Path() { return Port::GetUserDataPath() + "/config_settings.json"; }

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::WritePlayerFile(Path(), data, size);
  SettingsManager& settings = SettingsManager::GetInstance();
  settings.Load();
  vkfuzz::ReaderReturned();
  settings.GetFloat("sound_volume", 1.0f);
  settings.GetString("profile_key_template", "");
  settings.TrySave(true);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  SettingsManager& settings = SettingsManager::GetInstance();
  settings.SetBool("first_launch", false);
  settings.SetInt("graphics_preset", 2);
  // Above 2147483647, so it does not fit a signed 32-bit number.
  settings.SetUInt("launches", 4000000000u);
  settings.SetFloat("sound_volume", 0.75f);
  settings.SetString("language", "de \"x\" \xc3\xa4");
  settings.TrySave(true);
  seeds.Add("written", vkfuzz::PlayerFileSeed(vkfuzz::ReadFile(Path())));
  // Values that do not suit their declared type, such as 1e30 for a uint32, and entries lacking
  // fields.
  std::string text = R"({"settings":[{"name":"a","type":"int32","value":-7},{"name":"b","type":"uint32","value":1e30},)"
                     R"({"name":"c","type":"boolean","value":"yes"},{"name":5},[],{"type":"float"}]})";
  seeds.Add("odd", vkfuzz::PlayerFileSeed(vkfuzz::Bytes(text.begin(), text.end())));
}

}  // namespace
