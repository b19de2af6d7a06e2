#pragma once
// The interface quad batcher: quads queued during the frame, drawn at its end.

// Draws every quad queued this frame and empties the queue.
void UIRenderer_Render();
