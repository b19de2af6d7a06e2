#pragma once
// The project's sample game packages: small, complete, deterministic
// stand-ins for the players' 2.0.1 packages of both games, in the games'
// own formats. Every reader of a game format has its writer here.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace samplepack {

using Bytes = std::vector<std::uint8_t>;

struct Pack {
  int game = 0;                           // 0 Fernmoor Chase, 1 Rimefall
  std::map<std::string, Bytes> assets;    // path below "assets/" -> contents
  std::map<std::string, Bytes> rootFiles; // package files outside "assets/"

  void Add(const std::string& path, std::string_view text);
  void Add(const std::string& path, Bytes bytes);
};

// Everything of one game's package, the same bytes on every run.
Pack Build(int game);
// The same package at the size of a real one: the padding files grow until
// the assets hold about kFullSizeBytes, half of it text-like (deflated in
// the APK) and half incompressible (stored, as a package stores its ogg
// sounds). The file count stays the game's; the bytes are the same on
// every run.
constexpr std::size_t kFullSizeBytes = 385u << 19;  // an APK of about 85 MB, as a 2.0.1 package
Pack BuildFullSize(int game);

// The package as an APK (zip) file, or as the data folder an unpack gives.
bool WriteApk(const Pack& pack, const std::string& file, std::string* error);
bool WriteFolder(const Pack& pack, const std::string& folder, std::string* error);

// Whether a folder holds exactly the files WriteFolder writes, with their
// bytes; when not, `error` names the first file that differs.
bool FolderMatches(const Pack& pack, const std::string& folder, std::string* error);

// The APK's bytes, as WriteApk writes them.
Bytes ApkBytes(const Pack& pack);

// A sample mods folder (the folder "mods" next to the program): mods of
// both games, a zipped one, one for Rimefall only and two with packing
// mistakes, the same bytes on every run. Written into what the folder
// holds; a mod's files are replaced.
bool WriteModsFolder(const std::string& modsFolder, std::string* error);
// A mod of content definitions for both games, "Content Sampler" (a new
// weapon, a new species whose per-game files name its template, changes of
// the games' own species, a rules file, the new species' icon "myicon.TGA"):
// its text files by path below the mod's folder, and the mod written into
// modFolder.
const std::vector<std::pair<std::string, std::string>>& ContentModFiles();
bool WriteContentMod(const std::string& modFolder, std::string* error);

// The texture of the menus' backgrounds ("textures/ui_backgrounds_0.tga"),
// and a 32-bit TGA as the interface's sheets are written: RGBA pixels
// (0xRRGGBBAA), the top row first.
inline constexpr const char* kMenuBackgroundTexture = "textures/ui_backgrounds_0.tga";
Bytes InterfaceTga(int width, int height, const std::vector<std::uint32_t>& rgba);

// A PNG file (Png.cpp), as a mod's texture may come: every colour type and
// bit depth, each row with the filter chosen for it, optionally Adam7
// interlaced. The chunks are IHDR, PLTE, tRNS, the IDAT chunks with the
// extra chunks after the first, and IEND.
struct PngChunk {
  std::string type;  // four letters
  Bytes data;
};
struct PngSpec {
  int width = 1;
  int height = 1;
  int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA; others written as they are
  int bitDepth = 8;    // 1, 2, 4, 8 or 16
  // width × height × channels samples at the bit depth (palette images:
  // the indices), rows from the top, each pixel's channels in file order.
  std::vector<std::uint16_t> samples;
  Bytes palette;       // PLTE's data, R, G, B an entry; no PLTE when empty
  Bytes transparency;  // tRNS's data as it stands; no tRNS when empty
  // The filter of each row (the last one also for the rows after it): 0
  // none, 1 Sub, 2 Up, 3 Average, 4 Paeth; any other value is written as
  // the filter byte over the row left unfiltered. Empty: all 0.
  std::vector<std::uint8_t> filters;
  bool interlaced = false;  // Adam7: the seven passes, each filtered as an image of its own
  int idatChunks = 1;       // the compressed stream cut into this many IDAT chunks
  std::vector<PngChunk> extraChunks;  // written after the first IDAT chunk
  // Bytes added after (positive) or taken from the end of (negative) the
  // filtered rows before they are compressed: a stream that holds more or
  // less than the image.
  int dataExtra = 0;
};
Bytes PngFile(const PngSpec& spec);
// One chunk: length, type, data and CRC.
Bytes PngChunkBytes(const std::string& type, const Bytes& data);
// The samples a pixel has in a colour type (0 for an unknown one).
int PngChannels(int colourType);

// A TGA file (Tga.cpp) of any of the kinds the game's and the mods' images
// come in: 8-bit grey or 24 / 32-bit colour, uncompressed or run-length
// encoded, bottom or top row first, with an ID field and a colour map to
// skip.
struct TgaSpec {
  int width = 1;
  int height = 1;
  int imageType = 2;   // 2 true colour, 3 grey, 10 and 11 their run-length forms
  int depth = 32;      // bits a pixel: 8 grey, 24 or 32 colour (others written as they are)
  bool topDown = false;  // descriptor bit 0x20: the first stored row is the top row
  int alphaBits = -1;  // the descriptor's low four bits; -1: 8 for 32 bits, else 0
  Bytes id;            // the ID field (at most 255 bytes)
  int colourMapType = 0;
  int colourMapLength = 0;  // entries, written as zero bytes
  int colourMapBits = 0;    // bits an entry
  std::vector<std::uint32_t> rgba;  // 0xRRGGBBAA, top row first; grey keeps the red byte
  // When set, the pixel data as it stands, in place of the encoded pixels.
  bool rawPixelData = false;
  Bytes pixelData;
};
Bytes TgaFile(const TgaSpec& spec);

// A run-length block: 32-bit little-endian length, then (value, count) pairs.
Bytes RunLengthBlock(const Bytes& decoded);

// The binary AndroidManifest.xml of a package id and version name.
Bytes BinaryManifest(const std::string& packageId, const std::string& versionName, int versionCode);

struct ManifestOptions {
  bool utf8 = false;                     // a UTF-8 string pool in place of UTF-16
  std::vector<std::string> extraStrings; // appended to the pool (UTF-8 text)
};
Bytes BinaryManifest(const std::string& packageId, const std::string& versionName, int versionCode,
                     const ManifestOptions& options);
// A string pool chunk alone (type 0x0001), as BinaryManifest writes it.
Bytes StringPoolChunk(const std::vector<std::string>& strings, bool utf8);

// The CRC-32 of each key file of the pack's game, in key-file table order.
struct KeyFileCrc {
  std::string path;  // below "assets/"
  std::uint32_t crc32;
};
std::vector<KeyFileCrc> KeyFileCrcs(const Pack& pack);

// The game's files, one writer per format family.
void AddTags(Pack& pack);
void AddRender(Pack& pack);  // shaders and textures of the renderer
void AddTables(Pack& pack);  // text tables and a balance file
void AddMaps(Pack& pack);  // the hunting maps (Maps.cpp)
void AddKeyFiles(Pack& pack);
void AddSounds(Pack& pack);   // WAV sounds (Sounds.cpp)
void AddModels(Pack& pack);   // .3dn models and their textures (Models.cpp)
void AddInterface(Pack& pack);  // sprite description files, sprite sheets and fonts (Interface.cpp)
void AddCharacters(Pack& pack);  // character descriptions, models and animations (Characters.cpp)
void AddPadding(Pack& pack);  // last: fills up to the game's file count

// A RIFF/WAVE file: interleaved samples in -1..1, written as 8-bit or
// 16-bit PCM or as 32-bit float.
struct WavFormat {
  int rate = 22050;
  int channels = 1;
  int bits = 16;
  bool floatSamples = false;
};
Bytes MakeWav(const WavFormat& format, const std::vector<float>& samples);

// One sample hunting map as the sample tool writes it: the parameters its
// description is made from and, from MakeSampleMap, its layers as they
// stand in the layer file (run-length layers decoded).
struct SampleMap {
  std::string name;
  int index = 0;  // in SampleMapNames
  struct Box {
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;  // cells, inclusive
    bool Has(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
  };
  int lakeI = 0, lakeJ = 0, lakeRadius = 0;  // cells
  int waterLevel = 0;                        // of water type 1, height units
  Box fogBox;                                // fog volume 1 (the first fog record)
  int fogAltitude = 0, fogPoisonous = 0;
  int rockRise = 0;                          // additional rise of object type 1
  // A yard of flat ground (height byte yardHeight) with a steep ridge
  // across its far part and square crates (object type 2) on the rest.
  Box yard, ridge;
  int yardHeight = 0;
  std::vector<std::pair<int, int>> crates;  // cells
  std::vector<std::pair<int, int>> markers;  // start markers (cells) in the object layer
  std::vector<std::array<float, 3>> extraBirthplaces;  // x, z, alpha added by the description
  bool skySphere = false;  // a sky sphere in place of the flat sky (area4)
  std::string rst;
  Bytes heights, shadows[3], flags, farRotation;
  Bytes tiles, farTiles, objects, objectHeights, water, fog, ambient;
};
std::vector<std::string> SampleMapNames(int game);
SampleMap SampleMapParameters(int game, const std::string& name);
SampleMap MakeSampleMap(int game, const std::string& name);
Bytes MapLayerFile(const SampleMap& map);

// A character description (".cat") as the sample files write it.
struct CharacterFileDescription {
  std::string model;        // as written after "model"
  bool quotedModel = false;  // model = "name" in place of model=name
  std::vector<std::string> animations;  // file names, animation ids 0, 1, ...
  std::vector<int> animSounds;          // per animation: sound index, -1 none
  std::vector<std::string> sounds;      // file names without ".wav"
};
std::string CharacterFileText(const CharacterFileDescription& description);
// An animation file (".ani"): kps, frame count, vertex count, then the
// frames' x, y, z per vertex (eight times the model's coordinates).
Bytes AnimationBytes(std::int32_t kps, std::int32_t frameCount, std::int32_t vertexCount,
                     const std::vector<std::int16_t>& frames);
}  // namespace samplepack

namespace Port {
struct ModelFileData;
}

namespace samplepack {
// The sample characters' model of boxes (16 vertices) of a body length,
// and the key frames of one of its animations.
Port::ModelFileData CharacterModel(float size);
std::vector<std::int16_t> CharacterAnimationFrames(const Port::ModelFileData& model, int animation, int frameCount);
// Key frames of sample animation k (all at 10 key frames a second).
int SampleAnimationFrames(int animation);
// Key frames of animation k of a sample character file: those of
// SampleAnimationFrames, but the tests' species kOverlaySpecies starts with
// an animation of one second (11 key frames).
int SampleAnimationFrames(const std::string& file, int animation);
// A species that only the tests load, in both games: three animations,
// each with a sound of its own (animation k plays sound k).
inline constexpr const char* kOverlaySpecies = "lizard";
// The character descriptions of a game's package, by file name.
std::vector<std::string> SampleCharacterFiles(int game);

}  // namespace samplepack

namespace samplepack {

// glTF 2.0 models as mods bring them (Gltf.cpp).
inline constexpr std::uint32_t kGlbJsonChunk = 0x4E4F534A;  // "JSON"
inline constexpr std::uint32_t kGlbBinChunk = 0x004E4942;   // "BIN\0"
struct GlbChunk {
  std::uint32_t type = kGlbBinChunk;
  Bytes data;  // written as given, with no padding added
};
// A .glb: magic, version and total length, then the chunks in the order
// given (any order, any number, other types too).
Bytes GlbFile(const std::vector<GlbChunk>& chunks, std::uint32_t version = 2);
// Chunks as a writer pads them to four bytes: JSON with spaces, BIN with zeros.
GlbChunk GlbJson(const std::string& json);
GlbChunk GlbBin(const Bytes& data);
// Standard base64 with '=' padding, and a data: URI of it.
std::string Base64(const Bytes& bytes);
std::string GltfDataUri(const Bytes& bytes, const std::string& mediaType = "application/octet-stream");
// A 2 × 2 RGBA PNG of a stored (uncompressed) zlib stream, a stand-in
// texture for the sample model.
Bytes GltfPlaceholderPng();

// The sample model: a textured quad (positions and normals interleaved at a
// stride of 24, texture coordinates as normalized 16-bit, 16-bit indices)
// with one node, mesh, material and image.
enum class GltfForm {
  Glb,           // "<name>.glb": the buffer a BIN chunk, the image in a buffer view
  Embedded,      // "<name>.gltf": buffer and image as base64 data: URIs
  ExternalFiles  // "<name>.gltf" naming "<name>.bin" and "<name>.png" beside it
};
// Its buffer (the image not included), and the JSON naming a buffer uri
// (empty: the BIN chunk) and an image uri (empty: in a buffer view after
// the buffer's 124 bytes of geometry).
Bytes SampleGltfBuffer();
std::string SampleGltfJson(const std::string& bufferUri, const std::string& imageUri);
// The sample model's files in one form, by file name.
std::map<std::string, Bytes> SampleGltfFiles(const std::string& name, GltfForm form);

// A glTF document put together in code (GltfBuilder.cpp): each typed array
// goes into the one buffer, 4-byte aligned, with a buffer view and an
// accessor of its own; the other top-level members are given as JSON text.
class GltfBuilder {
 public:
  // The accessor's index. type is "SCALAR", "VEC2" ... "MAT4".
  int Floats(const std::vector<float>& values, const std::string& type);
  int UnsignedBytes(const std::vector<std::uint8_t>& values, const std::string& type, bool normalized = false);
  int UnsignedShorts(const std::vector<std::uint16_t>& values, const std::string& type, bool normalized = false);
  int UnsignedInts(const std::vector<std::uint32_t>& values, const std::string& type);
  // A buffer view of raw bytes (an image); the view's index.
  int View(const Bytes& bytes);
  // A top-level member, e.g. Set("nodes", "[{\"mesh\": 0}]"); a later Set
  // of the same name replaces it.
  GltfBuilder& Set(const std::string& name, const std::string& json);

  // The JSON naming the buffer by uri (empty: the BIN chunk of a .glb).
  std::string Json(const std::string& bufferUri = "") const;
  Bytes Glb() const;
  Bytes Embedded() const;  // a .gltf with the buffer as a data: URI
  const Bytes& buffer() const { return buffer_; }

 private:
  int Accessor(const void* data, std::size_t bytes, std::size_t count, std::uint32_t componentType,
               const std::string& type, bool normalized);
  Bytes buffer_;
  std::vector<std::string> views_, accessors_;
  std::vector<std::pair<std::string, std::string>> members_;
};

// A rigged sample model as a .glb: a bar skinned to two joints (its lower
// half with JOINTS_0 as bytes and WEIGHTS_0 as normalized bytes, its upper
// half with 16-bit joints and float weights) under a node given by a
// matrix, and a triangle with two morph targets under a node with a
// translation, rotation and scale; a textured and a plain material; and
// the animations "Bend" (rotation, linear), "Hop" (translation, step),
// "Sway" (scale, cubic spline) and "Blink" (morph weights, linear).
Bytes SampleRiggedGlb();
// The sample glTF mod's models: a creature of boxes (body and head, as the
// game's own of that length in metres) with the animations a0 .. a<n-1>,
// and a tree of two textured blocks.
Bytes SampleCreatureGlb(float length, int animations);
Bytes SampleTreeGlb();

}  // namespace samplepack
