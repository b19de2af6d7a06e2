/*
 * Goes through a list of object pointers by index and skips null entries: one pass turns changes
 * of the shown flag into callbacks around the updates, the other only draws.
 */
#include "Game/Menu/RenderableObject.h"

void RenderableObjects_Process(const std::vector<RenderableObject*>& objects, float dt) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    RenderableObject* object = objects[i];
    if (object == nullptr) continue;
    if (object->shown) {
      if (!object->active) {
        // The flag changes before the callback, so OnActivate already finds it set.
        object->active = true;
        object->OnActivate();
      }
      object->OnUpdate(dt);
    } else if (object->active) {
      object->active = false;
      object->OnDeactivate();
    }
  }
}

void RenderableObjects_Render(const std::vector<RenderableObject*>& objects) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    RenderableObject* object = objects[i];
    if (object != nullptr && object->shown) object->Render();
  }
}
