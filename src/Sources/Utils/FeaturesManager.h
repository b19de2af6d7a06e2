#pragma once
// The phone features reached through one manager; here, the screenshots.

class FeaturesManager {
 public:
  static FeaturesManager* GetInstance();
  virtual ~FeaturesManager() = default;
  // Stores an RGBA picture (rows top to bottom) among the user's
  // screenshots; the caller keeps its buffer.
  virtual void SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount);
};
