#pragma once
// A small deterministic zip writer: fixed dates, entries in the given order,
// stored or raw-deflated, no extra fields.

#include <string>
#include <vector>

#include "SamplePack.h"

namespace samplepack {

struct ZipEntry {
  std::string name;
  const Bytes* data;
  bool deflate;
};

Bytes MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace samplepack
