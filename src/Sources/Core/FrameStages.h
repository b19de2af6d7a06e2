#pragma once
// Where the main thread's time goes in a frame, for the hunt-frame
// benchmark: the frame loop marks the frames, the game and the renderer the
// stages they run, and each frame's time is shared out among the stages.
// Off unless a program turns it on (VELDRAKKEN_FRAME_STAGES): every mark is
// then one test of a flag. Main thread only.

#include <cstdint>
#include <vector>

enum class FrameStage : int {
  kRest,       // events, input, screen effects: what no stage below takes
  kGame,       // the game's update, the AI among it
  kTerrain,    // the terrain preparation of a hunt frame
  kWorld,      // the world pass of a hunt frame
  kInterface,  // the interface, the menus and the tool overlay
  kSwap,       // the swap, where the GL driver finishes the frame's pictures
  kCount
};

struct FrameStageTimes {
  bool hunt = false;  // the game ran a hunt frame
  std::uint64_t ns[static_cast<int>(FrameStage::kCount)] = {};
};

// Turns the marks on with room for that many frames (later frames are not
// kept), or off.
void FrameStages_Enable(std::size_t frames);
void FrameStages_Disable();
bool FrameStages_Enabled();

void FrameStages_BeginFrame();
void FrameStages_EndFrame();
// The frame is one of a hunt.
void FrameStages_MarkHunt();
// The time from now on goes to stage; answers the stage it went to before.
FrameStage FrameStages_Enter(FrameStage stage);

const std::vector<FrameStageTimes>& FrameStages_Frames();
// One line a frame: "FRAME HUNT REST GAME TERRAIN WORLD INTERFACE SWAP",
// the times in nanoseconds; false when the file cannot be written.
bool FrameStages_Write(const char* path);

// A stage for the scope's lifetime.
class FrameStageScope {
 public:
  explicit FrameStageScope(FrameStage stage) : on_(FrameStages_Enabled()) {
    if (on_) previous_ = FrameStages_Enter(stage);
  }
  ~FrameStageScope() {
    if (on_) FrameStages_Enter(previous_);
  }
  FrameStageScope(const FrameStageScope&) = delete;
  FrameStageScope& operator=(const FrameStageScope&) = delete;

 private:
  bool on_;
  FrameStage previous_ = FrameStage::kRest;
};
