// The crosshair scan: the living, visible creature nearest to the view
// axis that the ground does not hide, within the range.
#include <gtest/gtest.h>

#include <string>

#include "Support/AiWorld.h"
#include "Core/ModelManager.h"
#include "Support/TestSupport.h"

namespace {

class CrosshairScan : public vktest::AiWorld {
 protected:
  static constexpr int kType = 200, kModel = 100;
  void SetUp() override {
    AiWorld::SetUp();
    Model& model = ModelManager::GetInstance().models[kModel];
    model.loaded = true;
    model.height = 100;
    cm().m_characterInfos[kType].modelIndex = kModel;
    cm().m_characterInfos[kType + 1].modelIndex = -1;
    // The eye at cell (100, 100), 200 above the ground, looking along -z.
    hunter.m_camera.position = {100.5f * 256, 840, -100.5f * 256};
    hunter.m_camera.alpha = 0;
    hunter.m_camera.beta = 0;
  }
  void TearDown() override {
    ModelManager::GetInstance().models[kModel] = Model{};
    cm().m_characterInfos[kType].modelIndex = -1;
    AiWorld::TearDown();
  }
  // A creature `ahead` along the view and `aside` across it, standing so
  // that its middle is at the eye's height.
  Character& At(float ahead, float aside, int type = kType) {
    const Math::Vector3& eye = hunter.m_camera.position;
    Character& c = Creature(type, {eye.x + aside, eye.y - 50, eye.z - ahead});
    c.visible = 1;
    return c;
  }
  int Scan(float range = 19456) { return cm().ScanLifeForms(range); }
};

TEST_F(CrosshairScan, NearestToTheAxisEarlierOnTies) {
  EXPECT_EQ(Scan(), -1) << "nobody there";
  At(4000, 400);
  At(2000, 100);
  At(1000, 50);  // the same angle as the one before
  EXPECT_EQ(Scan(), 1);
  At(3000, 10);
  EXPECT_EQ(Scan(), 3) << "strictly nearer the axis";
  EXPECT_EQ(Scan(2500), 1) << "range";

  // The dead, the hidden and the unused are passed over.
  struct Case {
    const char* what;
    void (*spoil)(Character&);
  };
  for (const Case& k : {Case{"dead", [](Character& c) { c.health = 0; }},
                        Case{"not visible", [](Character& c) { c.visible = 0; }},
                        Case{"not in use", [](Character& c) { c.inUse = false; }}}) {
    SCOPED_TRACE(k.what);
    Character saved = cm().m_characters[3];
    k.spoil(cm().m_characters[3]);
    EXPECT_EQ(Scan(), 1);
    cm().m_characters[3] = saved;
  }
}

TEST_F(CrosshairScan, TheEyeTheGroundScaleAndMissingModels) {
  // At the eye: never taken.
  Character& eye = At(0, 0);
  EXPECT_EQ(Scan(), -1);
  // The target point rises with the scale: this one's middle is at the eye at scale 2.
  eye.pos.y -= 50;
  EXPECT_EQ(Scan(), 0);
  eye.scale = 2;
  EXPECT_EQ(Scan(), -1);
  eye.health = 0;

  // Hidden behind a ridge, it still holds the best angle: a later creature
  // farther off the axis is not taken, an earlier one stays.
  SetUp();
  Raise(90, 110, 110, 111, 30);
  Character& visible = At(1000, 300);
  At(4000, 0);
  EXPECT_EQ(Scan(), 0);
  visible.cType = kType + 1;  // no model now: reported and passed over
  Character& later = At(1000, 300);
  vktest::StderrCapture capture;
  EXPECT_EQ(Scan(), -1);
  EXPECT_NE(capture.Take().find("No model found for ctype 201, model index: -1!"), std::string::npos);
  later.health = 0;
}

}  // namespace
