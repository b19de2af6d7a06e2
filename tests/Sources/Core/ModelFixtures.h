#pragma once
// Small ".3dn" fixtures for the model tests, made with the project's writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Port/Mods/ModelWriter.h"

namespace modeltest {

inline std::string Bytes(const Port::ModelFileData& m) {
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(Port::WriteModelFile(m, out, &error)) << error;
  return std::string(out.begin(), out.end());
}

inline Port::ModelFileFace Face(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t flags = 0) {
  Port::ModelFileFace f;
  f.corners[0] = a;
  f.corners[1] = b;
  f.corners[2] = c;
  f.flags = flags;
  return f;
}

// A square in the plane z = depth, x from -10 to 10 and y from 0 to 20 (file
// coordinates), as two faces wound counter-clockwise seen from +z, each
// with its right angle at its first corner.
inline void AddSquare(Port::ModelFileData& m, float depth, std::uint32_t flags = 0) {
  auto base = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({-10, 0, depth});
  m.vertices.push_back({10, 0, depth});
  m.vertices.push_back({10, 20, depth});
  m.vertices.push_back({-10, 20, depth});
  m.faces.push_back(Face(base + 1, base + 2, base, flags));
  m.faces.push_back(Face(base + 3, base, base + 2, flags));
}

inline Port::ModelFileData Square(float depth = 0, std::uint32_t flags = 0) {
  Port::ModelFileData m;
  AddSquare(m, depth, flags);
  return m;
}

// A grid of rows x columns quads (2 faces each) in the x-z plane.
inline Port::ModelFileData Grid(int rows, int columns) {
  Port::ModelFileData m;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) m.vertices.push_back({c * 8.0f, (r + c) % 3 * 1.0f, r * 8.0f});
  auto at = [&](int r, int c) { return static_cast<std::uint32_t>(r * (columns + 1) + c); };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      m.faces.push_back(Face(at(r, c), at(r + 1, c), at(r + 1, c + 1)));
      m.faces.push_back(Face(at(r, c), at(r + 1, c + 1), at(r, c + 1)));
    }
  }
  return m;
}

// The model table empty before and after each test: the slots a test
// counts on start from the first, and the next test finds none of its models.
class EmptyModelTable : public ::testing::Test {
 protected:
  void SetUp() override { ModelManager::GetInstance().ReleaseAllModels(); }
  void TearDown() override { ModelManager::GetInstance().ReleaseAllModels(); }
};

}  // namespace modeltest
