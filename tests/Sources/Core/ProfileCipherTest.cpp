/*
 * Checks the save record cipher from the bottom up: the block cipher against known answers, the
 * CRC, the key text built from a template, and then whole records that use the three together.
 * Encrypting a record stores an inverted CRC in its check field, and that value, printed into the
 * template, is the key for the record's 8-byte units. Decrypting reads the check value first,
 * rebuilds the key, deciphers in place and compares the CRC. The template is state shared by the
 * whole process, so tests that change it depend on it being put back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/ProfileCipher.h"

namespace {

// The halves are numbers, not bytes, so these cases say nothing about byte order in memory;
// HalvesAreLittleEndianInARecord settles that.
struct Vector {
  std::vector<std::uint8_t> key;
  std::uint32_t plainLeft, plainRight;
  std::uint32_t cipherLeft, cipherRight;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The top byte is widened before its shift because a value of 0x80 or more moved up by 24 would
// not fit a signed int. Bytes 78 56 34 12 (hex) give 0x12345678.
std::uint32_t LoadLE(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// A record of the given size filled with a pattern.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The bytes run 11, 48, 85 and so on, modulo 256. As 37 is odd, 256 bytes pass before the
  // sequence repeats, so neighbouring units hold different data and a misplaced unit shows up.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t(i * 37 + 11);
  return bytes;
}

struct Shape {
  // In each shape units * 8 <= checkOffset and checkOffset == size - 4. For 632 bytes, 78 units
  // end at 624, which leaves four plain bytes before the check at 628; for 676 bytes, 84 units end
  // exactly at the check, 672.
  std::uint32_t size, units, checkOffset;
};
// The records of the save file: profile, trophy room, items (both games), old profile.
const Shape kShapes[] = {{632, 78, 628}, {676, 84, 672}, {144, 17, 140}, {124, 15, 120}, {624, 77, 620}};

class ProfileCipher : public ::testing::Test {
 protected:
  // Runs even after a fatal ASSERT has ended a test early, so a replaced template cannot leak into
  // the next test.
  void TearDown() override { ProfileCipher_SetKeyTemplate(ProfileCipher_DefaultKeyTemplate()); }
};

}  // namespace

TEST_F(ProfileCipher, BlowfishMatchesPublishedVectors) {
  const Vector vectors[] = {
      {std::vector<std::uint8_t>(8, 0x00), 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
      {std::vector<std::uint8_t>(8, 0xFF), 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
      {{0x30, 0, 0, 0, 0, 0, 0, 0}, 0x10000000, 0x00000001, 0x7D856F9A, 0x613063F2},
      {Bytes("abcdefghijklmnopqrstuvwxyz"), 0x424C4F57, 0x46495348, 0x324ED0FE, 0xF413A203},
  };
  for (const Vector& v : vectors) {
    BlowfishContext context;
    ASSERT_TRUE(Blowfish_SetKey(context, v.key.data(), v.key.size()));
    std::uint32_t left = v.plainLeft, right = v.plainRight;
    Blowfish_EncryptBlock(context, left, right);
    EXPECT_EQ(left, v.cipherLeft);
    EXPECT_EQ(right, v.cipherRight);
    // The same context serves both directions, and both calls overwrite the halves, so this starts
    // from the ciphertext just produced.
    Blowfish_DecryptBlock(context, left, right);
    EXPECT_EQ(left, v.plainLeft);
    EXPECT_EQ(right, v.plainRight);
  }
  BlowfishContext context;
  // Blowfish keys have at most 56 bytes, so 57 is the first length that is too long; an empty key
  // is refused as well.
  const std::uint8_t tooLong[57] = {};
  EXPECT_FALSE(Blowfish_SetKey(context, tooLong, sizeof tooLong));
  EXPECT_FALSE(Blowfish_SetKey(context, tooLong, 0));
}

TEST_F(ProfileCipher, Crc32IsTheCommonCheck) {
  const char text[] = "123456789";
  // Crc32_Update works on the raw register: the caller supplies the starting 0xFFFFFFFF and does
  // the final inversion. That is what lets a result be passed straight back in for the next piece.
  EXPECT_EQ(~Crc32_Update(0xFFFFFFFFu, text, 9), 0xCBF43926u);
  // Running over two pieces gives the same value as over the whole.
  EXPECT_EQ(Crc32_Update(Crc32_Update(0xFFFFFFFFu, text, 4), text + 4, 5), Crc32_Update(0xFFFFFFFFu, text, 9));
  EXPECT_EQ(Crc32_Update(0x12345678u, text, 0), 0x12345678u);
}

TEST_F(ProfileCipher, KeysAreTheTemplateWithTheCheckValue) {
  char key[64];
  std::size_t n = ProfileCipher_BuildKey(0, key, sizeof key);
  EXPECT_EQ(std::string(key, n), "VeldrakkenSave:0:key");
  EXPECT_EQ(n, 20u);
  n = ProfileCipher_BuildKey(0xFFFFFFFFu, key, sizeof key);
  EXPECT_EQ(std::string(key, n), "VeldrakkenSave:4294967295:key");
  EXPECT_EQ(n, 29u);

  // Among the refused templates are one that is too short, one with two conversions, one with none
  // and one holding a control character. The template acts as a printf format for a single number,
  // so its conversion has to match that argument.
  for (const char* bad : {"short%lu", "VeldrakkenSave:%lu:ke", "VeldrakkenSave:%lu:%lu", "VeldrakkenSave:lu:keyy",
                          "VeldrakkenSave:%d:keyyy", "VeldrakkenSave:%lu:k\x01y"}) {
    EXPECT_FALSE(ProfileCipher_IsValidKeyTemplate(bad)) << bad;
  }
  // A refused template leaves the current one in force, which the next line confirms.
  EXPECT_FALSE(ProfileCipher_SetKeyTemplate("VeldrakkenSave:%s:key!"));
  EXPECT_EQ(ProfileCipher_KeyTemplate(), ProfileCipher_DefaultKeyTemplate());
  EXPECT_TRUE(ProfileCipher_SetKeyTemplate("AnotherTemplate-%u-123"));
  n = ProfileCipher_BuildKey(77, key, sizeof key);
  EXPECT_EQ(std::string(key, n), "AnotherTemplate-77-123");
}

TEST_F(ProfileCipher, RecordsRoundTripAndDetectChanges) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.size);
    const std::vector<std::uint8_t> plain = Pattern(shape.size);
    std::vector<std::uint8_t> record = plain;
    EncryptProfileRecord(record.data(), shape.size, shape.units, shape.checkOffset);
    const std::uint32_t check = LoadLE(record.data() + shape.checkOffset);

    // The check value is the CRC of the record with 0xFFFFFFFF in its check field.
    std::vector<std::uint8_t> withMark = plain;
    // Decrypting does not bring back the original four bytes of the check field but leaves 0xFF in
    // them, so the result is compared with this copy and not with plain.
    std::memset(withMark.data() + shape.checkOffset, 0xFF, 4);
    EXPECT_EQ(check, ~Crc32_Update(0xFFFFFFFFu, withMark.data(), shape.size));
    // The units are enciphered; the bytes between the last unit and the check stay plain.
    EXPECT_NE(std::memcmp(record.data(), plain.data(), shape.units * 8), 0);
    // For the 676 and 124 byte records this length is zero, and memcmp of nothing returns 0, so
    // the expectation holds there too.
    EXPECT_EQ(std::memcmp(record.data() + shape.units * 8, plain.data() + shape.units * 8,
                          shape.checkOffset - shape.units * 8),
              0);

    std::vector<std::uint8_t> back = record;
    ASSERT_TRUE(DecryptProfileRecord(back.data(), shape.size, shape.units, shape.checkOffset));
    EXPECT_EQ(back, withMark);

    // One changed byte anywhere fails the check: in the units, in the plain
    // remainder, in the check value (a wrong key).
    std::vector<std::size_t> spots = {0, shape.units * 8 - 1, shape.checkOffset};
    // Without a plain remainder this spot would be the check field again: 84 * 8 = 672 is already
    // in the list.
    if (shape.checkOffset > shape.units * 8) spots.push_back(shape.units * 8);
    for (std::size_t spot : spots) {
      std::vector<std::uint8_t> damaged = record;
      damaged[spot] ^= 0x01;
      EXPECT_FALSE(DecryptProfileRecord(damaged.data(), shape.size, shape.units, shape.checkOffset)) << spot;
    }
  }
}

// A round trip would also succeed if both directions read the halves in the same wrong order, so
// this test deciphers without DecryptProfileRecord.
TEST_F(ProfileCipher, HalvesAreLittleEndianInARecord) {
  // Decipher a record by hand: key from its check value, halves read
  // little-endian from each unit.
  std::vector<std::uint8_t> plain = Pattern(144);
  std::vector<std::uint8_t> record = plain;
  EncryptProfileRecord(record.data(), 144, 17, 140);
  // The check field lies beyond the enciphered units (17 * 8 = 136), so it can be read before the
  // key is known.
  const std::uint32_t check = LoadLE(record.data() + 140);
  char key[64];
  const std::size_t keyLength = ProfileCipher_BuildKey(check, key, sizeof key);
  BlowfishContext context;
  ASSERT_TRUE(Blowfish_SetKey(context, reinterpret_cast<const std::uint8_t*>(key), keyLength));
  for (int unit = 0; unit < 17; ++unit) {
    std::uint32_t left = LoadLE(record.data() + unit * 8), right = LoadLE(record.data() + unit * 8 + 4);
    Blowfish_DecryptBlock(context, left, right);
    EXPECT_EQ(left, LoadLE(plain.data() + unit * 8)) << unit;
    EXPECT_EQ(right, LoadLE(plain.data() + unit * 8 + 4)) << unit;
  }
}

TEST_F(ProfileCipher, OtherTemplateCannotReadTheRecord) {
  std::vector<std::uint8_t> record = Pattern(632);
  EncryptProfileRecord(record.data(), 632, 78, 628);
  ASSERT_TRUE(ProfileCipher_SetKeyTemplate("AnotherTemplat-%lu-123"));
  // Decryption works in place, so the failing attempt gets a copy and the intact record is kept
  // for the attempt with the right template.
  std::vector<std::uint8_t> copy = record;
  EXPECT_FALSE(DecryptProfileRecord(copy.data(), 632, 78, 628));
  ProfileCipher_SetKeyTemplate(ProfileCipher_DefaultKeyTemplate());
  EXPECT_TRUE(DecryptProfileRecord(record.data(), 632, 78, 628));
}
