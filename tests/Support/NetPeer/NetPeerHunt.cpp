// vk_netpeer's hunt: the game itself on the sample package, a hunt run
// frame by frame on a fixed clock of 1/60 s a frame, with the network's
// receive step before each frame and its send step after it.
#include "Support/NetPeer/NetPeerHunt.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Net/Net.h"
#include "Port/System/Paths.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace vknetpeer {

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 0.016666668f;
constexpr int kWeaponSlot = 4;

CharactersManager* Cm() { return CharactersManager::GetInstance(); }

// One run of the hunt, used once: Run prepares the game, then each pass places or shoots, runs a
// frame, reports and asks Done. Creatures are remembered by index, with negative values for none
// yet.
class Hunt {
 public:
  explicit Hunt(const HuntOptions& o) : o_(o) {}

  // Returns 1 when the preparation fails and 0 once the loop was entered, also when the time ran
  // out. The early returns leave the session as it is; main shuts the network down after either.
  int Run() {
    vktest::GlTestContext gl("es");
    if (!gl.ok()) {
      std::fprintf(stderr, "vk_netpeer: no GL context: %s\n", gl.error().c_str());
      return 1;
    }
    vktest::SampleData data(0);
    if (!data.initialised()) {
      std::fputs("vk_netpeer: no sample package\n", stderr);
      return 1;
    }
    Port::SetUserDataPath(dir_.path());
    AppCore::GetInstance()->SetDataPath(dir_.path());
    BalanceManager_Init();
    SaveGameManager::GetInstance()->LoadGame();
    ProfileManager::GetInstance()->ResetProfile();
    ProfileManager::GetInstance()->profileValid = true;
    // One pass of the game at the starting clock of 100, without the network steps, before the
    // session is opened.
    Step(0);
    // The callback writes its own error line, so nothing is printed here.
    if (!o_.start()) return 1;
    if (o_.sync) Net::SetAutoSync(true);

    CharactersManager* cm = Cm();
    cm->m_licensedSpeciesCount = 0;
    for (int t : o_.licence) cm->m_licensedSpecies[cm->m_licensedSpeciesCount++] = t;
    cm->m_playerWeaponsCount = 0;
    cm->AddPlayerWeapon(kWeaponSlot);
    // Every slot is cleared first, so that the one weapon just added is the only one selected.
    for (WeaponSlot& slot : cm->m_weaponSlots) slot.selected = 0;
    cm->m_weaponSlots[kWeaponSlot].selected = 1;
    Game* g = Game::GetInstance();
    g->StartLoading(o_.area.c_str(), 1);
    g->SetNextStage(kGameStageLoading);
    // Whole frames, not bare steps, so the session is served while the area loads. They count in
    // frame_ too, so the hunt's first reported frame number is not 0.
    for (int i = 0; i < 120 && g->currentStage != kGameStageGame; ++i) Frame();
    if (g->currentStage != kGameStageGame) {
      std::fputs("vk_netpeer: the hunt did not start\n", stderr);
      return 1;
    }
    // A host that places creatures hunts with those alone: the hunt's own
    // would hunt its hunter and stand between the client and its target.
    if (o_.host && o_.place.type >= 0) {
      std::fprintf(stderr, "vk_netpeer: the hunt's own %d creatures taken out\n", cm->m_charactersCount);
      cm->m_charactersCount = 0;
    }
    Player& h = *g->player;
    h.x += o_.away;
    // The ground is looked up at the shifted x; the old height belongs to the start.
    h.y = h.GetGroundHeight(h.x, h.z);
    if (o_.shoot >= 0) cm->TakeOutWeapon();

    const Clock::time_point start = Clock::now();
    while (Net::IsActive()) {
      if (Clock::now() - start >= std::chrono::duration<double>(o_.seconds)) {
        std::fputs("vk_netpeer: time limit reached\n", stderr);
        break;
      }
      // Placing and shooting come before the frame, so the same frame's game step and network send
      // already work with them.
      if (o_.host) Place();
      if (o_.shoot >= 0) Shoot();
      Frame();
      if (frame_ % 30 == 0) Report();
      if (Done()) break;
    }
    Report();
    Net::Leave();
    if (g->currentStage == kGameStageGame || g->loading) Terrain::GetInstance()->ClaimAllRenderData();
    AppCore::GetInstance()->SetFixedClock(-1);
    return 0;
  }

 private:
  // The clock moves before the game runs, by the step and not by real time: 60 frames take it from
  // 100 to about 101 however long they took.
  void Step(double dt) {
    clock_ += dt;
    AppCore::GetInstance()->SetFixedClock(clock_);
    Game::GetInstance()->Process();
  }
  // Sleeps until the planned end of the frame. A frame that overran moves the plan to now, so
  // after one of 50 ms the next still gets its full 16.7 ms instead of several being rushed to
  // catch up.
  void Frame() {
    Net::Poll();
    Step(kStep);
    Net::Tick();
    ++frame_;
    next_ += std::chrono::microseconds(16667);
    const Clock::time_point now = Clock::now();
    if (next_ > now) {
      std::this_thread::sleep_until(next_);
    } else {
      next_ = now;
    }
  }

  // A negative index, or one past the current count, counts as dead, so callers may pass a
  // lookup's result unchecked.
  static bool Alive(int c) { return c >= 0 && c < Cm()->m_charactersCount && Cm()->m_characters[c].health > 0; }

  // On the host: the creatures near the client's hunter as its state shows him.
  void Place() {
    Net::HunterState client;
    if (!Net::RemoteHunter(1, client) || !client.inHunt) return;
    if (first_ < 0 && o_.place.type >= 0) {
      first_ = Add(o_.place, client, o_.alert);
    } else if (first_ >= 0 && second_ < 0 && o_.then.type >= 0 && !Alive(first_)) {
      second_ = Add(o_.then, client, true);
    }
  }
  // The offset is added to the client's reported position: with him at 1000, 2000, an offset of
  // 50, -30 gives 1050, 1970, at the terrain's height there.
  int Add(const PlaceOption& p, const Net::HunterState& at, bool alert) {
    Math::Vector3 point{at.x + p.dx, 0, at.z + p.dz};
    point.y = Terrain::GetInstance()->GetHeight(point.x, point.z);
    int index = -1;
    Cm()->Character_Add(&index, p.type, &point);
    if (index < 0) {
      std::fprintf(stderr, "vk_netpeer: no character of type %d\n", p.type);
      return -2;
    }
    Character& c = Cm()->m_characters[index];
    // The alert takes effect only on a species flagged dangerous; another is placed unalerted.
    if (alert && (Cm()->m_characterInfos[p.type].flags & kSpeciesDangerous)) {
      c.state = 2;
      c.afraid = 60;
    }
    std::fprintf(stderr, "vk_netpeer: placed type %d as character %d at %.0f %.0f\n", p.type, index,
                 static_cast<double>(point.x), static_cast<double>(point.z));
    return index;
  }

  // On the client: aims at the nearest mirror of the type, as the game's
  // shot test aims, and fires while the host says it lives.
  void Shoot() {
    CharactersManager* cm = Cm();
    Player& h = *Game::GetInstance()->player;
    // The target is chosen once and kept by its host index; the local index is looked up again
    // every frame. While no mirror fits, the search repeats next frame.
    if (shotHost_ < 0) {
      float best = 3e38f;
      for (int i = 0; i < cm->m_charactersCount; ++i) {
        const Character& c = cm->m_characters[i];
        if (Net::HostIndexOf(i) < 0 || c.cType != o_.shoot || !(c.health > 0)) continue;
        const float d = std::hypot(c.pos.x - h.x, c.pos.z - h.z);
        if (d < best) {
          best = d;
          shotHost_ = Net::HostIndexOf(i);
        }
      }
      if (shotHost_ < 0) return;
    }
    const int target = Net::CreatureOfHostIndex(shotHost_);
    if (!Alive(target) || h.health <= 0) return;
    const Character& c = cm->m_characters[target];
    const Model* model = ModelManager::GetInstance().GetModel(cm->m_characterInfos[c.cType].modelIndex);
    const float height = model ? model->height : 0;
    const float dx = c.pos.x - h.x, dz = c.pos.z - h.z;
    // From the hunter's eye to half the creature's height, or to its position itself when there is
    // no model.
    const float dy = c.pos.y + height / 2 - (h.y + h.eyeHeight);
    // Yaw 0 looks along -z and 90 along +x. A target at dx -10, dz 0 gives -90, which becomes 270.
    h.yaw = std::atan2(dx, -dz) * 57.29578f;
    if (h.yaw < 0) h.yaw += 360;
    h.pitch = std::atan2(dy, std::hypot(dx, dz)) * 57.29578f;
    cm->FireWeapon();
  }

  void Line(int host, int local) const {
    if (local < 0 || local >= Cm()->m_charactersCount) return;
    const Character& c = Cm()->m_characters[local];
    std::fprintf(stderr, "vk_netpeer: frame %d host %d local %d type %d health %.1f phase %d at %.0f %.0f state %d\n",
                 frame_, host, local, c.cType, static_cast<double>(c.health), c.phase, static_cast<double>(c.pos.x),
                 static_cast<double>(c.pos.z), c.state);
  }
  void Report() {
    if (first_ >= 0) Line(first_, first_);
    if (second_ >= 0) Line(second_, second_);
    if (shotHost_ >= 0) Line(shotHost_, Net::CreatureOfHostIndex(shotHost_));
    const Player* h = Game::GetInstance()->player;
    if (!h) return;
    // Done notes the death as well; whichever sees it first sets the frame, and the other leaves
    // it.
    if (h->health <= 0 && deadAt_ < 0) deadAt_ = frame_;
    std::fprintf(stderr, "vk_netpeer: frame %d hunter at %.0f %.0f health %.1f%s\n", frame_, static_cast<double>(h->x),
                 static_cast<double>(h->z), static_cast<double>(h->health), h->health <= 0 ? " dead" : "");
  }
  // A client whose hunter died leaves two seconds later; the host once its
  // client has come and gone.
  bool Done() {
    if (o_.host) {
      // The list includes this game itself, so more than one entry means a client is there.
      const bool withClient = Net::Peers().size() > 1;
      if (withClient) hadClient_ = true;
      return hadClient_ && !withClient;
    }
    const Player* h = Game::GetInstance()->player;
    if (h && h->health <= 0 && deadAt_ < 0) deadAt_ = frame_;
    // With the death seen at frame 300, the client leaves at frame 421. While his hunter lives,
    // only the time limit or the session's end stops him.
    return deadAt_ >= 0 && frame_ - deadAt_ > 120;
  }

  // Held by reference, so the options must outlive the run.
  const HuntOptions& o_;
  vktest::TempDir dir_;
  double clock_ = 100;
  int frame_ = 0;
  Clock::time_point next_ = Clock::now();
  int first_ = -1, second_ = -1;
  int shotHost_ = -1;
  int deadAt_ = -1;
  bool hadClient_ = false;
};

}  // namespace

int RunHunt(const HuntOptions& options) {
  Hunt hunt(options);
  return hunt.Run();
}

}  // namespace vknetpeer
