// Stand-in for the interface quad batcher until it is built: nothing is
// queued, so nothing is drawn.
#include "Core/UIRenderer.h"

void UIRenderer_Render() {}
