/*
 * Enciphers and deciphers records in place with Blowfish, under a key drawn from each record's own
 * CRC-32. Encrypting fills the check field with 0xFFFFFFFF, takes the CRC of the whole record,
 * builds the key from it, enciphers the leading units and stores the CRC unenciphered. Decrypting
 * starts from that stored CRC, undoes the units, puts the filler back and compares. Both
 * directions read one shared key template, so it has to be set before the first record and be the
 * same for writing and reading.
 */
#include "Core/ProfileCipher.h"

#include <cstring>

#include <zlib.h>

#include "Core/Log.h"

namespace {

constexpr std::size_t kTemplateLength = 22;
constexpr const char* kDefaultTemplate = "VeldrakkenSave:%lu:key";
// The default is put in force without a run-time check, so its length is checked at compile time:
// 15 characters, the 3 of the field and 4 more make 22.
static_assert(std::char_traits<char>::length(kDefaultTemplate) == kTemplateLength);

// Built on the first call, so it is ready even for code that runs during static initialisation.
std::string& CurrentTemplate() {
  static std::string value = kDefaultTemplate;
  return value;
}

// Position and length of the decimal field; false when there is not exactly one.
bool FindField(const std::string& text, std::size_t& position, std::size_t& length) {
  position = text.find('%');
  if (position == std::string::npos) return false;
  // A second percent sign anywhere makes the text unusable, even as "%%".
  if (text.find('%', position + 1) != std::string::npos) return false;
  if (text.compare(position, 3, "%lu") == 0) {
    length = 3;
  } else if (text.compare(position, 2, "%u") == 0) {
    length = 2;
  } else {
    return false;
  }
  return true;
}

// Assembling single bytes gives the same value on any host byte order and needs no alignment: 01
// 02 03 04 becomes 0x04030201.
std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

std::uint32_t LoadBE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

bool RecordShapeIsSound(std::uint32_t size, std::uint32_t unitCount, std::uint32_t checkOffset) {
  // Testing size first keeps size - 4 from wrapping, and the 64-bit product keeps a huge unit
  // count from wrapping to a small one. The units must end at or before the check field, so
  // ciphering cannot touch it: size 44, 5 units and offset 40 just fit.
  return size >= 4 && checkOffset <= size - 4 && std::uint64_t(unitCount) * 8 <= checkOffset;
}

// Keys the context for a record's check value.
void KeyForCheck(BlowfishContext& context, std::uint32_t check) {
  // A key has at most 30 bytes: 22 less the two of "%u" plus ten digits. That fits this buffer and
  // Blowfish's limit of 56.
  char key[64];
  const std::size_t length = ProfileCipher_BuildKey(check, key, sizeof key);
  Blowfish_SetKey(context, reinterpret_cast<const std::uint8_t*>(key), length);
}

std::uint32_t RecordCrc(const std::uint8_t* bytes, std::uint32_t size) {
  return ~Crc32_Update(0xFFFFFFFFu, bytes, size);
}

}  // namespace

bool Blowfish_SetKey(BlowfishContext& context, const std::uint8_t* key, std::size_t keyLength) {
  if (key == nullptr || keyLength < 1 || keyLength > BLOWFISH_MAX_KEY_SIZE) return false;
  // Nettle's answer only reports a weak key; the schedule is complete either
  // way, and the standard cipher uses such keys as they are.
  blowfish_set_key(&context.state, keyLength, key);
  return true;
}

void Blowfish_EncryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right) {
  std::uint8_t block[BLOWFISH_BLOCK_SIZE];
  // Nettle reads a block as big-endian bytes, so the halves are laid out that way whatever the
  // host. Record bytes 01 02 03 04, loaded little-endian, thus enter the cipher as 04 03 02 01.
  StoreBE32(block, left);
  StoreBE32(block + 4, right);
  blowfish_encrypt(&context.state, sizeof block, block, block);
  left = LoadBE32(block);
  right = LoadBE32(block + 4);
}

void Blowfish_DecryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right) {
  std::uint8_t block[BLOWFISH_BLOCK_SIZE];
  StoreBE32(block, left);
  StoreBE32(block + 4, right);
  blowfish_decrypt(&context.state, sizeof block, block, block);
  left = LoadBE32(block);
  right = LoadBE32(block + 4);
}

std::uint32_t Crc32_Update(std::uint32_t crc, const void* bytes, std::size_t length) {
  // zlib complements on the way in and out; undo both.
  return ~static_cast<std::uint32_t>(
      crc32_z(~crc & 0xFFFFFFFFul, static_cast<const Bytef*>(bytes), static_cast<z_size_t>(length)));
}

const char* ProfileCipher_DefaultKeyTemplate() { return kDefaultTemplate; }

bool ProfileCipher_IsValidKeyTemplate(const std::string& keyTemplate) {
  if (keyTemplate.size() != kTemplateLength) return false;
  for (char c : keyTemplate) {
    // Bytes above 0x7F are refused by the first test where char is signed and by the second where
    // it is unsigned.
    if (c < 0x20 || c > 0x7E) return false;
  }
  std::size_t position = 0, length = 0;
  return FindField(keyTemplate, position, length);
}

bool ProfileCipher_SetKeyTemplate(const std::string& keyTemplate) {
  if (!ProfileCipher_IsValidKeyTemplate(keyTemplate)) {
    LOG_E("the key template must be 22 printable characters with one %%lu field; using the default");
    // This also discards a custom template set earlier.
    CurrentTemplate() = kDefaultTemplate;
    return false;
  }
  CurrentTemplate() = keyTemplate;
  return true;
}

const std::string& ProfileCipher_KeyTemplate() { return CurrentTemplate(); }

std::size_t ProfileCipher_BuildKey(std::uint32_t checkValue, char* out, std::size_t outSize) {
  const std::string& text = CurrentTemplate();
  std::size_t position = 0, fieldLength = 0;
  FindField(text, position, fieldLength);  // the template was checked when it was set

  // Ten digits are enough for 4294967295. They come out lowest first, 305 as '5', '0', '3', and
  // are put in reverse below; the do loop makes 0 yield one digit.
  char digits[16];
  std::size_t digitCount = 0;
  do {
    digits[digitCount++] = char('0' + checkValue % 10);
    checkValue /= 10;
  } while (checkValue != 0);

  std::size_t n = 0;
  // Counts on past the end of the buffer but stores nothing there; the result is cut to outSize.
  // No terminating zero is added, so callers must use the length.
  auto put = [&](char c) {
    if (n < outSize) out[n] = c;
    ++n;
  };
  for (std::size_t i = 0; i < position; ++i) put(text[i]);
  while (digitCount > 0) put(digits[--digitCount]);
  for (std::size_t i = position + fieldLength; i < text.size(); ++i) put(text[i]);
  return n < outSize ? n : outSize;
}

void EncryptProfileRecord(void* record, std::uint32_t size, std::uint32_t unitCount, std::uint32_t checkOffset) {
  if (record == nullptr || !RecordShapeIsSound(size, unitCount, checkOffset)) return;
  std::uint8_t* bytes = static_cast<std::uint8_t*>(record);
  // The CRC covers its own field, so that field needs a fixed content first; decrypting restores
  // the same filler before it recomputes.
  StoreLE32(bytes + checkOffset, 0xFFFFFFFFu);
  const std::uint32_t check = RecordCrc(bytes, size);

  BlowfishContext context;
  KeyForCheck(context, check);
  // Bytes outside the units stay plain but still count in the CRC: with size 48, 5 units and
  // offset 40, bytes 44 to 47 are such.
  for (std::uint32_t unit = 0; unit < unitCount; ++unit) {
    std::uint8_t* p = bytes + unit * 8;
    std::uint32_t left = LoadLE32(p), right = LoadLE32(p + 4);
    Blowfish_EncryptBlock(context, left, right);
    StoreLE32(p, left);
    StoreLE32(p + 4, right);
  }
  StoreLE32(bytes + checkOffset, check);
}

bool DecryptProfileRecord(void* record, std::uint32_t size, std::uint32_t unitCount, std::uint32_t checkOffset) {
  if (record == nullptr || !RecordShapeIsSound(size, unitCount, checkOffset)) return false;
  std::uint8_t* bytes = static_cast<std::uint8_t*>(record);
  // Has to be read before the filler overwrites it, as both the key and the final comparison need
  // it.
  const std::uint32_t check = LoadLE32(bytes + checkOffset);

  BlowfishContext context;
  KeyForCheck(context, check);
  for (std::uint32_t unit = 0; unit < unitCount; ++unit) {
    std::uint8_t* p = bytes + unit * 8;
    std::uint32_t left = LoadLE32(p), right = LoadLE32(p + 4);
    Blowfish_DecryptBlock(context, left, right);
    StoreLE32(p, left);
    StoreLE32(p + 4, right);
  }
  StoreLE32(bytes + checkOffset, 0xFFFFFFFFu);
  // On a mismatch the record has already been altered, so a caller that still needs the enciphered
  // bytes must keep a copy. A refused shape leaves it untouched.
  return RecordCrc(bytes, size) == check;
}
