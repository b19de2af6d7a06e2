// The watch camera in either game: its distance and orbit rate settings,
// the orbit's radius, the ground that pulls it in or lifts it, a watched
// body freed by the game, and the orbit turning in a pause.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/TestSupport.h"

namespace {

class DevWatch : public vktest::DevToolsWorld {
 protected:
  // A creature of scale 1 without a model at the map's middle, a cell
  // corner (its feet at the ground's 640), watched.
  Character& Watched() {
    cm().m_characterInfos[species.prey].modelIndex = -1;
    Character& c = Living(species.prey, {kMid, kGround * 64.0f, -kMid});
    c.scale = 1;
    devworld::SetWatchedCharacter(Index(c));
    return c;
  }
  // One frame of the hunter's update: yaw and pitch in degrees.
  void Frame(float yaw, float pitch) { devworld::UpdateWatchCamera(&hunter, yaw, pitch, hunter.eyeHeight, 0); }
  // The camera (the hunter's eye) from the point.
  float From(const Character& c, float above) const {
    return std::sqrt((hunter.x - c.pos.x) * (hunter.x - c.pos.x) +
                     (hunter.y + hunter.eyeHeight - c.pos.y - above) * (hunter.y + hunter.eyeHeight - c.pos.y - above) +
                     (hunter.z - c.pos.z) * (hunter.z - c.pos.z));
  }
};

TEST_P(DevWatch, TheDistanceIsKeptBetween100And16384) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float set, stored;
  } cases[] = {{100, 100}, {100.5f, 100.5f}, {-3, 100}, {nan, 100}, {1e30f, 16384}, {300000, 16384}};
  for (const auto& c : cases) {
    devworld::SetWatchDistance(c.set);
    EXPECT_EQ(devworld::GetWatchDistance(), c.stored) << c.set;
  }
  // An orbit rate that is no number keeps the old one.
  devworld::SetWatchOrbitRate(30);
  for (float rate : {nan, std::numeric_limits<float>::infinity()}) {
    vktest::StderrCapture err;
    devworld::SetWatchOrbitRate(rate);
    EXPECT_NE(vktest::Said(err).find("devworld: orbit rate: "), std::string::npos);
    EXPECT_EQ(devworld::GetWatchOrbitRate(), 30);
  }
}

// On flat ground: 1.5 x 300 + 1500 = 1950 from the point 180 above the
// creature's feet, behind the view direction.
TEST_P(DevWatch, TheOrbitOnFlatGround) {
  const Character& c = Watched();
  Frame(0, 0);
  EXPECT_NEAR(From(c, 180), 1950, 0.5f);
  EXPECT_NEAR(hunter.z, c.pos.z + 1950, 0.5f) << "south of it, looking north";
  EXPECT_NEAR(hunter.y + hunter.eyeHeight, c.pos.y + 180, 1e-2f);
  EXPECT_EQ(hunter.yaw, 0);
  EXPECT_TRUE(devworld::IsWatching());
}

TEST_P(DevWatch, GroundBehindTheCreaturePullsTheCameraIn) {
  // Rows of height bytes south of the creature (its row is 512): the first
  // test point, 200 from the focus, lies on a hill; or the first blocked
  // one is that at 1000.
  const struct {
    int fromRow, toRow;
    std::uint8_t height;
    float distance;
  } cases[] = {{508, 511, 14, 150}, {500, 508, 12, 850}};
  for (const auto& k : cases) {
    Raise(400, 600, 400, 511, kGround);
    Raise(400, 600, k.fromRow, k.toRow, k.height);
    cm().m_charactersCount = 0;
    const Character& c = Watched();
    Frame(0, 0);
    // Straight behind it; the camera may then rise above the hill.
    EXPECT_NEAR(hunter.z - c.pos.z, k.distance, 0.5f) << k.fromRow;
    EXPECT_NEAR(hunter.x, c.pos.x, 1e-2f);
  }
}

TEST_P(DevWatch, TheCameraStaysAbove120OverTheGround) {
  const Character& c = Watched();
  Frame(0, 80);  // looking up: the orbit would pass under the ground
  const float ground = terrain().GetHeight(hunter.x, hunter.z);
  EXPECT_GE(hunter.y + hunter.eyeHeight, ground + 120 - 1e-2f);
  Frame(0, -80);
  EXPECT_GT(hunter.y + hunter.eyeHeight, c.pos.y + 1000) << "looking down, high above it";
}

TEST_P(DevWatch, AFreedBodyEndsTheWatch) {
  Character& c = Watched();
  Frame(0, 0);
  const float x = hunter.x, z = hunter.z;
  c.inUse = false;
  Frame(40, 0);
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
  EXPECT_EQ(hunter.x, x);
  EXPECT_EQ(hunter.z, z);
  EXPECT_FALSE(devworld::IsWatching());
}

TEST_P(DevWatch, TheOrbitTurnsByTheFrameTimeAlsoInAPause) {
  Watched();
  devworld::SetWatchOrbitRate(90);
  g_gameTimeStep = 0;  // paused
  g_frameTime = 0.5f;
  Frame(10, 0);
  EXPECT_FLOAT_EQ(hunter.yaw, 55);
  Frame(hunter.yaw, 0);
  EXPECT_FLOAT_EQ(hunter.yaw, 100);
}

// The largest distance keeps the creature within what the view draws
// (creatures are drawn fully up to 16384 of its 19456) and the camera on
// the map, also at the map's edge.
TEST_P(DevWatch, TheLargestDistanceEndsWithinTheFrame) {
  const Character& c = Watched();
  devworld::SetWatchDistance(1e30f);
  Frame(0, 0);
  EXPECT_TRUE(std::isfinite(hunter.x) && std::isfinite(hunter.y) && std::isfinite(hunter.z));
  EXPECT_NEAR(From(c, 180), 16384, 1);
  EXPECT_NEAR(hunter.y + hunter.eyeHeight, c.pos.y + 180, 1) << "level with it, not in the sky";
  // A creature near the map's southern edge: the camera behind it stops
  // at the edge.
  Character& edge = Living(species.prey, {kMid, kGround * 64.0f, -2000});
  edge.scale = 1;
  devworld::SetWatchedCharacter(Index(edge));
  Frame(0, 0);
  EXPECT_TRUE(devworld::IsOnMap(hunter.x, hunter.z)) << hunter.x << " " << hunter.z;
  EXPECT_LE(From(edge, 180), 16384 + 1);
  devworld::SetWatchDistance(1500);
}

INSTANTIATE_TEST_SUITE_P(Games, DevWatch, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
