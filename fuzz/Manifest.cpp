// The package manifest: the string pool of a binary AndroidManifest.xml
// and the check that judges the package by it, on an archive in memory.
#include <zip.h>

#include "Port/Package/Apk.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

// Packs the input as the manifest of a small zip in memory, opens it with libzip and runs the
// string reader and the package check on the same open archive.
VK_FUZZ_TARGET(Manifest, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const vkfuzz::Bytes manifest(data, data + size);
  // The lowest bit of the size sets the entry's flag, so inputs of odd and even length are packed
  // differently. libzip reads this buffer in place, so it must outlive the archive.
  const vkfuzz::Bytes zipped = samplepack::MakeZip({{"AndroidManifest.xml", &manifest, (size & 1) != 0}});
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zipped.data(), zipped.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // A failed open leaves the source with the caller, while a successful one hands it to the
  // archive, and zip_close then releases it.
  if (!archive) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return;
  }
  vkfuzz::Reached();
  Port::ReadManifestStrings(archive);
  Port::ApkCandidate candidate;
  Port::CheckApk(archive, candidate);
  zip_close(archive);
  zip_error_fini(&error);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  for (int game : {0, 1}) seeds.Add(std::to_string(game) + "-manifest", vkfuzz::SamplePack(game).rootFiles.at("AndroidManifest.xml"));
  samplepack::ManifestOptions utf8;
  utf8.utf8 = true;
  utf8.extraStrings = {"com.brenk.fernchase", "1.9.3", std::string(300, 'x')};
  seeds.Add("utf8", samplepack::BinaryManifest("com.brenkgames.rimefall", "2.0.0", 200, utf8));
}

}  // namespace
