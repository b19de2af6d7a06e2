// The vertex attribute arrays between the passes of a whole hunt frame, in
// both games and both GL context kinds. The game draws from client memory
// without vertex array objects, so an array that one pass leaves enabled
// takes part in every later draw, which reads it from memory it never
// pointed it at (a GL trace tool crashes on it). Each pass begins by making
// its program current: at every program switch of the game's frame, and
// after the frame, the screen effects and the tool overlay, every array
// must be off. The frames go through every pass: the reflection, the
// underwater target and the shadows; sky, weather veil, ground, blood
// decals, far trees, models, water, grass, snow, rain, the weapon in hand;
// the screenshot's overlays, the compass, night vision, the HUD with its
// vignette, the interface quads; a post shader and an overlay window.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Core/Font.h"
#include "Core/ModelManager.h"
#include "Core/ParticleSystem.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Data/Data.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Render/ScreenEffects.h"
#include "Port/Render/Shaders.h"
#include "Port/Weather/Weather.h"
#include "Sources/Game/HuntScene.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

// What the watch on the GL has seen: the faults, and the programs that drew.
struct ArrayWatch {
  GLint attributes = 0;           // GL_MAX_VERTEX_ATTRIBS
  bool atSwitches = false;        // checking at every program switch
  GLuint current = 0;             // the program made current last
  std::string stage;              // the frame and stage under way
  std::vector<std::string> faults;
  std::set<GLuint> drew;          // programs that drew, by GL id
  int draws = 0;
};
ArrayWatch g_watch;
decltype(epoxy_glUseProgram) g_realUseProgram;
decltype(epoxy_glDrawArrays) g_realDrawArrays;
decltype(epoxy_glDrawElements) g_realDrawElements;

// The game's name of a program, or its GL id for one of the port's own.
std::string ProgramName(GLuint id) {
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  for (GraphicsEffect* program : pipeline->programs)
    if (program && program->GetProgram() == id) return program->GetName();
  return "program " + std::to_string(id);
}

// Every array is off; otherwise a fault naming the enabled ones.
void ExpectArraysOff(const std::string& where) {
  std::string on;
  for (GLint a = 0; a < g_watch.attributes; ++a) {
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(static_cast<GLuint>(a), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (enabled) on += " " + std::to_string(a);
  }
  if (!on.empty()) g_watch.faults.push_back(g_watch.stage + ", " + where + ": arrays" + on + " on");
}

void APIENTRY WatchUseProgram(GLuint program) {
  if (g_watch.atSwitches)
    ExpectArraysOff("after " + ProgramName(g_watch.current) + ", before " + ProgramName(program));
  g_watch.current = program;
  g_realUseProgram(program);
}
void CountDraw() {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  g_watch.drew.insert(static_cast<GLuint>(program));
  ++g_watch.draws;
}
void APIENTRY WatchDrawArrays(GLenum mode, GLint first, GLsizei count) {
  CountDraw();
  g_realDrawArrays(mode, first, count);
}
void APIENTRY WatchDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  CountDraw();
  g_realDrawElements(mode, count, type, indices);
}

void SetPreset(const char* name) {
  float values[kWeatherChannels];
  Weather_ApplyPreset(Weather_FindPreset(name), values);
  bool mask[kWeatherChannels];
  for (bool& m : mask) m = true;
  Weather_SetChannels(values, mask, 0, name);
}

class HuntFrameGlState : public ::testing::TestWithParam<std::tuple<int, const char*>> {
 protected:
  void TearDown() override {
    if (g_realUseProgram) {
      epoxy_glUseProgram = g_realUseProgram;
      epoxy_glDrawArrays = g_realDrawArrays;
      epoxy_glDrawElements = g_realDrawElements;
    }
    Port::ShutdownOverlay();
    Data::UndoAll();
    Weather_Reset(true);
    Shaders_RevertAll();
    ScreenEffects_FreeTargets();
    GameGUI* gui = GameGUI::GetInstance();
    gui->Release();
    *gui = GameGUI();
    GUIControlManager::GetInstance()->Init();
    FontManager::GetInstance()->RemoveAllFonts();
    Sprites_RemoveAll();
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->ReleaseCompass();
    if (pistolModel_) cm->m_characterInfos[1].modelIndex = *pistolModel_;
    cm->m_weaponSlots[0] = WeaponSlot{};
    cm->m_currentWeapon = -1;
  }
  std::optional<int> pistolModel_;  // the pistol's own model, while the test lends it the compass's
  vktest::HuntScene scene;          // its context outlives the clean-up
};

TEST_P(HuntFrameGlState, EveryPassLeavesTheAttributeArraysOff) {
  const auto [game, kind] = GetParam();
  std::string why;
  ASSERT_TRUE(scene.Open(game, kind, kWidth, kHeight, &why)) << why;
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  g_gameTimeStep = 0;

  // The hunt's interface: its sprites and font, the HUD in its hunt state
  // with the compass, and a pistol in hand (drawn with the compass's model).
  UIRenderer_Init();
  for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg"})
    Sprites_AddSpritesFromFile(file);
  for (const char* font : {"ccra14", "ofs15"}) FontManager::GetInstance()->AddFont(font);
  GUIControlManager::GetInstance()->Init();
  GameGUI* gui = GameGUI::GetInstance();
  *gui = GameGUI();
  gui->Init();
  gui->m_event = GameGUIState_Hunt;
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->LoadCompass();
  cm->m_compassShown = true;
  const int compassModel = ModelManager::GetInstance().GetModelIndex("compas.3dn");
  ASSERT_GE(compassModel, 0);
  WeaponSlot& slot = cm->m_weaponSlots[0];
  slot = WeaponSlot{};
  slot.type = 1;
  slot.state = 1;
  pistolModel_ = cm->m_characterInfos[slot.type].modelIndex;
  cm->m_characterInfos[slot.type].modelIndex = compassModel;
  cm->m_currentWeapon = 0;
  scene.hunter.health = 128;

  // A storm with snow besides (the first game draws its own flakes, the
  // second its particle system's), a post shader and the console open.
  Weather::Begin();
  SetPreset("storm");
  float snow[kWeatherChannels] = {};
  bool snowOnly[kWeatherChannels] = {};
  snow[kWeatherSnow] = 1;
  snowOnly[kWeatherSnow] = true;
  Weather_SetChannels(snow, snowOnly, 0, nullptr);
  std::string error;
  ASSERT_GT(Shaders_AddPostShader("void main() { gl_FragColor = texture2D(screen, uv); }\n", 0, "copy", &error), 0)
      << error;
  Port::InitOverlay(scene.window(), SDL_GL_GetCurrentContext());
  Port::GetOverlayState().consoleOpen = true;
  vktest::ScreenshotFolder shots;

  // The watch, set after a first call through each pointer resolved it
  // (that call replaces the pointer).
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &g_watch.attributes);
  ASSERT_GE(g_watch.attributes, 8);
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  g_watch.current = static_cast<GLuint>(program);
  glUseProgram(g_watch.current);
  glDrawArrays(GL_TRIANGLES, 0, 0);
  glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, UIQuadIndices);
  g_realUseProgram = epoxy_glUseProgram;
  g_realDrawArrays = epoxy_glDrawArrays;
  g_realDrawElements = epoxy_glDrawElements;
  epoxy_glUseProgram = WatchUseProgram;
  epoxy_glDrawArrays = WatchDrawArrays;
  epoxy_glDrawElements = WatchDrawElements;

  // One frame as the frame loop runs it: the screen effects around the
  // game's frame, then the tool overlay.
  const int lakeI = scene.map.lakeI, lakeJ = scene.map.lakeJ;
  const bool secondGame = game == 1;
  bool decals = false, snowfall = false, rainfall = false;
  auto frame = [&](const std::string& name, const Math::Camera& camera) {
    g_watch.stage = name;
    // A fresh blood trail a little ahead on the shore, and a model beside
    // it that casts a shadow.
    const float x = (lakeI + 0.5f) * 256, z = -(lakeJ - 27 + 0.5f) * 256;
    const float ground = Terrain::GetInstance()->GetHeight(x, z);
    ParticleSystem::GetInstance().AddBloodTrail({x, ground, z}, 60000);
    scene.hunter.x = camera.position.x;
    scene.hunter.y = camera.position.y;
    scene.hunter.z = camera.position.z;
    ScreenEffects_BeginFrame(scene.window());
    scene.Prepare(camera);
    const ModelPlacement placement{x + 64, ground + 16, z, 0, 0, 0};
    const color::rgba<float> white{1, 1, 1, 1};
    ModelManager::GetInstance().PushToRender(compassModel, &placement, &white, 8, nullptr, 0, 1);
    const ParticleSystem& particles = ParticleSystem::GetInstance();
    decals = decals || particles.m_visibleDecals > 0;
    snowfall = snowfall || (secondGame ? particles.m_snowQuadCount : Weather_Particles().snowCount) > 0;
    rainfall = rainfall || Weather_Particles().rainCount > 0;
    g_watch.atSwitches = true;
    scene.Draw();
    g_watch.atSwitches = false;
    ExpectArraysOff("at the end of the game's frame, after " + ProgramName(g_watch.current));
    ScreenEffects_EndFrame();
    EXPECT_GE(ScreenEffects_LastDrawCount(), 1) << name;
    ExpectArraysOff("after the screen effects");
    const int before = g_watch.draws;
    Port::DrawOverlay();
    EXPECT_GT(g_watch.draws, before) << name << ": the overlay draws";
    ExpectArraysOff("after the tool overlay");
  };

  // From the shore toward the lake in the storm: the two frames of a
  // screenshot, then night vision; then under water.
  const Math::Camera shore = scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ - 30), 0, -20);
  pipeline->screenshotState = 1;
  frame("the frame that arms the screenshot", shore);
  ASSERT_EQ(pipeline->screenshotState, 2);
  frame("the screenshot's frame", shore);
  EXPECT_EQ(shots.Taken().size(), 1u);
  scene.hunter.nightVision = 1;
  frame("night vision", shore);
  scene.hunter.nightVision = 0;
  scene.hunter.underwater = 1;
  frame("under water", scene.CameraAt(static_cast<float>(lakeI), static_cast<float>(lakeJ), 90, 10, 150));
  scene.hunter.underwater = 0;
  // And once more above water, after the passes under it.
  frame("the shore again", shore);

  std::string faults;
  for (std::size_t i = 0; i < g_watch.faults.size() && i < 12; ++i) faults += "\n  " + g_watch.faults[i];
  EXPECT_TRUE(g_watch.faults.empty()) << g_watch.faults.size() << " times arrays were left on:" << faults;

  // Every pass of the game drew and was checked.
  std::string missing;
  for (RenderProgram which :
       {kProgramWorldSkyPlane, kProgramWorldTerrain, kProgramWorldTerrainSimple, kProgramWorldTerrainUnderwater,
        kProgramWorldSprite, kProgramWorldGrass, kProgramWorldModel, kProgramWorldModelSimple,
        kProgramWorldModelShadow, kProgramWorldParticles, kProgramWorldWater, kProgramWorldWaterUnderwater,
        kProgramModelDiffuse, kProgramWorldCompas, kProgramGuiEmpty, kProgramGuiSprite}) {
    GraphicsEffect* effect = pipeline->programs[which];
    if (!effect || !g_watch.drew.count(effect->GetProgram()))
      missing += " " + (effect ? effect->GetName() : std::to_string(which));
  }
  EXPECT_TRUE(missing.empty()) << "no draw of" << missing;
  EXPECT_TRUE(decals && snowfall && rainfall) << "decals " << decals << ", snow " << snowfall << ", rain " << rainfall;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(GamesAndKinds, HuntFrameGlState,
                         ::testing::Combine(::testing::ValuesIn(vktest::kGames), ::testing::ValuesIn(vktest::kGlKinds)),
                         [](const auto& info) {
                           return vktest::GameCaseName(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
