// The save file veldrakken.st (and its backup) and the second game's old
// mobile save file. Bit 2 of the first byte has the records enciphered
// here first, so that inputs get past their check values into what the
// loader does with a record; bits 0 and 1 choose the file: the save file
// alone, with a backup of the same bytes, the backup alone, or the old
// mobile file.
#include <cstring>

#include "Core/ProfileCipher.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(SaveGame, 1)

namespace {

void Encipher(vkfuzz::Bytes& file, std::size_t offset, const ProfileRecordShape& shape) {
  if (file.size() < offset + shape.size) return;
  EncryptProfileRecord(file.data() + offset, shape.size, shape.units, shape.checkOffset);
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const int file = data[0] & 3;
  vkfuzz::Bytes contents(data + 1, data + size);
  if (data[0] & 4) {
    if (file == 3) {
      Encipher(contents, SaveFileLayout::kOldProfileOffset, kOldProfileShape);
    } else {
      Encipher(contents, SaveFileLayout::kProfileOffset, kPlayerProfileShape);
      Encipher(contents, SaveFileLayout::kTrophyOffset, kTrophyProfileShape);
      Encipher(contents, SaveFileLayout::kItemsOffset, ItemsStatusShape());
    }
  }
  const std::string path = SaveGameManager::SavePath();
  vkfuzz::RemoveFile(SaveGameManager::OldSavePath());
  vkfuzz::Bytes player{static_cast<std::uint8_t>(file == 3 ? 0 : file)};
  player.insert(player.end(), contents.begin(), contents.end());
  if (file == 3) {
    vkfuzz::WritePlayerFile(path, nullptr, 0);
    vkfuzz::WriteFile(SaveGameManager::OldSavePath(), contents);
    vkfuzz::WatchInput(SaveGameManager::OldSavePath());
  } else {
    vkfuzz::WritePlayerFile(path, player.data(), player.size());
  }
  SaveGameManager::GetInstance()->LoadGameInternal(path);
  vkfuzz::ReaderReturned();
  ProfileManager* profile = ProfileManager::GetInstance();
  profile->CountUnlockedItems();
  profile->getProgressJson();
  profile->ResetProfile();
}

// The records of a written save file deciphered again: the plain form
// that bit 2 enciphers.
void Decipher(vkfuzz::Bytes& file, std::size_t offset, const ProfileRecordShape& shape) {
  if (file.size() >= offset + shape.size)
    DecryptProfileRecord(file.data() + offset, shape.size, shape.units, shape.checkOffset);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  ProfileManager* profile = ProfileManager::GetInstance();
  // The save manager writes nothing until it has read the save file once.
  SaveGameManager::GetInstance()->LoadGame();
  profile->ResetProfile();
  profile->UnlockArea(1);
  profile->playerProfile.score = 1234;
  SaveGameManager::GetInstance()->SaveGame();
  vkfuzz::Bytes written = vkfuzz::ReadFile(SaveGameManager::SavePath());
  seeds.Add("written", vkfuzz::PlayerFileSeed(written));
  vkfuzz::Bytes plain = written;
  Decipher(plain, SaveFileLayout::kProfileOffset, kPlayerProfileShape);
  Decipher(plain, SaveFileLayout::kTrophyOffset, kTrophyProfileShape);
  Decipher(plain, SaveFileLayout::kItemsOffset, ItemsStatusShape());
  vkfuzz::Bytes input{4};
  input.insert(input.end(), plain.begin(), plain.end());
  seeds.Add("plain", input);
  // An old mobile file: the current header's words and a plain record.
  vkfuzz::Bytes old(SaveFileLayout::kOldFileSize, 0);
  std::memcpy(old.data(), written.data(), 52);
  vkfuzz::Bytes oldInput{7};
  oldInput.insert(oldInput.end(), old.begin(), old.end());
  seeds.Add("old-plain", oldInput);
  profile->ResetProfile();
}

}  // namespace
