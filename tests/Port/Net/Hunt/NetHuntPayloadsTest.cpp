// The hunt messages byte by byte: creature records, hunter states, hit
// reports, kill notices and the area hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Port/Net/Hunt/HuntFixtures.h"

namespace {

using Net::Bytes;

// The host index, type and generation are passed beside the character and not read from it. The
// defaults 5, 20 and 7 are what the test expects in the first four bytes.
Bytes Record(const Character& c, int host = 5, int type = 20, int generation = 7) {
  Bytes r(Net::kCreatureRecord);
  Net::EncodeCreatureRecord(r.data(), host, type, generation, c);
  return r;
}

// Reads two bytes, the low one first. The caller must keep at + 1 inside the payload, as nothing
// checks it here.
unsigned U16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Positions and health travel in sixteenths, the animation time in thousandths and the scale in
// 1/1024. A position is held to +-8388607 sixteenths, so 600000 comes back as 8388607 / 16 =
// 524287.9375. Ties go to the even number: 0.03125 is half a sixteenth and becomes 0, 0.09375 is
// one and a half and becomes 2, that is 0.125.
TEST(NetHuntPayloads, CreatureRecordsTravelFixedPointHeldAndTiesToEven) {
  struct Case {
    const char* what;
    float x;
    float alpha;
    float fTime;
    float health;
    float expectX;
    unsigned alpha16;
    unsigned fTime16;
    unsigned health16;
  };
  constexpr float kPi = 3.14159265f;
  // The heading is a share of 65536 to the turn: -pi / 2 is three quarters of a turn, 49152. A
  // health of 5000 would be 80000 sixteenths and is held to 65535, and a negative animation time
  // to 0.
  const Case cases[] = {
      {"beyond the range: the clamp", 600000, 0, 0.5f, 10, 524287.9375f, 0, 500, 160},
      {"the lowest x", -1e7f, -kPi / 2, 0, 0, -8388607 * 0.0625f, 49152, 0, 0},
      {"a half sixteenth rounds to even (down)", 0.03125f, 0, 0, 0.03125f, 0, 0, 0, 0},
      {"three half sixteenths round to even (up)", 0.09375f, 0, 0, 0.09375f, 0.125f, 0, 0, 2},
      {"not a number sends 0", 16, std::numeric_limits<float>::quiet_NaN(), -1, 5000, 16, 0, 0, 65535},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character c;
    // z is the negative of x, so each case tries the clamp and the rounding on both signs.
    c.pos = {k.x, 640, -k.x};
    c.alpha = k.alpha;
    c.fTime = k.fTime;
    c.health = k.health;
    c.scale = 1;
    c.phase = 3;
    const Bytes r = Record(c);
    EXPECT_EQ(U16(r, 0), 5u);
    EXPECT_EQ(r[2], 20);
    EXPECT_EQ(r[3], 7);
    EXPECT_EQ(U16(r, 13), k.alpha16);
    EXPECT_EQ(U16(r, 18), k.fTime16);
    EXPECT_EQ(U16(r, 20), k.health16);
    EXPECT_EQ(U16(r, 22), 1024u);
    // The time is not in the record; the decoder stamps the sample with the one it is given.
    const Net::StateSample q = Net::DecodeCreatureRecord(r.data(), 12.5);
    EXPECT_EQ(q.time, 12.5);
    // Compared exactly, since a float holds these sixteenths without loss.
    EXPECT_EQ(q.x, k.expectX);
    EXPECT_EQ(q.z, -k.expectX);
    EXPECT_EQ(q.y, 640);
    EXPECT_EQ(q.phase, 3);
    EXPECT_EQ(q.scale, 1);
  }
  // A phase below 1 travels as 0; body angles held to +-127 / 128.
  Character c;
  c.phase = -1;
  c.beta = 5;
  c.gamma = -5;
  const Bytes r = Record(c);
  EXPECT_EQ(r[17], 0);
  const Net::StateSample q = Net::DecodeCreatureRecord(r.data(), 0);
  EXPECT_FLOAT_EQ(q.beta, 127 / 128.0f);
  EXPECT_FLOAT_EQ(q.gamma, -127 / 128.0f);
  EXPECT_EQ(q.phase, 0);
}

// The yaw travels in steps of 360 / 65536 degrees, so -90 becomes 270, step 49152. 359.999 is
// about step 65535.8 and must stay at 65535, as 65536 would wrap to north. The pitch travels in
// hundredths held to 16 bits, which turns -400 into -327.67. Health is a whole number from 0 to
// 255 with ties to even: 127.5 gives 128, 126.5 gives 126.
TEST(NetHuntPayloads, HunterStatesTravelAndComeBack) {
  struct Case {
    const char* what;
    float yaw;
    float pitch;
    int weapon;
    float health;
    unsigned yaw16;
    float yawBack;
    float pitchBack;
    float healthBack;
  };
  const Case cases[] = {
      {"-90 degrees", -90, 10, -1, 127.5f, 49152, 270, 10, 128},
      {"just below 360", 359.999f, -400, 3, 126.5f, 65535, 65535 * 0.0054931640625f, -327.67f, 126},
      {"north", 0, 0, 300, 1000, 0, 0, 0, 255},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0, -5, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Net::HunterState h;
    h.x = 1000.5f;
    h.y = -20;
    h.z = -3000.25f;
    h.yaw = k.yaw;
    h.pitch = k.pitch;
    h.weapon = k.weapon;
    // More than a byte holds: only 258 - 256 = 2 comes back, so a receiver can follow changes of
    // the count but not its total.
    h.shots = 258;
    h.health = k.health;
    h.inHunt = true;
    h.hidden = true;
    const Bytes p = Net::EncodeHunter(h, 0xA1B2C3D4u, 123456);
    ASSERT_EQ(p.size(), 30u);
    EXPECT_EQ(p[0], 'H');
    EXPECT_EQ(p[1], 0xD4);
    EXPECT_EQ(p[4], 0xA1);
    // Being in the hunt and hidden make up 5; the bit worth 2 is added only while the health is
    // above 0.
    EXPECT_EQ(p[9], (k.health > 0 ? 7 : 5));
    EXPECT_EQ(U16(p, 22), k.yaw16);
    // The weapon keeps its sign in 16 bits: -1 travels as 0xFFFF and is read back as -1.
    EXPECT_EQ(U16(p, 26), static_cast<unsigned>(k.weapon) & 0xFFFF);
    Net::HunterState back;
    std::uint32_t area = 0, clock = 0;
    ASSERT_TRUE(Net::DecodeHunter(p.data(), p.size(), back, area, clock));
    EXPECT_EQ(area, 0xA1B2C3D4u);
    EXPECT_EQ(clock, 123456u);
    EXPECT_EQ(back.x, 1000.5f);
    EXPECT_EQ(back.z, -3000.25f);
    EXPECT_FLOAT_EQ(back.yaw, k.yawBack);
    EXPECT_FLOAT_EQ(back.pitch, k.pitchBack);
    EXPECT_EQ(back.weapon, static_cast<std::int16_t>(k.weapon));
    EXPECT_EQ(back.shots, 2);
    EXPECT_EQ(back.health, k.healthBack);
    EXPECT_TRUE(back.inHunt && back.hidden);
  }
  // Outside a hunt the area travels as 0.
  Net::HunterState away;
  EXPECT_EQ(Net::EncodeHunter(away, 0xFFFFFFFFu, 0)[1], 0);
}

// The map runs from 0 to 262144 in x and from -262144 to 0 in z, with the height within +-262144,
// and the edges themselves are taken. Each refused case breaks one axis only.
TEST(NetHuntPayloads, HunterStatesOffTheMapOrNotFiniteAreRefused) {
  Net::HunterState h;
  h.inHunt = true;
  Net::HunterState out;
  std::uint32_t area = 0, clock = 0;
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y, z;
    bool taken;
  };
  for (const Case& k : {Case{1000, 0, -1000, true}, Case{0, 262144, 0, true}, Case{262144, -262144, -262144, true},
                        Case{-1, 0, -1000, false}, Case{262145, 0, -1000, false}, Case{1000, 0, 1, false},
                        Case{1000, 0, -262145, false}, Case{1000, 262145, -1000, false}, Case{1e30f, 0, -1000, false},
                        Case{inf, 0, -1000, false}, Case{1000, std::nanf(""), -1000, false}}) {
    h.x = k.x;
    h.y = k.y;
    h.z = k.z;
    // Encoding lets bad positions through; the refusal is the receiver's, who cannot rely on what
    // another game sends.
    const Bytes p = Net::EncodeHunter(h, 1, 0);
    EXPECT_EQ(Net::DecodeHunter(p.data(), p.size(), out, area, clock), k.taken) << k.x << " " << k.y << " " << k.z;
  }
  Bytes p = Net::EncodeHunter(h, 1, 0);
  // One byte less than the 30 of a full state.
  EXPECT_FALSE(Net::DecodeHunter(p.data(), 29, out, area, clock)) << "short";
  p[0] = 'S';
  EXPECT_FALSE(Net::DecodeHunter(p.data(), p.size(), out, area, clock)) << "another letter";
}

TEST(NetHuntPayloads, KillNoticeBytesAndTheAreaHash) {
  // The creature index goes low byte first, and only the low byte of the last value is sent: 0x105
  // arrives as 5.
  EXPECT_EQ(Net::PackKillNotice(7, 0x1234, 0x105), (Bytes{'K', 7, 0x34, 0x12, 0x05}));
  EXPECT_EQ(Net::AreaHash(""), 2166136261u);
  // Pinned to a number because games compare the hash over the network: a changed hash would make
  // a host's creatures look like those of another area, and they would be refused.
  EXPECT_EQ(Net::AreaHash("area1"), 2379328303u);
}

}  // namespace
