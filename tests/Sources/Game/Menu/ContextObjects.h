#pragma once
// The GL objects the game's tables hold belong to the context they were
// made in, which ends with its test: a fixture gives them back while its
// context is still current, so that the next test's context loads its own
// instead of drawing with the names of a context that is gone.

#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Support/GlTestContext.h"

namespace vktest {

// The fonts, the sprites and every texture (the fonts' pages among them),
// and the renderer's programs.
inline void ReleaseContextObjects() {
  FontManager::GetInstance()->RemoveAllFonts();
  Sprites_RemoveAll();
  ReleaseGameGlObjects();
}

}  // namespace vktest
