// Stand-in for the world pass of a hunt until it is built: it clears the
// frame.
#include "Game/Render.h"

void RenderPipeline::RenderWorld() {
  glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
