// A herd of five on the sample's first map, made a group in line formation
// with a spacing of 700 and sent on across the map 3000 ahead of its leader
// each second, run through the game's frame order (the group tick, the
// creatures' own AI, the groups' movement) and drawn through the world pass
// from above and behind, the row across the picture: the leader walks (it
// would run only with its point more than 4000 away), so the members that
// ran to catch up stand in its row. After 20 s the five walk about 700
// apart across their way, none much farther ahead or behind the leader than
// the catch-up distance, five silhouettes side by side, and 5 s later the
// row has moved on as it was. The pictures go to $VELDRAKKEN_TEST_SHOTS when it
// is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/World/World3.h"
#include "Sources/Game/HuntScene.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// The columns of the picture where it differs from the empty view, in
// runs: each run of columns with a differing pixel, gaps of two or more
// columns apart, is one silhouette.
std::vector<double> Silhouettes(const std::vector<std::uint8_t>& empty, const std::vector<std::uint8_t>& frame) {
  std::vector<int> count(kWidth, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (vktest::ColourDistance(vktest::PixelAt(empty, kWidth, kHeight, x, y),
                                 vktest::PixelAt(frame, kWidth, kHeight, x, y)) > 12) {
        ++count[static_cast<std::size_t>(x)];
      }
    }
  std::vector<double> centres;
  int start = -1, gap = 0;
  double sum = 0, weight = 0;
  for (int x = 0; x <= kWidth; ++x) {
    const int c = x < kWidth ? count[static_cast<std::size_t>(x)] : 0;
    if (c > 0) {
      if (start < 0) start = x;
      sum += static_cast<double>(x) * c;
      weight += c;
      gap = 0;
    } else if (start >= 0 && ++gap >= 2) {
      if (weight >= 8) centres.push_back(sum / weight);
      start = -1;
      sum = weight = 0;
    }
  }
  return centres;
}

class GroupPicture : public ::testing::TestWithParam<int> {};

TEST_P(GroupPicture, AHerdInLineWalksOnInItsRow) {
  const int game = GetParam();
  vktest::TempDir temp;
  const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
  const std::string folder = shots && *shots ? shots : temp.path();
  const std::string prefix = std::string("group_herd_") + (game == 0 ? "fernmoor" : "rimefall");

  vktest::HuntScene scene;
  std::string why;
  ASSERT_TRUE(scene.Open(game, "desktop", kWidth, kHeight, &why)) << why;
  BalanceManager_Init();
  CharactersManager& m = *CharactersManager::GetInstance();
  m.InitCharacterInfos();
  const int type = game == 0 ? 16 : 121;
  m.CharacterInfo_Load(type, game == 0 ? "par2" : "deer");
  ASSERT_GE(m.m_characterInfos[type].modelIndex, 0);

  // The herd starts north of the lake and is sent 10000 further north.
  Player& hunter = scene.hunter;
  hunter.health = 128;
  const float sx = (static_cast<float>(scene.map.lakeI) + 0.5f) * 256;
  const float sz = -(static_cast<float>(scene.map.lakeJ - 40) + 0.5f) * 256;
  hunter.x = sx + 60000;
  hunter.z = sz;
  hunter.y = Terrain::GetInstance()->GetHeight(hunter.x, hunter.z);

  world3::DisbandAllGroups();
  m.ClearCharacters();
  world3::GroupSpec spec;
  spec.kind = 1;
  spec.formation = 1;
  spec.spacing = 700;
  const int id = world3::CreateGroup(spec, 1000000, "");
  for (int i = 0; i < 5; ++i) {
    Math::Vector3 at{sx + static_cast<float>(i) * 300, 0, sz};
    at.y = Terrain::GetInstance()->GetHeight(at.x, at.z);
    int index = -1;
    m.Character_Add(&index, type, &at);
    ASSERT_EQ(index, i);
    Character& c = m.m_characters[index];
    c.health = 100;
    c.scale = 1;
    c.lookx = c.lookz = 0;
    ASSERT_TRUE(world3::AddGroupMember(id, index));
  }
  // Its way: towards the middle of the map.
  const float mid = 512 * 256;
  float sendX = 0, sendZ = 0;
  if (std::fabs(mid - sx) > std::fabs(-mid - sz)) {
    sendX = mid > sx ? 1.0f : -1.0f;
  } else {
    sendZ = -mid > sz ? 1.0f : -1.0f;
  }

  auto run = [&](float seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      if (f % 60 == 0) {
        const Character& l = m.m_characters[0];
        ASSERT_NE(world3::MoveGroupTo(id, l.pos.x + 3000 * sendX, l.pos.z + 3000 * sendZ), nullptr);
      }
      g_gameTimeStep = vktest::HuntScene::kFrameTime;
      world3::UpdateGroups();
      UpdateAI();
      world3::MoveGroupsAfterAI();
    }
  };
  run(20);
  const world3::Group* g = world3::FindGroup(id);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->members.size(), 5u);
  // The camera 3500 behind the leader, looking along its way.
  const Character& leader = m.m_characters[g->members[0].index];
  // Its way: the heading of the leader.
  const float hx = std::cos(leader.alpha), hz = std::sin(leader.alpha);
  const float camX = leader.pos.x - 3000 * hx, camZ = leader.pos.z - 3000 * hz;
  // A camera heading alpha looks along (sin alpha, -cos alpha).
  const float alpha = std::atan2(hx, -hz) * 57.29578f;
  const Math::Camera camera = scene.CameraAt(camX / 256 - 0.5f, -camZ / 256 - 0.5f, alpha, -30, 2000);
  ASSERT_TRUE(camera.GetFrustum(19456).ContainsPoint({leader.pos.x, leader.pos.y + 100, leader.pos.z}));

  auto picture = [&](bool withHerd) {
    g_gameTimeStep = 0;
    scene.Prepare(camera);
    if (withHerd) {
      m.Characters_Update(camera, RenderPipeline::GetInstance()->frustum);
      m.Characters_PushToRender();
    }
    scene.Draw();
    return scene.Read();
  };
  // Neighbours across the way, in world units; and the farthest any
  // member stands ahead of the leader or behind it.
  auto spacings = [&](float& farthestAlong) {
    std::vector<float> across;
    farthestAlong = 0;
    for (const world3::GroupMember& member : g->members) {
      const Character& c = m.m_characters[member.index];
      across.push_back((c.pos.x - leader.pos.x) * -hz + (c.pos.z - leader.pos.z) * hx);
      farthestAlong =
          std::max(farthestAlong, std::fabs((c.pos.x - leader.pos.x) * hx + (c.pos.z - leader.pos.z) * hz));
    }
    std::sort(across.begin(), across.end());
    std::vector<float> gaps;
    for (std::size_t i = 1; i < across.size(); ++i) gaps.push_back(across[i] - across[i - 1]);
    return gaps;
  };

  const std::vector<std::uint8_t> empty = picture(false);
  const std::vector<std::uint8_t> first = picture(true);
  float along1 = 0, along2 = 0;
  const std::vector<float> gaps1 = spacings(along1);
  const Math::Vector3 leaderAt = leader.pos;
  run(5);
  const std::vector<std::uint8_t> second = picture(true);
  const std::vector<float> gaps2 = spacings(along2);
  vktest::SaveFramePicture(folder + "/" + prefix + "_empty.ppm", empty, kWidth, kHeight);
  vktest::SaveFramePicture(folder + "/" + prefix + "_20s.ppm", first, kWidth, kHeight);
  vktest::SaveFramePicture(folder + "/" + prefix + "_25s.ppm", second, kWidth, kHeight);

  for (float gap : gaps1) EXPECT_NEAR(gap, 700, 300) << "at 20 s";
  for (float gap : gaps2) EXPECT_NEAR(gap, 700, 300) << "at 25 s";
  // The line's catch-up distance is 1500 for a spacing of 700; a member
  // beyond it runs once its walking step is over.
  EXPECT_LE(along1, 2000) << "at 20 s";
  EXPECT_LE(along2, 2000) << "at 25 s";
  EXPECT_EQ(Silhouettes(empty, first).size(), 5u) << "at 20 s";
  EXPECT_EQ(Silhouettes(empty, second).size(), 5u) << "at 25 s";
  // Walking, not standing: about 2000 in 5 s.
  EXPECT_GT((leader.pos.x - leaderAt.x) * hx + (leader.pos.z - leaderAt.z) * hz, 1000) << "the row moved on";
  world3::DisbandAllGroups();
  m.ClearCharacters();
  m.CharacterInfo_Release(type);
}

INSTANTIATE_TEST_SUITE_P(Games, GroupPicture, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
