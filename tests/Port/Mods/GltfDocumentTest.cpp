/*
 * Runs the glTF reader on small files built in memory and compares what it returns with exact
 * values and exact error texts. A helper writes each file into a temporary mod folder, keeps a
 * name-to-path index over it and hands the document a lookup into that index; the file is then
 * read first and its buffers second, the second step only if the first succeeded. Views are
 * resolved against those buffers, accessors are read through the views, and sparse parts are laid
 * over the accessors' values, so the tests follow the same order. A failing step returns false and
 * leaves its message in the document's error. The last parts check the JSON and matrix helpers and
 * read one sample model in three forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Port/Mods/GltfDocument.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"

namespace {

using samplepack::Bytes;

// Holds the member without the object's braces, so tests add "{" before it and "}" or more members
// after it. It is 27 characters long, which fixes the error offsets expected further down: the
// smallest whole document takes 29.
const std::string kGltfAsset = "\"asset\": {\"version\": \"2.0\"}";

// Copies by length and not up to a terminator, so a NUL inside the text stays in the file. The
// same helper makes JSON files and the payloads of BIN chunks.
Bytes GltfText(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes GltfFloatBytes(const std::vector<float>& values) {
  Bytes out(values.size() * 4);
  // Takes the floats as they lie in memory. glTF stores them little-endian, so the expected values
  // hold on a little-endian machine.
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

// A .glb of a JSON object's members (after "asset") and BIN chunks.
Bytes GltfGlb(const std::string& members, const std::vector<Bytes>& bins = {}) {
  // The members are pasted straight behind the asset member, so a string that is not empty has to
  // begin with a comma, as in ", \"buffers\": []". The JSON chunk comes first and the BIN chunks
  // follow in the order given.
  std::vector<samplepack::GlbChunk> chunks = {samplepack::GlbJson("{" + kGltfAsset + members + "}")};
  for (const Bytes& bin : bins) chunks.push_back(samplepack::GlbBin(bin));
  return samplepack::GlbFile(chunks);
}

// A mod's folder of files and the file index over it, which records the
// names it is asked for.
class GltfMod {
 public:
  GltfMod() : folder_(dir_ / "mods/Mod") {}

  // Writes the file into the mod's folder and the index.
  std::string Add(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ + "/" + name;
    vktest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    // A second file of the same name replaces the entry. The index is keyed by bare file name,
    // without folders, which is also how the lookup below asks for it.
    index_[name] = path;
    return path;
  }
  std::string Add(const std::string& name, const std::string& text) { return Add(name, GltfText(text)); }
  // Puts a file anywhere into the index.
  void Index(const std::string& name, const std::string& path) { index_[name] = path; }
  const std::string& folder() const { return folder_; }
  const std::string& root() const { return dir_.path(); }
  const std::vector<std::string>& asked() const { return asked_; }

  // The document of one of its files, read by ReadGltfFile and, when
  // that succeeds and `buffers` is set, ReadGltfBuffers.
  bool Read(Port::GltfDocument& document, const std::string& file, bool buffers = true) {
    // The model is opened by this path and not through the index, so it does not show up among the
    // names asked for; those are just the files the model refers to.
    document.path = folder_ + "/" + file;
    document.name = "model";
    // The lookup captures this object, so the mod has to outlive the document's use of it. The
    // tests declare the mod before the document, which destroys the document first.
    document.findFile = [this](const std::string& name) {
      // Recorded before the search, so a name that is not found is in the list as well. The tests
      // use this to prove which name was looked up, or that no lookup took place.
      asked_.push_back(name);
      auto it = index_.find(name);
      // An empty path stands for a name the index does not have; the reader turns it into its "is
      // not there" message.
      return it == index_.end() ? std::string() : it->second;
    };
    return Port::ReadGltfFile(document) && (!buffers || Port::ReadGltfBuffers(document));
  }
  bool Read(Port::GltfDocument& document, const Bytes& bytes, const std::string& file = "model.glb") {
    Add(file, bytes);
    return Read(document, file);
  }

 private:
  // Has to stay declared before the folder's path: members are initialised in this order, and the
  // constructor builds that path from the temporary folder.
  vktest::TempDir dir_;
  std::string folder_;
  std::map<std::string, std::string> index_;
  std::vector<std::string> asked_;
};

// Turns the buffers into strings so that a whole list can be compared with literals such as
// "AAAA", in order and with the exact lengths.
std::vector<std::string> GltfBufferTexts(const Port::GltfDocument& document) {
  std::vector<std::string> texts;
  for (const auto& buffer : document.buffers) texts.emplace_back(buffer.begin(), buffer.end());
  return texts;
}

// ---------------------------------------------------------------------------

struct GltfFileCase {
  const char* what;
  Bytes bytes;
  std::string error;                   // empty: reads
  // Has a default so that a row expecting an error can leave it out. It is not compared when
  // reading fails.
  std::vector<std::string> buffers{};  // after both steps, when it reads
};

TEST(GltfContainer, ReadsTheChunksOfAGlbInAnyOrder) {
  using samplepack::GlbBin;
  using samplepack::GlbFile;
  using samplepack::GlbJson;
  // Two buffers without a uri take the BIN chunks in the order the chunks have in the file. With
  // one chunk for these two the second buffer has no source, which is the last case of the table.
  const std::string twoBuffers = ", \"buffers\": [{\"byteLength\": 4}, {\"byteLength\": 4}]";
  const std::string json = "{" + kGltfAsset + "}";
  const std::string first = "{\"asset\": {\"version\": \"1.0\"}}";
  Bytes cutHeader = GlbFile({GlbJson(json), GlbBin(GltfText("AAAA"))});
  // A chunk header takes 8 bytes, a length and a type. The 4 bytes added here hold just a length
  // of 16, and the reader is expected to stop before them without an error.
  cutHeader.insert(cutHeader.end(), {16, 0, 0, 0});  // 4 bytes of one more chunk header
  Bytes shortChunk = GlbFile({GlbJson(json), GlbBin(GltfText("AAAA"))});
  // The BIN chunk still announces 4 bytes while 3 are left. Unlike a cut header, a chunk whose
  // data runs past the end fails the whole file.
  shortChunk.pop_back();
  // Both faults are in one file to pin the order of the checks: the version is refused before the
  // chunks are walked, so the message names glTF 1 and not the chunk past the end.
  Bytes cutVersion1 = GlbFile({GlbJson(json)}, 1);  // a chunk past the end, too
  cutVersion1.pop_back();
  const Bytes whole = GlbFile({GlbJson(json)});
  // The file header takes 12 bytes and a chunk header 8, so 19 bytes end one short of the first
  // chunk. That gives the same message as a file that has just its header.
  const Bytes bytes19(whole.begin(), whole.begin() + 19);
  const GltfFileCase cases[] = {
      {"JSON, then BIN", GlbFile({GlbJson(json), GlbBin(GltfText("AAAA"))}), "", {"AAAA"}},
      {"BIN, then JSON", GlbFile({GlbBin(GltfText("AAAA")), GlbJson(json)}), "", {"AAAA"}},
      {"two JSON chunks: the last counts", GlbFile({GlbJson(first), GlbJson(json)}), "", {}},
      {"two JSON chunks: the last counts, even a bad one", GlbFile({GlbJson(json), GlbJson(first)}),
       "not glTF 2.0 (asset.version 1.0)"},
      {"two BIN chunks for two buffers without uri",
       GlbFile({GlbBin(GltfText("AAAA")), GlbJson("{" + kGltfAsset + twoBuffers + "}"), GlbBin(GltfText("BBBB"))}), "",
       {"AAAA", "BBBB"}},
      {"two BIN chunks and no buffers member",
       GlbFile({GlbBin(GltfText("AAAA")), GlbBin(GltfText("BBBB")), GlbJson(json)}), "", {"AAAA", "BBBB"}},
      {"an empty buffers member drops the chunks", GltfGlb(", \"buffers\": []", {GltfText("AAAA")}), "", {}},
      {"other chunk types are skipped",
       GlbFile({{0x58545845, GltfText("junk")}, GlbJson(json), {0x4E4F534B, GltfText("{}  ")}, GlbBin(GltfText("AAAA"))}),
       "", {"AAAA"}},
      {"an unpadded chunk", GlbFile({{samplepack::kGlbJsonChunk, GltfText(json)}, GlbBin(GltfText("AAAA"))}), "",
       {"AAAA"}},
      {"a cut header after the chunks", cutHeader, "", {"AAAA"}},
      {"the last chunk past the end", shortChunk, "a damaged .glb (a chunk past the end)"},
      {"version 1, before the chunks", cutVersion1, "a glTF 1 file (glTF 2.0 is read)"},
      {"the version in unsigned decimal", GlbFile({GlbJson(json)}, 0xFFFFFFFFu),
       "a glTF 4294967295 file (glTF 2.0 is read)"},
      {"only a header", GlbFile({}), "a .glb without its JSON chunk"},
      {"19 bytes", bytes19, "a .glb without its JSON chunk"},
      {"no JSON chunk", GlbFile({GlbBin(GltfText("AAAA"))}), "a .glb without its JSON chunk"},
      {"more buffers without uri than BIN chunks", GltfGlb(twoBuffers, {GltfText("AAAA")}),
       "a buffer without uri and no .glb BIN chunk"},
  };
  for (const GltfFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and a new document for each row, so neither an error nor a buffer of one case
    // can reach the next.
    GltfMod mod;
    Port::GltfDocument document;
    const bool read = mod.Read(document, c.bytes);
    EXPECT_EQ(document.error, c.error);
    // The return value and the message have to agree: true goes with an empty error, false with a
    // text.
    EXPECT_EQ(read, c.error.empty());
    if (read) {
      EXPECT_EQ(GltfBufferTexts(document), c.buffers);
    }
  }
}

TEST(GltfContainer, ParsesTheJsonAndChecksTheVersion) {
  const std::string plain = "{" + kGltfAsset + "}";
  // The offsets can be counted by hand. In the trailing comma's text the comma is character 26,
  // and parsing fails at the brace behind it, 27. Two documents of 29 characters in a row fail at
  // 29, where the second begins. A version that is a number and not a string counts as none, so
  // its message ends with an empty version.
  struct Case {
    const char* what;
    std::string text;
    std::string error;
    bool parseError = false;  // RapidJSON's, where the root is no object too
  } cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + plain, ""},
      {"anything after a NUL", plain + std::string("\0{,", 3), ""},
      {"whitespace around", " \t\r\n" + plain + " \n", ""},
      {"version 2.1", "{\"asset\": {\"version\": \"2.1\"}}", ""},
      {"version 2", "{\"asset\": {\"version\": \"2\"}}", ""},
      {"a trailing comma", "{\"asset\":{\"version\":\"2.0\"},}", "its JSON cannot be read (offset 27)",
       true},
      {"a comment", "// model\n" + plain, "its JSON cannot be read (offset 0)", true},
      {"two values", plain + plain, "its JSON cannot be read (offset 29)", true},
      {"empty", "", "its JSON cannot be read (offset 0)", true},
      {"a root array", "[" + plain + "]", "its JSON cannot be read (offset 0)"},
      {"a root string", "\"glTF\"", "its JSON cannot be read (offset 0)"},
      {"version as the number 2.0", "{\"asset\": {\"version\": 2.0}}", "not glTF 2.0 (asset.version )"},
      {"version 1.0", "{\"asset\": {\"version\": \"1.0\"}}", "not glTF 2.0 (asset.version 1.0)"},
      {"version empty", "{\"asset\": {\"version\": \"\"}}", "not glTF 2.0 (asset.version )"},
      {"no asset", "{\"asset\": [\"2.0\"], \"version\": \"2.0\"}", "not glTF 2.0 (asset.version )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    const bool read = mod.Read(document, GltfText(c.text), "model.gltf");
    EXPECT_EQ(document.error, c.error);
    EXPECT_EQ(read, c.error.empty());
    // Tells apart two failures that share one message: text that RapidJSON rejects sets its error
    // code, while a root array or string parses well and is refused afterwards with the code still
    // 0.
    EXPECT_EQ(document.parseError != 0, c.parseError);
    // None of these files has a BIN chunk or a buffers member, and the second step accepts that
    // with an empty list.
    EXPECT_TRUE(document.buffers.empty());
  }

  GltfMod mod;
  Port::GltfDocument document;
  // Read is bypassed here, so no lookup is set; reading the model file itself does not need one.
  document.path = mod.folder() + "/absent.gltf";
  EXPECT_FALSE(Port::ReadGltfFile(document));
  EXPECT_EQ(document.error, "cannot be read");
}

// The JSON is a mod's: nesting past the limit is damaged JSON, not a stack
// that runs out.
TEST(GltfContainer, DeepNestingIsDamagedJson) {
  // The root object is the first level and the arrays lie inside it. So 255 arrays make 256
  // levels, the deepest that still reads, and 256 arrays make 257, which fails.
  const std::string extras = ", \"extras\": ";
  struct Case {
    const char* what;
    std::string text;
    bool reads;
  } cases[] = {
      {"256 levels", "{" + kGltfAsset + extras + std::string(255, '[') + std::string(255, ']') + "}", true},
      {"257 levels", "{" + kGltfAsset + extras + std::string(256, '[') + std::string(256, ']') + "}", false},
      {"300,000 open arrays", std::string(300000, '['), false},
      {"300,000 objects", "{" + kGltfAsset + extras + [] {
         // Each step opens one more object, 5 characters long, and none is closed. The text would
         // be refused at its end in any case, so the offset checked below is what shows that the
         // parser stopped early.
         std::string deep;
         for (int i = 0; i < 300000; ++i) deep += "{\"a\":";
         return deep;
       }(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    EXPECT_EQ(mod.Read(document, GltfText(c.text), "model.gltf"), c.reads);
    if (c.reads) continue;
    EXPECT_EQ(document.error.rfind("its JSON cannot be read (offset ", 0), 0u) << document.error;
    EXPECT_NE(document.parseError, 0);
    // The objects start after 40 characters and take 5 each, so the limit of 256 levels is met
    // near offset 1320. The 300,000 objects run on to about 1,500,000, and a parser that went
    // through them all would report an offset far above 2000.
    EXPECT_LT(document.parseErrorOffset, 2000u);  // stopped at the limit, not at the end
  }
}

TEST(GltfBuffers, ReadsDataUrisAndChecksTheirLengths) {
  // Base64 gives 6 bits a character, and whole bytes are kept: "Q" has 6 bits and yields nothing,
  // "QQ" has 12 and yields the one byte A, "QUJD" has 24 and yields ABC. Since the rows are raw
  // strings, the escapes for tabs and line breaks are JSON's, and the decoder sees the real
  // characters. A byteLength is a lower bound: longer data is kept whole, shorter data is an
  // error, and one given as text is ignored.
  struct Case {
    const char* what;
    std::string buffers;  // the "buffers" member's value
    std::string error;
    std::vector<std::string> texts{};
  } cases[] = {
      {"an empty payload", R"([{"uri": "data:application/octet-stream;base64,"}])", "", {""}},
      {"one character gives no byte", R"([{"uri": "data:;base64,Q"}])", "", {""}},
      {"two characters give one", R"([{"uri": "data:;base64,QQ"}])", "", {"A"}},
      {"four give three", R"([{"uri": "data:;base64,QUJD"}])", "", {"ABC"}},
      {"padding dropped", R"([{"uri": "data:;base64,QUI="}])", "", {"AB"}},
      {"line breaks, spaces and '=' anywhere", R"([{"uri": "data:;base64,=Q\r\nU J=\nD=="}])", "", {"ABC"}},
      {"no media type check", R"([{"uri": "data:text/plain;charset=x;base64,QUJD"}])", "", {"ABC"}},
      {"the first comma ends the head", R"([{"uri": "data:;base64,QU,JD"}])", "a damaged base64 data: URI"},
      {"no ;base64", R"([{"uri": "data:application/octet-stream,QUJD"}])", "a data: URI that is not base64"},
      {";base64 after the comma", R"([{"uri": "data:,;base64,QUJD"}])", "a data: URI that is not base64"},
      {"no comma", R"([{"uri": "data:application/octet-stream;base64"}])", "a data: URI that is not base64"},
      {"a tab", R"([{"uri": "data:;base64,QU\tJD"}])", "a damaged base64 data: URI"},
      {"URL-safe '-'", R"([{"uri": "data:;base64,QU-D"}])", "a damaged base64 data: URI"},
      {"URL-safe '_'", R"([{"uri": "data:;base64,QU_D"}])", "a damaged base64 data: URI"},
      {"two buffers in order", R"([{"uri": "data:;base64,QQ"}, {"uri": "data:;base64,Qg", "byteLength": 1}])", "",
       {"A", "B"}},
      {"longer than byteLength: kept whole", R"([{"uri": "data:;base64,QUJD", "byteLength": 2}])", "", {"ABC"}},
      {"shorter than byteLength", R"([{"uri": "data:;base64,QUJD", "byteLength": 4}])",
       "a buffer is shorter than its byteLength"},
      {"byteLength 2^32 + 2 is no 2", R"([{"uri": "data:;base64,QUJD", "byteLength": 4294967298}])",
       "a buffer is shorter than its byteLength"},
      {"byteLength as text", R"([{"uri": "data:;base64,QUJD", "byteLength": "9"}])", "", {"ABC"}},
      {"no uri in a .gltf", R"([{"byteLength": 0}])", "a buffer without uri and no .glb BIN chunk"},
      {"a buffer that is no object", R"([7])", "a buffer without uri and no .glb BIN chunk"},
      {"DATA: is a file name", R"([{"uri": "DATA:;base64,QUJD"}])",
       "its file DATA:;base64,QUJD is not there (it must sit in the same mod)"},
      {"buffers that are no array", R"({"uri": "data:;base64,QUJD"})", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    // The case's value becomes the buffers member as it stands, which lets a row put an object
    // there in place of the array. Such a member is read as no buffers and not as an error.
    const bool read = mod.Read(document, GltfText("{" + kGltfAsset + ", \"buffers\": " + c.buffers + "}"), "model.gltf");
    EXPECT_EQ(document.error, c.error);
    EXPECT_EQ(read, c.error.empty());
    if (read) {
      EXPECT_EQ(GltfBufferTexts(document), c.texts);
    }
  }
}

TEST(GltfBuffers, FindsFilesByTheirNameInTheIndex) {
  GltfMod mod;
  mod.Add("my model.bin", "SPACE");
  mod.Add("plain.bin", "PLAIN");
  // The four backslashes are two in the JSON and one in the parsed uri, so the uri mixes both
  // kinds of separator. What follows the last of them is the name, "my%20model.bin", and its "%20"
  // becomes a space.
  mod.Add("model.gltf", "{" + kGltfAsset +
                            ", \"buffers\": [{\"uri\": \"textures/sub\\\\my%20model.bin\"}, {\"uri\": \"plain.bin\","
                            " \"byteLength\": 5}]}");
  Port::GltfDocument document;
  ASSERT_TRUE(mod.Read(document, "model.gltf")) << document.error;
  EXPECT_EQ(GltfBufferTexts(document), (std::vector<std::string>{"SPACE", "PLAIN"}));
  // The index is asked for bare, decoded names, once per buffer and in the buffers' order.
  EXPECT_EQ(mod.asked(), (std::vector<std::string>{"my model.bin", "plain.bin"}));

  // Only "%20" is decoded, and only in the name.
  std::vector<std::uint8_t> bytes;
  // The document keeps its lookup after reading, so single uris can be tried on it; each failure
  // replaces the error before. In "%2520" the three characters "%20" do not occur, so nothing is
  // decoded, and "%2E" stays as well.
  EXPECT_FALSE(Port::ReadGltfUri(document, "my%2520model%2Ebin", bytes));
  EXPECT_EQ(document.error, "its file my%2520model%2Ebin is not there (it must sit in the same mod)");
  // The folder part is cut off with its own "%20". The one at the end becomes a trailing space,
  // which is why the expected message has two spaces after the name.
  EXPECT_FALSE(Port::ReadGltfUri(document, "a%20b/plain.bin%20", bytes));
  EXPECT_EQ(document.error, "its file plain.bin  is not there (it must sit in the same mod)");

  // An index entry whose file has gone.
  std::filesystem::remove(vktest::Utf8(mod.folder() + "/plain.bin"));
  EXPECT_FALSE(Port::ReadGltfUri(document, "plain.bin", bytes));
  EXPECT_EQ(document.error, "its file plain.bin is not there (it must sit in the same mod)");

  // A web address is no file of the mod, even when one of its name is.
  const std::size_t asked = mod.asked().size();
  for (const char* uri : {"http://example.com/my%20model.bin", "HTTPS://example.com/plain.bin"}) {
    EXPECT_FALSE(Port::ReadGltfUri(document, uri, bytes)) << uri;
    EXPECT_EQ(document.error, "buffer uri is a web address (only files inside the mod are read)");
  }
  EXPECT_EQ(mod.asked().size(), asked);
}

// A uri's folders lead nowhere: "../../x.bin" is the index's x.bin or
// nothing, whatever lies at that path.
TEST(GltfBuffers, UriFoldersNeverLeaveTheIndex) {
  for (const char* uri : {"../../x.bin", "..\\\\..\\\\x.bin", "/x.bin"}) {
    SCOPED_TRACE(uri);
    for (bool indexed : {true, false}) {
      GltfMod mod;
      // The three files have the same name and different contents, so the text that comes back
      // tells which one was opened. Only the one the index points to may appear.
      vktest::WriteFile(mod.root() + "/x.bin", "OUTSIDE");   // at ../../x.bin from the model
      vktest::WriteFile(mod.folder() + "/x.bin", "BESIDE");  // beside it, not in the index
      vktest::WriteFile(mod.root() + "/mods/Other/x.bin", "INDEXED");
      if (indexed) mod.Index("x.bin", mod.root() + "/mods/Other/x.bin");
      // The uri goes into the JSON as it stands, which is why the row with backslashes has them
      // doubled once more than C++ needs.
      mod.Add("model.gltf", "{" + kGltfAsset + ", \"buffers\": [{\"uri\": \"" + uri + "\"}]}");
      Port::GltfDocument document;
      const bool read = mod.Read(document, "model.gltf");
      EXPECT_EQ(mod.asked(), std::vector<std::string>{"x.bin"});
      if (indexed) {
        EXPECT_TRUE(read) << document.error;
        EXPECT_EQ(GltfBufferTexts(document), std::vector<std::string>{"INDEXED"});
      } else {
        EXPECT_FALSE(read);
        EXPECT_EQ(document.error, "its file x.bin is not there (it must sit in the same mod)");
      }
    }
  }
}

// ---------------------------------------------------------------------------

TEST(GltfViews, ResolveOnlyWithinTheirBuffer) {
  GltfMod mod;
  Port::GltfDocument document;
  // All offsets refer to one buffer of 16 bytes. View 0 covers bytes 4 to 12: with an extra 8 it
  // resolves to byte 12 with 0 left, with an extra 9 it does not resolve. View 1 is empty and
  // starts at 16, so its pointer is one past the last byte and may not be read from; the bytes
  // left have to be checked, not just the pointer.
  const std::string views =
      ", \"bufferViews\": ["
      "{\"buffer\": 0, \"byteOffset\": 4, \"byteLength\": 8, \"byteStride\": 12},"  // 0
      "{\"buffer\": 0, \"byteOffset\": 16, \"byteLength\": 0},"                     // 1: empty, at the end
      "{\"buffer\": 0, \"byteOffset\": 12, \"byteLength\": 8},"                     // 2: past the end
      "{\"buffer\": 1, \"byteLength\": 4},"                                         // 3: no such buffer
      "{\"byteLength\": 4},"                                                        // 4: no buffer
      "{\"buffer\": 0, \"byteOffset\": -4, \"byteLength\": 8},"                     // 5: negative start
      "{\"buffer\": 0, \"byteLength\": -1},"                                        // 6
      "{\"buffer\": 0, \"byteOffset\": 4294967300, \"byteLength\": 8},"             // 7: 2^32 + 4
      "{\"buffer\": 0, \"byteLength\": 16, \"byteStride\": \"8\"},"                 // 8: stride as text
      "7]";                                                                         // 9
  ASSERT_TRUE(mod.Read(document, GltfGlb(views, {Bytes(16, 0)}))) << document.error;
  const std::uint8_t* start = document.buffers[0].data();
  struct Case {
    std::int32_t view;
    std::int64_t extra;
    std::optional<std::ptrdiff_t> at;  // none: does not resolve
    // What remains of the view behind the extra offset, not of the buffer. View 5 starts at -4 and
    // has 8 bytes; an extra 4 brings it to byte 0 with 8 - 4 = 4 left.
    std::uint64_t left = 0;
    std::int32_t stride = 0;
  } cases[] = {
      {0, 0, 4, 8, 12}, {0, 8, 12, 0, 12}, {0, 9, std::nullopt}, {0, -1, std::nullopt},
      {1, 0, 16, 0},    {2, 0, std::nullopt}, {3, 0, std::nullopt}, {4, 0, std::nullopt},
      {5, 0, std::nullopt},
      {5, 4, 0, 4},  // a negative byteOffset made good by the extra offset: within the buffer
      {6, 0, std::nullopt}, {7, 0, std::nullopt},
      {8, 0, 0, 16, 0}, {9, 0, std::nullopt}, {10, 0, std::nullopt}, {-1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("view " + std::to_string(c.view) + " extra " + std::to_string(c.extra));
    // Values no case expects, so an output that the call leaves unwritten on success is noticed.
    // They are not looked at when nothing resolves.
    std::uint64_t left = 99;
    std::int32_t stride = 99;
    const std::uint8_t* at = Port::ResolveBufferView(document, c.view, c.extra, left, &stride);
    if (!c.at) {
      EXPECT_EQ(at, nullptr);
      continue;
    }
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at - start, *c.at);
    EXPECT_EQ(left, c.left);
    // A view without a byteStride, or with one that is not a number, reports 0.
    EXPECT_EQ(stride, c.stride);
  }
  // Resolving reports failure by the null pointer alone and leaves the error empty. Wording the
  // message is up to the caller, as the accessor tests below show.
  EXPECT_TRUE(document.error.empty());
}

struct GltfAccessorCase {
  const char* what;
  std::string accessor;  // accessor 0's JSON
  std::string error;     // empty: reads
  std::vector<float> floats{};
  // 0 accepts whatever the accessor's type has. Another number has to match, so a VEC2 read with 3
  // expected is an error.
  std::int32_t expected = 0;  // components asked for
};

// Accessor 0 of a .glb whose BIN chunk holds the floats 0 to 7, the
// signed bytes -128, 127, 0, -127 and the 16-bit 65535, 0, 32767 at 32,
// and the unsigned 32-bit 7 at 40; its views are the whole of that (0),
// 44 bytes (1), 43 bytes (2) and one 4294967304 bytes in (3).
Bytes GltfAccessorFile(const std::string& accessor) {
  Bytes bin = GltfFloatBytes({0, 1, 2, 3, 4, 5, 6, 7});
  // Behind the 32 bytes of floats come the signed bytes at 32 to 35, the 16-bit values at 36 to
  // 41, two bytes of fill, and the 32-bit 7 at 44. That makes 48 bytes, the length of view 0. The
  // cases' byteOffsets depend on this layout, so new values belong at the end.
  bin.insert(bin.end(), {0x80, 0x7F, 0x00, 0x81, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F, 0, 0, 7, 0, 0, 0});
  const std::string views =
      ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 48}, {\"buffer\": 0, \"byteLength\": 44},"
      " {\"buffer\": 0, \"byteLength\": 43}, {\"buffer\": 0, \"byteOffset\": 4294967304, \"byteLength\": 8}]";
  return GltfGlb(views + ", \"accessors\": [" + accessor + "]", {bin});
}

TEST(GltfAccessor, ReadsTypedValuesWithinTheirViews) {
  // Normalized values are divided by the largest value of their type, and signed ones stop at -1:
  // the signed byte -128 would be -128/127 and reads as -1. The bytes FF FF at 36 are 255 twice as
  // u8, 65535 as u16 and -1 as i16. The ranges are checked in bytes: 12 floats from offset 4 end
  // at 52, past the view's 48. An offset behind the view is refused even for a count of 0.
  const GltfAccessorCase cases[] = {
      {"floats", R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC2"})", "", {0, 1, 2, 3, 4, 5}},
      {"own byteOffset", R"({"bufferView": 0, "byteOffset": 8, "componentType": 5126, "count": 2, "type": "SCALAR"})",
       "", {2, 3}},
      {"a matrix as consecutive components", R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "MAT2"})",
       "", {0, 1, 2, 3}},
      {"no view: zeros", R"({"componentType": 5126, "count": 2, "type": "VEC3"})", "", {0, 0, 0, 0, 0, 0}},
      {"count 0", R"({"bufferView": 0, "componentType": 5126, "count": 0, "type": "VEC3"})", "", {}},
      {"i8 normalized", R"({"bufferView": 0, "byteOffset": 32, "componentType": 5120, "normalized": true, "count": 4,
        "type": "SCALAR"})", "", {-1, 1, 0, -1}},
      {"i8 as stored", R"({"bufferView": 0, "byteOffset": 32, "componentType": 5120, "count": 4, "type": "SCALAR"})",
       "", {-128, 127, 0, -127}},
      {"u8 as stored", R"({"bufferView": 0, "byteOffset": 36, "componentType": 5121, "count": 1, "type": "SCALAR"})",
       "", {255}},
      {"u8 normalized", R"({"bufferView": 0, "byteOffset": 36, "componentType": 5121, "normalized": true, "count": 2,
        "type": "SCALAR"})", "", {1, 1}},
      {"u16 normalized", R"({"bufferView": 0, "byteOffset": 36, "componentType": 5123, "normalized": true, "count": 3,
        "type": "SCALAR"})", "", {1, 0, static_cast<float>(32767 * (1.0 / 65535))}},
      {"i16 normalized", R"({"bufferView": 0, "byteOffset": 36, "componentType": 5122, "normalized": true, "count": 3,
        "type": "SCALAR"})", "", {static_cast<float>(-1 * (1.0 / 32767)), 0, 1}},
      {"u32 normalized is not scaled", R"({"bufferView": 0, "byteOffset": 44, "componentType": 5125,
        "normalized": true, "count": 1, "type": "SCALAR"})", "", {7}},
      {"normalized only when true", R"({"bufferView": 0, "byteOffset": 36, "componentType": 5121, "normalized": 1,
        "count": 1, "type": "SCALAR"})", "", {255}},
      {"the components expected", R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"})", "",
       {0, 1, 2}, 3},
      {"other components than expected", R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC2"})",
       "accessor 0 has 2 components, 3 expected", {}, 3},
      {"int32 is unknown", R"({"bufferView": 0, "componentType": 5124, "count": 1, "type": "SCALAR"})",
       "accessor 0 has an unknown type"},
      {"an unknown type", R"({"bufferView": 0, "componentType": 5126, "count": 1, "type": "vec3"})",
       "accessor 0 has an unknown type"},
      {"no type", R"({"bufferView": 0, "componentType": 5126, "count": 1})", "accessor 0 has an unknown type"},
      {"a negative count", R"({"componentType": 5126, "count": -1, "type": "SCALAR"})",
       "accessor 0 has an unknown type"},
      {"count 0 on a view that does not resolve", R"({"bufferView": 9, "componentType": 5126, "count": 0,
        "type": "SCALAR"})", "accessor 0 reads past its buffer"},
      {"one float too many", R"({"bufferView": 0, "byteOffset": 4, "componentType": 5126, "count": 12,
        "type": "SCALAR"})", "accessor 0 reads past its buffer"},
      {"an offset past its view", R"({"bufferView": 1, "byteOffset": 48, "componentType": 5126, "count": 0,
        "type": "SCALAR"})", "accessor 0 reads past its buffer"},
  };
  for (const GltfAccessorCase& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    // Loading succeeds for the damaged accessors as well, because an accessor is not checked until
    // it is read.
    ASSERT_TRUE(mod.Read(document, GltfAccessorFile(c.accessor))) << document.error;
    // Starts with a value in it so that a successful read has to replace the contents; for a count
    // of 0 the vector has to end up empty.
    std::vector<float> floats = {99};
    const bool read = Port::ReadAccessorFloats(document, 0, floats, c.expected);
    EXPECT_EQ(document.error, c.error);
    EXPECT_EQ(read, c.error.empty());
    if (read) {
      EXPECT_EQ(floats, c.floats);
    }
  }
}

// A VEC3 of floats every 16 bytes needs 16 × (count − 1) + 12 bytes, not 16 × count.
TEST(GltfAccessor, AStrideNeedsOnlyTheLastElementWhole) {
  // Three elements every 16 bytes need 16 × 2 + 12 = 44 bytes. The first view has exactly that,
  // the second is one byte short, and the third has a negative stride.
  const std::string views =
      ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 44, \"byteStride\": 16},"
      " {\"buffer\": 0, \"byteLength\": 43, \"byteStride\": 16}, {\"buffer\": 0, \"byteLength\": 48, \"byteStride\": -4}]";
  const std::string accessors =
      ", \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"},"
      " {\"bufferView\": 1, \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"},"
      " {\"bufferView\": 2, \"componentType\": 5126, \"count\": 1, \"type\": \"VEC3\"}]";
  GltfMod mod;
  Port::GltfDocument document;
  // The buffer holds 48 bytes, enough for all three elements, so the refusal of the 43-byte view
  // shows that the view's length is the bound and not the buffer's.
  ASSERT_TRUE(mod.Read(document, GltfGlb(views + accessors, {GltfFloatBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})})))
      << document.error;
  std::vector<float> floats;
  ASSERT_TRUE(Port::ReadAccessorFloats(document, 0, floats, 3)) << document.error;
  // The floats 3, 7 and 11 lie in the gaps between the elements and are skipped.
  EXPECT_EQ(floats, (std::vector<float>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
  EXPECT_FALSE(Port::ReadAccessorFloats(document, 1, floats, 3));
  EXPECT_EQ(document.error, "accessor 1 reads past its buffer");
  EXPECT_FALSE(Port::ReadAccessorFloats(document, 2, floats, 3));
  EXPECT_EQ(document.error, "accessor 2 reads past its buffer");
  // An index one past the last accessor and a negative one are both answered with an error, so
  // callers can pass on an index from the file unchecked.
  EXPECT_FALSE(Port::ReadAccessorFloats(document, 3, floats));
  EXPECT_EQ(document.error, "a missing accessor 3");
  EXPECT_FALSE(Port::ReadAccessorFloats(document, -1, floats));
  EXPECT_EQ(document.error, "a missing accessor -1");
}

TEST(GltfAccessor, AppliesSparseParts) {
  // Floats 0 to 3 (view 0); u8 indices 0, 2, 5 at 16 (view 1); floats 10,
  // 20, 30 at 20 (view 2); float indices 1.9 and 3.2 at 32 (view 3).
  Bytes bin = GltfFloatBytes({0, 1, 2, 3});
  // Three indices and one byte of fill, which puts the floats that follow at 20. The index view
  // leaves the fill out, so a sparse count of 4 is one index too many.
  bin.insert(bin.end(), {0, 2, 5, 0});
  for (const Bytes& more : {GltfFloatBytes({10, 20, 30}), GltfFloatBytes({1.9f, 3.2f})})
    bin.insert(bin.end(), more.begin(), more.end());
  const std::string views =
      ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 16}, {\"buffer\": 0, \"byteOffset\": 16, \"byteLength\": 3},"
      " {\"buffer\": 0, \"byteOffset\": 20, \"byteLength\": 12}, {\"buffer\": 0, \"byteOffset\": 32, \"byteLength\": 8}]";
  // The dense part is either empty, for a base of zeros, or a bufferView member that ends with its
  // own comma.
  auto accessor = [](const std::string& dense, const std::string& sparse) {
    return "{" + dense + "\"componentType\": 5126, \"count\": 4, \"type\": \"SCALAR\", \"sparse\": " + sparse + "}";
  };
  auto sparse = [](const std::string& count, const std::string& indices) {
    return "{\"count\": " + count + ", \"indices\": " + indices + ", \"values\": {\"bufferView\": 2}}";
  };
  const std::string u8 = "{\"bufferView\": 1, \"componentType\": 5121}";
  struct Case {
    const char* what;
    std::string accessor;
    std::string error;
    // Sparse entries are applied one after the other. With three of them the first two write 10 at
    // 0 and 20 at 2, then index 5 is refused for a count of 4, and the two written values stay.
    // After a failure the output can be partly changed and is not to be used.
    std::vector<double> values{};  // also after a failure; empty: not looked at
  } cases[] = {
      {"over the view's values", accessor("\"bufferView\": 0, ", sparse("2", u8)), "", {10, 1, 20, 3}},
      {"over zeros", accessor("", sparse("2", u8)), "", {10, 0, 20, 0}},
      {"an index past the count after two applied", accessor("", sparse("3", u8)),
       "accessor 0 has a sparse index out of range", {10, 0, 20, 0}},
      {"float indices truncated", accessor("", sparse("2", "{\"bufferView\": 3, \"componentType\": 5126}")), "",
       {0, 10, 0, 20}},
      {"a count below 1", accessor("", sparse("-2", u8)), "", {0, 0, 0, 0}},
      {"count 0 on an index view that does not resolve",
       accessor("", sparse("0", "{\"bufferView\": 9, \"componentType\": 5121}")),
       "accessor 0 has a sparse part past its buffer"},
      {"more entries than indices", accessor("", sparse("4", u8)), "accessor 0 has a sparse part past its buffer"},
      {"a count of 2^32 + 1 is no 1", accessor("", sparse("4294967297", u8)),
       "accessor 0 has a sparse part past its buffer"},
      {"an unknown index type", accessor("", sparse("1", "{\"bufferView\": 1, \"componentType\": 5124}")),
       "accessor 0 has a sparse part past its buffer"},
      {"indices of another kind", accessor("", sparse("1", "[1]")), "accessor 0 has a sparse part past its buffer"},
      {"no values", accessor("", "{\"count\": 1, \"indices\": " + u8 + "}"), "accessor 0 has a damaged sparse part"},
      {"sparse of another kind", accessor("", "[1]"), "accessor 0 has a damaged sparse part"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    ASSERT_TRUE(mod.Read(document, GltfGlb(views + ", \"accessors\": [" + c.accessor + "]", {bin}))) << document.error;
    std::vector<double> read;
    std::int32_t components = 0;
    // This and the component count start out wrong on purpose. The checks below also run for the
    // failing rows, so the accessor's description has to be filled in before its sparse part is
    // examined.
    bool normalized = true;
    std::uint32_t componentType = 0;
    EXPECT_EQ(Port::ReadAccessor(document, 0, read, components, normalized, componentType), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    EXPECT_EQ(components, 1);
    EXPECT_FALSE(normalized);
    EXPECT_EQ(componentType, Port::kGltfFloat);
    if (!c.values.empty()) {
      EXPECT_EQ(read, c.values);
    }
  }
}

TEST(GltfAccessor, IntegersKeepTheirLow32Bits) {
  // i8 -1 and 5; floats 3.7, -2.5, 4294967296 + 5, NaN, 1e30.
  Bytes bin = {0xFF, 5, 0, 0};
  // The third value is 2 to the power of 34. Its low 32 bits are all 0, so it reads as 0.
  const Bytes floats = GltfFloatBytes({3.7f, -2.5f, 4294967296.0f * 4.0f, std::nanf(""), 1e30f});
  bin.insert(bin.end(), floats.begin(), floats.end());
  const std::string members =
      ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 24}], \"accessors\": ["
      "{\"bufferView\": 0, \"componentType\": 5120, \"normalized\": true, \"count\": 1, \"type\": \"VEC2\"},"
      "{\"bufferView\": 0, \"byteOffset\": 4, \"componentType\": 5126, \"count\": 5, \"type\": \"SCALAR\"}]";
  GltfMod mod;
  Port::GltfDocument document;
  ASSERT_TRUE(mod.Read(document, GltfGlb(members, {bin}))) << document.error;
  std::vector<std::uint32_t> integers;
  ASSERT_TRUE(Port::ReadAccessorIntegers(document, 0, integers)) << document.error;
  // The accessor is marked normalized, yet -1 comes back as 4294967295, the 32-bit pattern of the
  // stored value, and 5 as 5: integers are not scaled.
  EXPECT_EQ(integers, (std::vector<std::uint32_t>{4294967295u, 5}));
  ASSERT_TRUE(Port::ReadAccessorIntegers(document, 1, integers)) << document.error;
  // Fractions are cut towards zero before the low bits are taken: 3.7 gives 3, and -2.5 gives -2,
  // which is 4294967294 without a sign. NaN gives 0. 1e30 fits no 64-bit integer and gives
  // 4294967295, the low half of the largest signed one.
  EXPECT_EQ(integers, (std::vector<std::uint32_t>{3, 4294967294u, 0, 0, 4294967295u}));
}

// A count no view can hold fails at once, before any value is sized; an
// accessor without a view has a bound of its own.
TEST(GltfAccessor, AHugeCountFailsBeforeAnythingIsSized) {
  // Without a view the limit is 16777216 values, counted as elements times components: 1048577
  // MAT4s are 16777232 and fail, although their count alone is far below it. A sparse part does
  // not lift the limit. With a view the range check answers first, hence the other message.
  const GltfAccessorCase cases[] = {
      {"2^31 - 1 without a view", R"({"componentType": 5126, "count": 2147483647, "type": "MAT4"})",
       "accessor 0 has too many values without a buffer view"},
      {"2^31 - 1 with sparse zeros", R"({"componentType": 5121, "count": 2147483647, "type": "SCALAR",
        "sparse": {"count": 0, "indices": {"bufferView": 0, "componentType": 5121}, "values": {"bufferView": 0}}})",
       "accessor 0 has too many values without a buffer view"},
      {"2^31 - 1 in a view", R"({"bufferView": 0, "componentType": 5121, "count": 2147483647, "type": "MAT4"})",
       "accessor 0 reads past its buffer"},
      {"16 M + 1 values", R"({"componentType": 5121, "count": 16777217, "type": "SCALAR"})",
       "accessor 0 has too many values without a buffer view"},
      {"over 16 M values as MAT4", R"({"componentType": 5121, "count": 1048577, "type": "MAT4"})",
       "accessor 0 has too many values without a buffer view"},
  };
  for (const GltfAccessorCase& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    ASSERT_TRUE(mod.Read(document, GltfAccessorFile(c.accessor))) << document.error;
    std::vector<float> floats;
    EXPECT_FALSE(Port::ReadAccessorFloats(document, 0, floats));
    EXPECT_EQ(document.error, c.error);
  }

  // 16 M values are still read.
  GltfMod mod;
  Port::GltfDocument document;
  // 1048576 × 16 is exactly 16777216, so the limit itself is still allowed.
  ASSERT_TRUE(mod.Read(document, GltfAccessorFile(R"({"componentType": 5121, "count": 1048576, "type": "MAT4"})")));
  std::vector<float> floats;
  ASSERT_TRUE(Port::ReadAccessorFloats(document, 0, floats)) << document.error;
  EXPECT_EQ(floats.size(), 16u << 20);
}

// Elements one byte apart overlap: a view of 1 MB holds a million MAT4s of
// bytes, 16 M values and more, which is more than any model has.
TEST(GltfAccessor, OverlappingElementsAreBoundedToo) {
  // With a stride of 1, n elements of 16 bytes need n - 1 + 16 bytes. For 1048577 elements that is
  // 1048592, exactly the view's length, so the range check passes and the limit on the number of
  // values is what refuses them.
  const std::string views = ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 1048592, \"byteStride\": 1}]";
  const Bytes bin(1048592, 7);
  for (const auto& [count, error] : std::vector<std::pair<int, std::string>>{
           {1048576, ""}, {1048577, "accessor 0 has too many values"}}) {
    SCOPED_TRACE(count);
    GltfMod mod;
    Port::GltfDocument document;
    const std::string accessor =
        R"({"bufferView": 0, "componentType": 5121, "count": )" + std::to_string(count) + R"(, "type": "MAT4"})";
    ASSERT_TRUE(mod.Read(document, GltfGlb(views + ", \"accessors\": [" + accessor + "]", {bin}))) << document.error;
    std::vector<float> floats;
    EXPECT_EQ(Port::ReadAccessorFloats(document, 0, floats), error.empty());
    EXPECT_EQ(document.error, error);
  }
}

// A number outside 32 bits is a wrong member: "byteOffset": 4294967304
// (2^32 + 8) is no 8.
TEST(GltfAccessor, NumbersOutside32BitsAreWrongMembers) {
  // Cut to 32 bits, each of the large numbers would be a valid one: 4294967296 would be view 0,
  // 4294967297 a count of 1 and 4294972422 the component type 5126. A reader that wraps would
  // therefore succeed and fail the test. Whole numbers written as decimals, such as 8.0, are
  // accepted; 8.5 is not.
  const GltfAccessorCase cases[] = {
      {"a view's byteOffset", R"({"bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR"})",
       "accessor 0 reads past its buffer"},
      {"the accessor's byteOffset", R"({"bufferView": 0, "byteOffset": 4294967304, "componentType": 5126,
        "count": 2, "type": "SCALAR"})", "accessor 0 reads past its buffer"},
      {"the accessor's bufferView", R"({"bufferView": 4294967296, "componentType": 5126, "count": 2,
        "type": "SCALAR"})", "accessor 0 reads past its buffer"},
      {"the count", R"({"componentType": 5126, "count": 4294967297, "type": "SCALAR"})",
       "accessor 0 has an unknown type"},
      {"the componentType", R"({"bufferView": 0, "componentType": 4294972422, "count": 1, "type": "SCALAR"})",
       "accessor 0 has an unknown type"},
      {"a byteOffset of 8.0 is 8", R"({"bufferView": 0, "byteOffset": 8.0, "componentType": 5126, "count": 2,
        "type": "SCALAR"})", "", {2, 3}},
      {"a byteOffset of 8.5", R"({"bufferView": 0, "byteOffset": 8.5, "componentType": 5126, "count": 2,
        "type": "SCALAR"})", "accessor 0 reads past its buffer"},
  };
  for (const GltfAccessorCase& c : cases) {
    SCOPED_TRACE(c.what);
    GltfMod mod;
    Port::GltfDocument document;
    ASSERT_TRUE(mod.Read(document, GltfAccessorFile(c.accessor))) << document.error;
    std::vector<float> floats;
    EXPECT_EQ(Port::ReadAccessorFloats(document, 0, floats), c.error.empty());
    EXPECT_EQ(document.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(floats, c.floats);
    }
  }
}

// ---------------------------------------------------------------------------

TEST(GltfJson, HelpersReadMembersOrTheirDefaults) {
  rapidjson::Document json;
  // The name "a" stands twice, and the first value, 7, is the one expected. The four large numbers
  // are the two ends of the 32-bit range and their neighbours: -2147483648 still fits, 2147483648
  // and -2147483649 do not.
  json.Parse(R"({"a": 7, "a": 8, "big": 4294967304, "min": -2147483648, "over": 2147483648, "under": -2147483649,
    "whole": 3.0, "exp": 1e3, "half": 2.5, "text": "7", "yes": true, "nul": "a\u0000b", "list": [1, "x", 3]})");
  ASSERT_FALSE(json.HasParseError());
  struct Case {
    const char* name;
    std::int32_t value;
    // False for a number that is no 32-bit integer, such as 2.5 or 4294967304. A member that is
    // missing or no number at all leaves it true. The value is the default in both cases, so this
    // flag is what tells a bad number from an absent one.
    bool fits = true;
  } ints[] = {
      {"a", 7},         {"big", -1, false}, {"min", std::numeric_limits<std::int32_t>::min()}, {"over", -1, false}, {"under", -1, false},
      {"whole", 3},     {"exp", 1000},      {"half", -1, false},  {"text", -1},        {"yes", -1},
      {"missing", -1},  {"A", -1},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Port::JsonInt(json, c.name, -1), c.value);
    std::int32_t out = 0;
    EXPECT_EQ(Port::ReadJsonInt(json, c.name, -1, out), c.fits);
    EXPECT_EQ(out, c.value);
  }
  // RapidJSON's own member search requires an object, so the helpers have to test for that first.
  // Here an array is given and the default comes back.
  EXPECT_EQ(Port::JsonInt(json["list"], "a", 5), 5);  // no object
  ASSERT_NE(Port::JsonMember(json, "a"), nullptr);
  EXPECT_EQ(Port::JsonMember(json, "a")->GetInt(), 7);
  EXPECT_EQ(Port::JsonMember(json["list"], "a"), nullptr);
  // The expected string is built with its length, since the NUL in the middle would end a plain
  // literal at "a".
  EXPECT_EQ(Port::JsonString(json, "nul"), std::string("a\0b", 3));
  EXPECT_EQ(Port::JsonString(json, "a"), "");

  float out[4] = {9, 9, 9, 9};
  Port::ReadJsonFloats(json["list"], out, 3);
  // The 9s mark the places left untouched. The second element is text and keeps the old value, and
  // the fourth place lies beyond the 3 asked for. Defaults therefore have to be in the array
  // before the call.
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 9, 3, 9}));
  float two[4] = {9, 9, 9, 9};
  Port::ReadJsonFloats(json["list"], two, 1);
  // The number asked for also limits a longer list: two more elements are there and are not
  // written.
  EXPECT_EQ(std::vector<float>(two, two + 4), (std::vector<float>{1, 9, 9, 9}));
}

TEST(GltfJson, MultipliesColumnMajorMatrices) {
  // a moves by (1, 2, 3), b scales by 2: a × b scales, then moves.
  const float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  const float b[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  float ab[16], ba[16];
  Port::MultiplyMatrices(ab, a, b);
  Port::MultiplyMatrices(ba, b, a);
  EXPECT_EQ(std::vector<float>(ab, ab + 16), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
  EXPECT_EQ(std::vector<float>(ba, ba + 16), (std::vector<float>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}));
  // A general pair: element (row i, column j) is Σ a(i, k) b(k, j).
  float m[16], n[16], mn[16];
  // Small whole numbers keep the float sums exact, so the results can be compared for equality.
  // The second matrix repeats -2, 0, 2, -1, 1, which has no symmetry that would hide swapped rows
  // and columns.
  for (int i = 0; i < 16; ++i) {
    m[i] = static_cast<float>(i + 1);
    n[i] = static_cast<float>((i * 7) % 5 - 2);
  }
  Port::MultiplyMatrices(mn, m, n);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float sum = 0;
      // For row 0 and column 0 this is 1 × -2 + 5 × 0 + 9 × 2 + 13 × -1 = 3: the first factor
      // steps by 4 along its row, the second by 1 down its column.
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * n[column * 4 + k];
      EXPECT_EQ(mn[column * 4 + row], sum);
    }
}

// ---------------------------------------------------------------------------

TEST(GltfSample, ReadsInEveryForm) {
  using samplepack::GltfForm;
  for (GltfForm form : {GltfForm::Glb, GltfForm::Embedded, GltfForm::ExternalFiles}) {
    SCOPED_TRACE(static_cast<int>(form));
    GltfMod mod;
    std::string file;
    for (const auto& [name, bytes] : samplepack::SampleGltfFiles("quad", form)) {
      mod.Add(name, bytes);
      // Matches both .glb and .gltf and picks the model out of the files of the form that has
      // several; the others are just put into the index for the model's uris to find.
      if (name.find(".gl") != std::string::npos) file = name;
    }
    Port::GltfDocument document;
    ASSERT_TRUE(mod.Read(document, file)) << document.error;
    // Wherever the bytes came from, a BIN chunk, a data URI or a file beside the model, they end
    // up as one buffer, and the accessors below are read the same way in each form.
    ASSERT_EQ(document.buffers.size(), 1u);
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;
    ASSERT_TRUE(Port::ReadAccessorFloats(document, 0, positions, 3)) << document.error;
    ASSERT_TRUE(Port::ReadAccessorFloats(document, 1, normals, 3)) << document.error;
    ASSERT_TRUE(Port::ReadAccessorFloats(document, 2, uvs, 2)) << document.error;
    ASSERT_TRUE(Port::ReadAccessorIntegers(document, 3, indices)) << document.error;
    EXPECT_EQ(positions, (std::vector<float>{-0.5f, 0, -0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0.5f, -0.5f, 0, 0.5f}));
    EXPECT_EQ(normals, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(uvs, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    // Two triangles over four corners. Corners 0, 2, 1 run so that their cross product points
    // along +y, the same way as the normals.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));

    // The image: in a buffer view of the .glb, else through its uri.
    const Bytes png = samplepack::GltfPlaceholderPng();
    Bytes image;
    // The index is written as unsigned because a plain 0 could also be taken for a null member
    // name in RapidJSON's overloads. The record refers into the document's JSON and is valid as
    // long as that is.
    const rapidjson::Value& record = document.json["images"][0u];
    if (form == GltfForm::Glb) {
      std::uint64_t left = 0;
      const std::uint8_t* at = Port::ResolveBufferView(document, Port::JsonInt(record, "bufferView", -1), 0, left);
      ASSERT_NE(at, nullptr);
      // With no extra offset the bytes left are the view's whole length, which is the image's
      // size.
      image.assign(at, at + left);
    } else {
      // One call serves both other forms, since it decodes a data URI as well as it finds a file
      // through the index.
      ASSERT_TRUE(Port::ReadGltfUri(document, Port::JsonString(record, "uri"), image)) << document.error;
    }
    EXPECT_EQ(image, png);
  }
}

}  // namespace
