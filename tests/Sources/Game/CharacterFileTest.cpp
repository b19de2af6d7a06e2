// The two character formats on their own: the ".cat" tokens and keys, and
// the refusal of damaged descriptions and key frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/CharacterFile.h"
#include "SamplePack.h"

namespace {

// In the table a count of -1 means the text never set one, while "count abc" does set it, to 0.
TEST(CharacterFile, TokensKeysAndTheSharedIndex) {
  struct Case {
    const char* text;
    const char* model;
    int aniCount;
    int soundCount;
  } cases[] = {
      {"x\n[general]\nmodel=tirex\n", "tirex", -1, -1},
      {"x [general] model tirex", "tirex", -1, -1},
      {"x\r\n[general]\r\nmodel = \"tirex\",\r\n", "tirex", -1, -1},
      {"x\t[general]\tmodel\t=\ttirex.3dn", "tirex.3dn", -1, -1},
      // The first token is never read: a header there is lost with it.
      {"[general]\nmodel=tirex\n", "", -1, -1},
      // Keys outside a section, unknown keys with their values, sections again.
      {"x model tirex [general] scale 2 model a [animations] count 3 speed 5 [general] model b", "b", 3, -1},
      // Numbers from the token's start.
      {"x [animations] count 12abc [sounds] count +7", "", 12, 7},
      {"x [animations] count abc", "", 0, -1},
      // A key whose value is missing ends the reading.
      {"x [general] model tirex [sounds] count", "tirex", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CharacterFileContents out;
    std::string why;
    ASSERT_TRUE(ReadCharacterFile(c.text, out, &why)) << why;
    EXPECT_EQ(out.model, c.model);
    EXPECT_EQ(out.aniCount, c.aniCount);
    EXPECT_EQ(out.soundCount, c.soundCount);
  }

  // One index for both sections: a sound file before any sound_id lands on
  // the animation index last set.
  CharacterFileContents out;
  // The index goes 3, then 0: animation_id 3 puts "walk" and sound_index 1 at entry 3, "roar"
  // follows it there in the sounds section, and sound_id 0 moves on for "step".
  ASSERT_TRUE(ReadCharacterFile(
      "x [animations] animation_id 3 file walk sound_index 1 [sounds] file roar sound_id 0 file step", out, nullptr));
  EXPECT_EQ(out.animationFiles[3], "walk");
  EXPECT_EQ(out.animSound[3], 1);
  EXPECT_TRUE(out.soundNamed[3]);
  EXPECT_EQ(out.soundFiles[3], "roar");
  EXPECT_EQ(out.soundFiles[0], "step");
  // sound_id 0 moved the shared index to 0, but the file named there was a sound, so animation 0
  // stays unnamed.
  EXPECT_FALSE(out.animationNamed[0]);
}

// Each text starts with a throwaway "x", since the first token is never read, and then carries one
// value just past a limit or one name of a forbidden form.
TEST(CharacterFile, DamagedDescriptionsAreRefused) {
  // One character more than the 31 that the end of this test shows to be accepted.
  const std::string longName(32, 'a');
  const std::string cases[] = {
      "x [animations] animation_id 64 file a",
      "x [animations] animation_id -1 file a",
      "x [sounds] sound_id 2147483647999 file a",
      "x [animations] count 65",
      "x [sounds] count -2",
      "x [animations] sound_index 64",
      "x [animations] sound_index -2",
      "x [animations] file ../../../etc/passwd",
      "x [sounds] file /tmp/x",
      "x [animations] file a\\b",
      "x [animations] file " + longName,
      "x [general] model ../models/tirex.3dn",
      "x [general] model " + std::string(28, 'm'),  // no room for ".3dn"
      "x [general] model tirex.ani",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    CharacterFileContents out;
    std::string why;
    EXPECT_FALSE(ReadCharacterFile(text, out, &why));
    EXPECT_FALSE(why.empty());
  }
  // The accepted side of the same limits: 31 characters for a file, -1 for an animation without a
  // sound, and 27 for a model, which ".3dn" brings to the same 31.
  CharacterFileContents out;
  EXPECT_TRUE(ReadCharacterFile("x [animations] file " + std::string(31, 'a') + " sound_index -1", out, nullptr));
  EXPECT_TRUE(ReadCharacterFile("x [general] model " + std::string(27, 'm'), out, nullptr));
}

TEST(AnimationFile, LengthFramesAndRefusals) {
  // 21 key frames of 2 vertices with 3 coordinates make 126 values. They run from -900 to 3725
  // without a repeat, so a shifted or swapped value shows in the comparison.
  std::vector<std::int16_t> frames(21 * 2 * 3);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::int16_t>(i * 37 - 900);
  CharacterAnimation a;
  std::string why;
  const samplepack::Bytes good = samplepack::AnimationBytes(10, 21, 2, frames);
  ASSERT_TRUE(ReadAnimationFile(good.data(), good.size(), 2, a, &why)) << why;
  EXPECT_EQ(a.kps, 10);
  EXPECT_EQ(a.frameCount, 21);
  EXPECT_EQ(a.vertexCount, 2);
  // The length counts the steps between key frames, not the frames: (21 - 1) / 10 = 2 seconds.
  // That is why a single key frame has length 0 and is refused below.
  EXPECT_FLOAT_EQ(a.length, 2.0f);
  EXPECT_EQ(a.frames, frames);

  // modelVertices is the vertex count the model expects: 3 against the good file's 2 is a refusal
  // by itself. The other rows pass -1 and carry a fault in their own bytes. In the last row the
  // counts multiply to about 4.6e18 before coordinates and bytes per value, and the full size no
  // longer fits 64 bits.
  struct Case {
    const char* what;
    samplepack::Bytes bytes;
    int modelVertices;
  } cases[] = {
      {"short header", samplepack::Bytes(good.begin(), good.begin() + 11), -1},
      {"frame rate 0", samplepack::AnimationBytes(0, 21, 2, frames), -1},
      {"negative frame rate", samplepack::AnimationBytes(-10, 21, 2, frames), -1},
      {"frame rate past the limit", samplepack::AnimationBytes(kAnimationMaxKps + 1, 21, 2, frames), -1},
      {"one key frame: length 0", samplepack::AnimationBytes(10, 1, 2, {1, 2, 3, 4, 5, 6}), -1},
      {"no key frames", samplepack::AnimationBytes(10, 0, 2, {}), -1},
      {"negative key frames", samplepack::AnimationBytes(10, -3, 2, frames), -1},
      {"no vertices", samplepack::AnimationBytes(10, 21, 0, frames), -1},
      {"another model's vertex count", good, 3},
      {"cut short", samplepack::Bytes(good.begin(), good.end() - 1), -1},
      {"counts past any file", samplepack::AnimationBytes(10, 0x7FFFFFFF, 0x7FFFFFFF, frames), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of the animation read above, so that a reader which stored the header or some frames
    // before refusing would be caught by the two checks below.
    CharacterAnimation kept = a;
    EXPECT_FALSE(ReadAnimationFile(c.bytes.data(), c.bytes.size(), c.modelVertices, kept, &why));
    EXPECT_EQ(kept.frameCount, 21) << "a refused file leaves the animation alone";
    EXPECT_EQ(kept.frames, frames);
  }
}

}  // namespace
