// The glTF file, its buffers and accessors. Buffer views and accessors are
// not kept as records: each read goes back to the JSON, and every offset,
// length and count is checked against the bytes it names before anything
// is sized after it.
#include "Port/Mods/GltfDocument.h"

#include <SDL3/SDL.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "Core/JsonText.h"

namespace Port {
namespace {

// The constants are the four letters as Le32 reads them, the first byte in the file lowest: 'g' is
// 0x67, so it ends up in the last two digits of 0x46546C67.
constexpr std::uint32_t kGlbMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;     // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;      // "BIN\0"

// Built from single bytes, so the result depends neither on the host's byte order nor on p being
// aligned. It reads four bytes unchecked; the caller has made sure of them.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Returns false so that a step can end with `return Fail(...)`. It overwrites any earlier phrase,
// so a step whose inner call has already failed returns plain false and keeps the more exact
// phrase of that call.
bool Fail(GltfDocument& document, std::string phrase) {
  document.error = std::move(phrase);
  return false;
}

std::string AccessorPhrase(std::int32_t index, const char* what) {
  return "accessor " + std::to_string(index) + what;
}

// When the file cannot be loaded, `out` keeps its contents and no phrase is set: the two callers
// word that failure differently.
bool LoadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::size_t size = 0;
  void* data = SDL_LoadFile(path.c_str(), &size);
  if (!data) return false;
  const auto* begin = static_cast<const std::uint8_t*>(data);
  out.assign(begin, begin + size);
  SDL_free(data);
  return true;
}

// The base64 alphabet's values; 64 for the bytes that are skipped, 255 for
// those that end the payload as damaged.
constexpr std::uint8_t kSkip = 64, kBad = 255;
// Filled at compile time. Every byte starts as kBad and the alphabet is then written over it, so
// the order matters. Real values run from 0 to 63 ('A' 0, 'a' 26, '0' 52), which leaves 64 and 255
// free as marks.
struct Base64Table {
  std::uint8_t value[256];
  constexpr Base64Table() : value() {
    for (auto& v : value) v = kBad;
    for (int i = 0; i < 26; ++i) {
      value['A' + i] = static_cast<std::uint8_t>(i);
      value['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<std::uint8_t>(52 + i);
    value[static_cast<unsigned char>('+')] = 62;
    value[static_cast<unsigned char>('/')] = 63;
    for (unsigned char c : {'\n', '\r', ' ', '='}) value[c] = kSkip;
  }
};
constexpr Base64Table kBase64;

// The marker ";base64" has to come before the comma, because text after the comma is payload.
// Decoded bytes are appended to `out`, which ReadGltfUriUnguarded has emptied beforehand.
bool ReadDataUri(GltfDocument& document, const std::string& uri, std::vector<std::uint8_t>& out) {
  const std::size_t comma = uri.find(',');
  const std::size_t base64 = uri.find(";base64");
  if (comma == std::string::npos || base64 == std::string::npos || base64 >= comma)
    return Fail(document, "a data: URI that is not base64");
  // `bits` gathers six bits a character and `pending` counts those not yet written. For "TWFu" the
  // values are 19, 22, 5 and 46: after two of them bits is 1238 and pending 12, so 1238 >> 4 = 77
  // ('M') goes out and 4 bits wait for the next character.
  std::uint32_t bits = 0;
  int pending = 0;
  for (std::size_t i = comma + 1; i < uri.size(); ++i) {
    const std::uint8_t v = kBase64.value[static_cast<unsigned char>(uri[i])];
    // '=' is skipped like white space, so padding is neither required nor counted. Bits left over
    // at the end are dropped: "TQ==" gives 12 bits, thus one byte, and the last 4 are not written.
    if (v == kSkip) continue;
    if (v == kBad) return Fail(document, "a damaged base64 data: URI");
    // At most 6 bits wait from the round before, so 12 are in use here and the mask only discards
    // bits already written. The cast to a byte below cuts off the rest of them.
    bits = ((bits << 6) | v) & 0xFFFFFFu;
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> pending));
    }
  }
  return true;
}

// A view's integer member; false when it is a number out of range.
bool ViewInt(const rapidjson::Value& view, const char* name, std::int32_t fallback, std::int64_t& out) {
  // The JSON value is held to 32 bits but handed out as 64, so that ResolveBufferView can add
  // offsets and lengths without overflow.
  std::int32_t value = fallback;
  if (!ReadJsonInt(view, name, fallback, value)) return false;
  out = value;
  return true;
}

// The sparse part's index or value view: its start and the bytes after it.
const std::uint8_t* ResolveSparseView(const GltfDocument& document, const rapidjson::Value* part,
                                      std::uint64_t& bytesLeft) {
  // An absent or non-object part is read as an empty object: its bufferView is then -1, which
  // ResolveBufferView answers with null, so the caller needs no case of its own.
  static const rapidjson::Value kNoMembers(rapidjson::kObjectType);
  const rapidjson::Value& members = part && part->IsObject() ? *part : kNoMembers;
  std::int32_t view = -1, offset = 0;
  if (!ReadJsonInt(members, "bufferView", -1, view) || !ReadJsonInt(members, "byteOffset", 0, offset))
    return nullptr;
  return ResolveBufferView(document, view, offset, bytesLeft);
}

// Signed and float index types are accepted too, since the caller truncates and range-checks each
// index it reads. A size of 0 keeps the caller from resolving the view at all, and the accessor
// fails.
std::uint32_t SparseIndexSize(std::int32_t componentType) {
  switch (componentType) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// May throw when an allocation fails, so it is called through ReadGltfFile. `text` starts as the
// whole file, which is right for a .gltf; for a .glb the chunk loop narrows it to the JSON chunk.
static bool ReadGltfFileUnguarded(GltfDocument& document) {
  if (!LoadWholeFile(document.path, document.bytes)) return Fail(document, "cannot be read");
  const std::vector<std::uint8_t>& bytes = document.bytes;
  const std::size_t size = bytes.size();

  const char* text = reinterpret_cast<const char*>(bytes.data());
  std::size_t textSize = size;
  // The .glb header is 12 bytes: magic, version and total length. The total length is not
  // consulted; the chunks are held to the bytes really read. A shorter file, or one without the
  // magic, goes on to the JSON parser as it is.
  if (size >= 12 && Le32(bytes.data()) == kGlbMagic) {
    const std::uint32_t version = Le32(bytes.data() + 4);
    if (version != 2) return Fail(document, "a glTF " + std::to_string(version) + " file (glTF 2.0 is read)");
    // 20 is the 12-byte header and the 8-byte header of a first chunk.
    if (size < 20) return Fail(document, "a .glb without its JSON chunk");
    bool haveJson = false;
    std::size_t at = 12;
    // `at` never passes `size`, because each length is checked before it is added, so the unsigned
    // subtraction cannot wrap. Fewer than 8 bytes after the last chunk are ignored.
    while (size - at >= 8) {
      const std::uint32_t length = Le32(bytes.data() + at);
      const std::uint32_t type = Le32(bytes.data() + at + 4);
      const std::size_t data = at + 8;
      // The length is compared with what remains instead of being added to `data` first, so a huge
      // claimed length cannot wrap around and pass.
      if (length > size - data) return Fail(document, "a damaged .glb (a chunk past the end)");
      if (type == kChunkJson) {
        haveJson = true;
        text = reinterpret_cast<const char*>(bytes.data() + data);
        textSize = length;
      } else if (type == kChunkBin) {
        document.buffers.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(data + length));
      }
      at = data + length;
    }
    if (!haveJson) return Fail(document, "a .glb without its JSON chunk");
  }

  // The JSON is the mod's: parsed without recursion, and refused past the
  // nesting limit, so that no file can exhaust the stack.
  static const char kEmpty = 0;
  // data() of an empty vector may be null; the parser gets a valid pointer and a size of 0
  // instead.
  if (!text) text = &kEmpty;
  const JsonText::Outcome parsed = JsonText::Parse(document.json, text, textSize);
  document.parseError = parsed.errorCode;
  document.parseErrorOffset = parsed.errorOffset;
  if (!parsed.ok || !document.json.IsObject()) {
    return Fail(document, "its JSON cannot be read (offset " + std::to_string(document.parseErrorOffset) + ")");
  }

  // Only the first character of the version decides, so "2.0" and "2.1" both pass. A version
  // written as a number reads as an empty string and is refused.
  const rapidjson::Value* asset = JsonMember(document.json, "asset");
  const std::string version = asset ? JsonString(*asset, "version") : std::string();
  if (version.empty() || version[0] != '2') return Fail(document, "not glTF 2.0 (asset.version " + version + ")");
  return true;
}

// The new list is built aside and swapped in at the end, because document.buffers still holds the
// BIN chunks the loop draws from. The order of calls follows from this: ReadGltfFile first, then
// this step once, before any accessor is read.
static bool ReadGltfBuffersUnguarded(GltfDocument& document) {
  const rapidjson::Value* list = JsonMember(document.json, "buffers");
  if (!list || !list->IsArray()) return true;
  std::vector<std::vector<std::uint8_t>> buffers;
  buffers.reserve(list->Size());
  // Advances only for buffers without a uri. With buffers of the kinds uri, none, none, the second
  // takes chunk 0 and the third chunk 1.
  std::size_t nextChunk = 0;
  for (const rapidjson::Value& buffer : list->GetArray()) {
    std::vector<std::uint8_t> bytes;
    const std::string uri = JsonString(buffer, "uri");
    if (!uri.empty()) {
      if (!ReadGltfUri(document, uri, bytes)) return false;
    } else {
      if (nextChunk >= document.buffers.size()) return Fail(document, "a buffer without uri and no .glb BIN chunk");
      bytes = std::move(document.buffers[nextChunk++]);
    }
    std::int32_t byteLength = 0;
    // Extra bytes are allowed and kept: a 10-byte buffer in a BIN chunk padded to 12 passes. Later
    // bounds checks use the real size of the array, not byteLength.
    if (!ReadJsonInt(buffer, "byteLength", 0, byteLength) ||
        static_cast<std::int64_t>(byteLength) > static_cast<std::int64_t>(bytes.size()))
      return Fail(document, "a buffer is shorter than its byteLength");
    buffers.push_back(std::move(bytes));
  }
  document.buffers = std::move(buffers);
  return true;
}

// A uri of a web scheme ("http://", "HTTPS://"): the importer reads no
// network, only the mod's own files.
static bool IsWebAddress(const std::string& uri) {
  std::string scheme;
  for (char c : uri.substr(0, 8)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0;
}

static bool ReadGltfUriUnguarded(GltfDocument& document, const std::string& uri, std::vector<std::uint8_t>& out,
                                 const char* what) {
  // Cleared first, since the data: branch appends.
  out.clear();
  if (uri.rfind("data:", 0) == 0) return ReadDataUri(document, uri, out);
  if (IsWebAddress(uri))
    return Fail(document, std::string(what) + " uri is a web address (only files inside the mod are read)");

  // Only the bare file name counts: the index knows files by name, and a
  // uri's folders ("../..") never lead outside it.
  const std::size_t slash = uri.find_last_of("/\\");
  std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
  // Of the percent escapes only %20 is decoded; others stay in the name as written. The search
  // resumes one past the space just put in: "my%20skin%20a.png" becomes "my skin a.png".
  for (std::size_t at = name.find("%20"); at != std::string::npos; at = name.find("%20", at + 1))
    name.replace(at, 3, " ");
  const std::string path = document.findFile ? document.findFile(name) : std::string();
  if (path.empty() || !LoadWholeFile(path, out))
    return Fail(document, "its file " + name + " is not there (it must sit in the same mod)");
  return true;
}

// The pointer leads into document.buffers and holds only until that list is changed. `bytesLeft`
// and `byteStride` are written on success alone.
const std::uint8_t* ResolveBufferView(const GltfDocument& document, std::int32_t view, std::int64_t extraOffset,
                                      std::uint64_t& bytesLeft, std::int32_t* byteStride) {
  const rapidjson::Value* views = JsonMember(document.json, "bufferViews");
  if (!views || !views->IsArray() || view < 0 || static_cast<std::uint32_t>(view) >= views->Size()) return nullptr;
  // Offsets from the JSON are 32-bit; one far beyond lies past any buffer.
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  // With extraOffset held to 2^40 and the other numbers to 32 bits, the 64-bit sums below cannot
  // overflow.
  if (extraOffset < -kFar || extraOffset > kFar) return nullptr;
  const rapidjson::Value& record = (*views)[static_cast<rapidjson::SizeType>(view)];
  std::int64_t buffer = -1, offset = 0, length = 0, stride = 0;
  if (!ViewInt(record, "buffer", -1, buffer) || !ViewInt(record, "byteOffset", 0, offset) ||
      !ViewInt(record, "byteLength", 0, length) || !ViewInt(record, "byteStride", 0, stride))
    return nullptr;
  if (buffer < 0 || static_cast<std::uint64_t>(buffer) >= document.buffers.size()) return nullptr;
  const std::vector<std::uint8_t>& bytes = document.buffers[static_cast<std::size_t>(buffer)];
  // Compared unsigned: a negative start or end counts as far past the end.
  const std::uint64_t start = static_cast<std::uint64_t>(extraOffset + offset);
  // Three checks, each for a different edge: the start within the buffer, the view's end within
  // the buffer, and extraOffset within the view. With a 140-byte buffer, byteOffset 100,
  // byteLength 40 and extraOffset 12, start is 112, the end 140, and 28 bytes are left.
  if (start > bytes.size()) return nullptr;
  if (length < 0 || static_cast<std::uint64_t>(offset + length) > bytes.size()) return nullptr;
  if (static_cast<std::uint64_t>(extraOffset) > static_cast<std::uint64_t>(length)) return nullptr;
  bytesLeft = static_cast<std::uint64_t>(length - extraOffset);
  if (byteStride) *byteStride = static_cast<std::int32_t>(stride);
  static const std::uint8_t kNothing = 0;  // an empty buffer's start
  // Null means failure to the callers, and data() of an empty vector may be null, so an empty view
  // of an empty buffer gets a real address. bytesLeft is 0 there, so nothing may be read from it.
  return bytes.empty() ? &kNothing : bytes.data() + start;
}

// Two layers fill `values`: the dense view, or zeros without one, and then the sparse entries
// written over it. On failure `values` may be half filled and is not to be used.
static bool ReadAccessorUnguarded(GltfDocument& document, std::int32_t index, std::vector<double>& values,
                                  std::int32_t& components, bool& normalized, std::uint32_t& componentType) {
  const rapidjson::Value* accessors = JsonMember(document.json, "accessors");
  if (!accessors || !accessors->IsArray() || index < 0 || static_cast<std::uint32_t>(index) >= accessors->Size())
    return Fail(document, "a missing accessor " + std::to_string(index));
  const rapidjson::Value& accessor = (*accessors)[static_cast<rapidjson::SizeType>(index)];

  std::int32_t type = 0, count = 0;
  const bool typeRead = ReadJsonInt(accessor, "componentType", 0, type);
  const bool countRead = ReadJsonInt(accessor, "count", 0, count);
  componentType = static_cast<std::uint32_t>(type);
  components = GltfComponentCount(JsonString(accessor, "type"));
  const rapidjson::Value* flag = JsonMember(accessor, "normalized");
  normalized = flag && flag->IsBool() && flag->GetBool();
  const std::uint32_t size = GltfComponentSize(componentType);
  if (!typeRead || !countRead || components == 0 || size == 0 || count < 0)
    return Fail(document, AccessorPhrase(index, " has an unknown type"));
  // count is below 2^31 and components at most 16, so these products stay far inside 64 bits, and
  // so does stride × (count - 1) below.
  const std::uint64_t total = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(components);
  const std::uint64_t elementSize = static_cast<std::uint64_t>(components) * size;

  // The dense part's bounds come before any value is sized: a count that
  // its view cannot hold fails here, whatever it claims.
  std::int32_t view = -1, offset = 0;
  if (!ReadJsonInt(accessor, "bufferView", -1, view) || !ReadJsonInt(accessor, "byteOffset", 0, offset))
    return Fail(document, AccessorPhrase(index, " reads past its buffer"));
  const std::uint8_t* dense = nullptr;
  std::uint64_t stride = 0;
  if (view >= 0) {
    std::uint64_t left = 0;
    std::int32_t viewStride = 0;
    dense = ResolveBufferView(document, view, offset, left, &viewStride);
    if (!dense || viewStride < 0) return Fail(document, AccessorPhrase(index, " reads past its buffer"));
    stride = viewStride > 0 ? static_cast<std::uint64_t>(viewStride) : elementSize;
    // The last element needs its own bytes but not a whole stride. Three VEC3 floats at stride 16
    // need 16 × 2 + 12 = 44 bytes, not 48. The test for count > 0 keeps count - 1 from turning
    // into a huge unsigned number.
    if (count > 0 && left < stride * static_cast<std::uint64_t>(count - 1) + elementSize)
      return Fail(document, AccessorPhrase(index, " reads past its buffer"));
  } else if (total > kGltfMaxValuesWithoutView) {
    return Fail(document, AccessorPhrase(index, " has too many values without a buffer view"));
  }
  // Elements may overlap (a byteStride below the element's size), so the
  // view's bytes alone do not bound the values.
  if (total > kGltfMaxValues) return Fail(document, AccessorPhrase(index, " has too many values"));
  if (document.valuesRead + total > kGltfMaxDocumentValues)
    return Fail(document, AccessorPhrase(index, ": the model's accessors would hold more than ") +
                              std::to_string(kGltfMaxDocumentValues) + " values in all");
  document.valuesRead += total;

  // The zeros are the values of an accessor without a buffer view, and what its sparse part is
  // laid over.
  values.assign(static_cast<std::size_t>(total), 0.0);
  if (dense) {
    for (std::int32_t n = 0; n < count; ++n) {
      const std::uint8_t* element = dense + static_cast<std::uint64_t>(n) * stride;
      for (std::int32_t k = 0; k < components; ++k)
        values[static_cast<std::size_t>(n) * components + k] = ReadComponent(element + k * size, componentType);
    }
  }

  const rapidjson::Value* sparse = JsonMember(accessor, "sparse");
  if (!sparse) return true;
  const rapidjson::Value* indices = JsonMember(*sparse, "indices");
  const rapidjson::Value* sparseValues = JsonMember(*sparse, "values");
  if (!sparse->IsObject() || !indices || !sparseValues)
    return Fail(document, AccessorPhrase(index, " has a damaged sparse part"));
  std::int32_t sparseCount = 0, indexType = 0;
  const bool sparseCountRead = ReadJsonInt(*sparse, "count", 0, sparseCount);
  // The result can be ignored: an unusable componentType leaves indexType at 0, SparseIndexSize
  // then gives 0, and the accessor fails below.
  ReadJsonInt(*indices, "componentType", 0, indexType);
  const std::uint32_t indexSize = SparseIndexSize(indexType);
  std::uint64_t indexLeft = 0, valueLeft = 0;
  const std::uint8_t* indexData = indexSize ? ResolveSparseView(document, indices, indexLeft) : nullptr;
  const std::uint8_t* valueData = indexData ? ResolveSparseView(document, sparseValues, valueLeft) : nullptr;
  // A negative count is treated as no entries. Index and value entries are taken as tightly
  // packed; a byteStride of their views is not used.
  const std::uint64_t entries = sparseCount > 0 ? static_cast<std::uint64_t>(sparseCount) : 0;
  if (!sparseCountRead || !indexData || !valueData || indexLeft < entries * indexSize ||
      valueLeft < entries * elementSize)
    return Fail(document, AccessorPhrase(index, " has a sparse part past its buffer"));
  for (std::uint64_t j = 0; j < entries; ++j) {
    const double at = std::trunc(ReadComponent(indexData + j * indexSize, static_cast<std::uint32_t>(indexType)));
    // Written as a negated range so that NaN from a float index fails too. With count 4, index 3
    // passes and 4 does not. When an index occurs twice, the later entry wins.
    if (!(at >= 0.0 && at < static_cast<double>(count)))
      return Fail(document, AccessorPhrase(index, " has a sparse index out of range"));
    const std::size_t element = static_cast<std::size_t>(at);
    const std::uint8_t* source = valueData + j * elementSize;
    for (std::int32_t k = 0; k < components; ++k)
      values[element * components + k] = ReadComponent(source + k * size, componentType);
  }
  return true;
}

static bool ReadAccessorFloatsUnguarded(GltfDocument& document, std::int32_t index, std::vector<float>& out,
                        std::int32_t expectedComponents) {
  std::vector<double> values;
  std::int32_t components = 0;
  bool normalized = false;
  std::uint32_t componentType = 0;
  if (!ReadAccessor(document, index, values, components, normalized, componentType)) return false;
  if (expectedComponents != 0 && components != expectedComponents)
    return Fail(document, "accessor " + std::to_string(index) + " has " + std::to_string(components) +
                              " components, " + std::to_string(expectedComponents) + " expected");
  // Stays 1 for types that are not normalized, and also for 32-bit integers and floats that carry
  // the flag: those values pass through unscaled.
  double factor = 1.0;
  bool signedType = false;
  if (normalized) {
    switch (componentType) {
      case kGltfByte:
        factor = 1.0 / 127.0;
        signedType = true;
        break;
      case kGltfUnsignedByte:
        factor = 1.0 / 255.0;
        break;
      case kGltfShort:
        factor = 1.0 / 32767.0;
        signedType = true;
        break;
      case kGltfUnsignedShort:
        factor = 1.0 / 65535.0;
        break;
      default:
        break;
    }
  }
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    double value = values[i] * factor;
    // The signed range has one more value below zero than above: -128 / 127 is about -1.008 and is
    // held to -1, while 127 gives exactly 1.
    if (signedType && value <= -1.0) value = -1.0;
    out[i] = static_cast<float>(value);
  }
  return true;
}

static bool ReadAccessorIntegersUnguarded(GltfDocument& document, std::int32_t index, std::vector<std::uint32_t>& out) {
  std::vector<double> values;
  std::int32_t components = 0;
  bool normalized = false;
  std::uint32_t componentType = 0;
  if (!ReadAccessor(document, index, values, components, normalized, componentType)) return false;
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A float component may hold anything: NaN reads as 0, the rest is
    // kept within 64 bits before its low 32 bits are taken.
    const double value = std::trunc(values[i]);
    std::int64_t whole = 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18). Converting a double outside the range of the
    // target type is undefined in C++, so such values must not reach the cast in the last branch.
    if (value >= 9.2e18)
      whole = std::numeric_limits<std::int64_t>::max();
    else if (value <= -9.2e18)
      whole = std::numeric_limits<std::int64_t>::min();
    else if (!std::isnan(value))
      whole = static_cast<std::int64_t>(value);
    // Going through the unsigned type makes taking the low half well defined: -1 becomes
    // 4294967295, and 4294967301 becomes 5.
    out[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  }
  return true;
}

// No bounds are checked here; the caller has made sure of the component's bytes. A double holds
// each of these types exactly, 32-bit integers and floats included, so one return type loses
// nothing.
double ReadComponent(const std::uint8_t* data, std::uint32_t componentType) {
  switch (componentType) {
    case kGltfByte:
      return static_cast<std::int8_t>(data[0]);
    case kGltfUnsignedByte:
      return data[0];
    case kGltfShort:
      // The two bytes are joined unsigned and then reinterpreted to get the sign: FE FF is 0xFFFE,
      // which reads as -2.
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
    case kGltfUnsignedShort:
      return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    case kGltfUnsignedInt:
      return Le32(data);
    default: {
      const std::uint32_t bits = Le32(data);
      float value;
      // Copying the bits is the defined way to view them as a float; a pointer cast would break
      // the aliasing rules.
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

// Must agree with ReadComponent: a type given a size here but no case there would be read as a
// 32-bit float. ReadAccessor refuses a size of 0 before it reads any value.
std::uint32_t GltfComponentSize(std::uint32_t componentType) {
  switch (componentType) {
    case kGltfByte:
    case kGltfUnsignedByte:
      return 1;
    case kGltfShort:
    case kGltfUnsignedShort:
      return 2;
    case kGltfUnsignedInt:
    case kGltfFloat:
      return 4;
    default:
      return 0;
  }
}

// The match is exact, case included. VEC4 and MAT2 both give 4, so the count alone does not tell
// them apart.
std::int32_t GltfComponentCount(const std::string& type) {
  static const struct {
    const char* name;
    std::int32_t components;
  } kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
  for (const auto& known : kTypes)
    if (type == known.name) return known.components;
  return 0;
}

// Names are compared by length and bytes because a JSON name may contain a zero byte. Null for a
// value that is no object lets callers pass on whatever they found without testing its type. The
// result points into the document's JSON and lives no longer than it.
const rapidjson::Value* JsonMember(const rapidjson::Value& value, const char* name) {
  if (!value.IsObject()) return nullptr;
  const std::size_t length = std::strlen(name);
  for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
    if (member->name.IsString() && member->name.GetStringLength() == length &&
        std::memcmp(member->name.GetString(), name, length) == 0)
      return &member->value;
  }
  return nullptr;
}

bool ReadJsonInt(const rapidjson::Value& value, const char* name, std::int32_t fallback, std::int32_t& out) {
  out = fallback;
  const rapidjson::Value* member = JsonMember(value, name);
  if (!member || !member->IsNumber()) return true;
  // An integer such as 3000000000 is neither IsInt nor IsDouble to RapidJSON, so it falls through
  // to the false at the end.
  if (member->IsInt()) {
    out = member->GetInt();
    return true;
  }
  // Larger integers and numbers written with a fraction or an exponent:
  // only a whole number that fits counts (3.0 and 1e3 do, 2.5 does not).
  if (member->IsDouble()) {
    const double number = member->GetDouble();
    // The range is tested before the cast, which would be undefined outside it. Infinity equals
    // its own truncation and is stopped by the range.
    if (number == std::trunc(number) && number >= -2147483648.0 && number <= 2147483647.0) {
      out = static_cast<std::int32_t>(number);
      return true;
    }
  }
  return false;
}

std::int32_t JsonInt(const rapidjson::Value& value, const char* name, std::int32_t fallback) {
  std::int32_t out = fallback;
  if (!ReadJsonInt(value, name, fallback, out)) return fallback;
  return out;
}

std::string JsonString(const rapidjson::Value& value, const char* name) {
  const rapidjson::Value* member = JsonMember(value, name);
  if (!member || !member->IsString()) return std::string();
  return std::string(member->GetString(), member->GetStringLength());
}

// Callers fill `out` with defaults first. An element that is no number leaves its own slot alone
// without shifting the others: a two-element array ["x", 5] changes only out[1].
void ReadJsonFloats(const rapidjson::Value& array, float* out, std::size_t count) {
  if (!array.IsArray()) return;
  const std::size_t n = array.Size() < count ? array.Size() : count;
  for (std::size_t i = 0; i < n; ++i) {
    const rapidjson::Value& element = array[static_cast<rapidjson::SizeType>(i)];
    if (element.IsNumber()) out[i] = static_cast<float>(element.GetDouble());
  }
}

// Element (i, j) is row i of a times column j of b, so the product applies b to a point first and
// then a. With b scaling by 2 and a moving by 1, 3 becomes 7. `out` is written while both inputs
// are still being read, hence the rule against aliasing.
void MultiplyMatrices(float* out, const float* a, const float* b) {
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + i] * b[j * 4 + k];
      out[j * 4 + i] = sum;
    }
  }
}

// A file that asks for more memory than there is fails its step with a
// phrase: nothing is thrown out of the reader.
namespace {

// vector and string report a failed allocation as bad_alloc and an impossible size as
// length_error; both fall through to the one phrase. Other exceptions are not caught. Guards may
// nest: an inner one has already turned its failure into false and a phrase, which the outer one
// passes on.
template <class Step>
bool WithinMemory(GltfDocument& document, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Fail(document, "not enough memory for the glTF file");
}

}  // namespace

// The same guard with a fixed type, since the template above is visible in this file alone.
bool GltfWithinMemory(GltfDocument& document, const std::function<bool()>& step) {
  return WithinMemory(document, step);
}

bool ReadGltfFile(GltfDocument& document) {
  return WithinMemory(document, [&] { return ReadGltfFileUnguarded(document); });
}

bool ReadGltfBuffers(GltfDocument& document) {
  return WithinMemory(document, [&] { return ReadGltfBuffersUnguarded(document); });
}

bool ReadGltfUri(GltfDocument& document, const std::string& uri, std::vector<std::uint8_t>& out, const char* what) {
  return WithinMemory(document, [&] { return ReadGltfUriUnguarded(document, uri, out, what); });
}

// ReadAccessorFloats and ReadAccessorIntegers both read through this function, so their values
// count towards document.valuesRead as well.
bool ReadAccessor(GltfDocument& document, std::int32_t index, std::vector<double>& values, std::int32_t& components,
                  bool& normalized, std::uint32_t& componentType) {
  return WithinMemory(document, [&] {
    return ReadAccessorUnguarded(document, index, values, components, normalized, componentType);
  });
}

bool ReadAccessorFloats(GltfDocument& document, std::int32_t index, std::vector<float>& out,
                        std::int32_t expectedComponents) {
  return WithinMemory(document,
                      [&] { return ReadAccessorFloatsUnguarded(document, index, out, expectedComponents); });
}

bool ReadAccessorIntegers(GltfDocument& document, std::int32_t index, std::vector<std::uint32_t>& out) {
  return WithinMemory(document, [&] { return ReadAccessorIntegersUnguarded(document, index, out); });
}

}  // namespace Port
