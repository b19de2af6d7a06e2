#pragma once
// Encipherment of the profile records of the save file: the CRC-32 of a
// plain record is its check value, the Blowfish key is made from that check
// value and a key template, and the record is enciphered in 8-byte units
// (electronic code book, no padding). Each 32-bit half of a unit is read
// from its bytes little-endian.

#include <cstddef>
#include <cstdint>
#include <string>

#include <nettle/blowfish.h>

// The Blowfish state: P-array and S-boxes (nettle's context).
struct BlowfishContext {
  blowfish_ctx state;
};

// The standard key schedule. Keys of 1 to 56 bytes; false (and the context
// left as it was) for any other length.
bool Blowfish_SetKey(BlowfishContext& context, const std::uint8_t* key, std::size_t keyLength);
// One unit given as its two 32-bit halves, left first.
void Blowfish_EncryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right);
void Blowfish_DecryptBlock(const BlowfishContext& context, std::uint32_t& left, std::uint32_t& right);

// The reflected CRC-32 (zlib's) without its initial and final complement:
// start from 0xFFFFFFFF and complement the result.
std::uint32_t Crc32_Update(std::uint32_t crc, const void* bytes, std::size_t length);

// The key template: 22 printable characters with one unsigned decimal
// field ("%lu" or "%u"); the key is the template with the field replaced by
// the check value's decimal digits. The template is a setting of the
// program ("profile_key_template"); files are only readable with the
// template they were written with.
inline constexpr const char* kProfileKeyTemplateSetting = "profile_key_template";
const char* ProfileCipher_DefaultKeyTemplate();
// True when the text is a usable template (22 printable characters, one field).
bool ProfileCipher_IsValidKeyTemplate(const std::string& keyTemplate);
// Sets the template of the following record operations; an unusable text
// is refused (false, with a log line) and the default stays in force.
bool ProfileCipher_SetKeyTemplate(const std::string& keyTemplate);
const std::string& ProfileCipher_KeyTemplate();
// The key text of a check value; answers its length (20 to 29 bytes with
// a 22-character template), the key written to out (at least 64 bytes).
std::size_t ProfileCipher_BuildKey(std::uint32_t checkValue, char* out, std::size_t outSize);

// Enciphers a record in place and stores its check value at checkOffset.
void EncryptProfileRecord(void* record, std::uint32_t size, std::uint32_t unitCount, std::uint32_t checkOffset);
// Deciphers a record in place; true when its check value matches. The check
// field holds 0xFFFFFFFF afterwards.
bool DecryptProfileRecord(void* record, std::uint32_t size, std::uint32_t unitCount, std::uint32_t checkOffset);
