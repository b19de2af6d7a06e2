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
  std::uint32_t unixMode = 0100644;  // file type and permissions (a link: 0120777)
};

Bytes MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace samplepack
