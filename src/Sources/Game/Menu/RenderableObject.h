#pragma once
// The base of every screen object that the menu keeps in its object list:
// the popups, the balance bar, the options screen and the menu cells. The
// menu's pass activates, updates and deactivates each object by its shown
// flag; the frame render asks every shown object to queue its drawing.

#include <vector>

#include "Core/Math.h"

class RenderableObject {
 public:
  RenderableObject() = default;
  virtual ~RenderableObject() = default;
  // The first pass of a shown period, before its first update, and the
  // first pass after it was hidden.
  virtual void OnActivate() {}
  virtual void OnDeactivate() {}
  virtual void OnUpdate(float dt) = 0;
  virtual void Render() = 0;
  virtual void SetShown(bool value) { shown = value; }

  int layer = 0;  // the base draw layer of everything the object queues
  bool shown = false;
  bool active = false;  // written by the menu's pass alone
  Math::Vector2 position{0, 0};
  Math::Vector2 scale{0, 0};
};

// The menu's pass over its object list, once a frame: a shown object is
// activated when it was not yet and then updated; a hidden one that is
// still active is deactivated. The list's length is read again after each
// object, so an object appended during the pass is visited in it.
void RenderableObjects_Process(const std::vector<RenderableObject*>& objects, float dt);
// The frame render's part: every shown object queues its drawing.
void RenderableObjects_Render(const std::vector<RenderableObject*>& objects);
