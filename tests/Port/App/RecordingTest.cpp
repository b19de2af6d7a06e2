// The recorder: a process that writes into another's standard input (the
// system layer's pipe), the base name and clock in a fresh process, and
// recorded runs of the program: with a stand-in ffmpeg that keeps its
// arguments and everything it was fed, with one that ends at once, with
// none, and with the real one, whose video is read back.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "Support/SampleData.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

using vktest::ProgramResult;

namespace {

using RecordEnv = std::map<std::string, std::optional<std::string>>;

bool RecordContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::uintmax_t RecordFileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(vktest::Utf8(path), error);
  return error ? 0 : size;
}

#ifdef _WIN32
constexpr char kRecordPathListSeparator = ';';
#else
constexpr char kRecordPathListSeparator = ':';
#endif

// The program as a command is found along PATH; empty when it is not.
std::string RecordFindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, kRecordPathListSeparator)) {
    if (folder.empty()) continue;
#ifdef _WIN32
    const std::string candidate = folder + "\\" + name + ".exe";
#else
    const std::string candidate = folder + "/" + name;
#endif
    std::error_code error;
    if (std::filesystem::is_regular_file(vktest::Utf8(candidate), error)) return candidate;
  }
  return {};
}

// The lines of a file the probe wrote.
std::vector<std::string> RecordLines(const std::string& path) {
  std::vector<std::string> lines;
  std::stringstream in(vktest::ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The encoder's arguments for a window of that size and a base name.
std::vector<std::string> RecordEncoderArguments(const std::string& size, const std::string& base) {
  return {"-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size, "-r", "60", "-i", "-",
          "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-pix_fmt", "yuv420p",
          base + ".mkv"};
}

// ---- the pipe into a started program (the test probe stands in for it) ----

TEST(RecordPipe, EveryByteReachesTheProgramAndItsExitCodeComesBack) {
  vktest::TempDir dir;
  vktest::EnvGuard env;
  env.Set("VKTEST_PROBE_STDIN", dir / "input");
  env.Set("VKTEST_PROBE_EXIT", "7");
  unsigned long error = 1;
  std::unique_ptr<Port::System::InputPipe> pipe = Port::System::StartProcessWithInput(VK_PROBE, {}, &error);
  ASSERT_NE(pipe, nullptr) << Port::System::ErrorText(error);
  EXPECT_EQ(error, 0u);
  // A frame of 1920 x 1080 pixels, far more than the pipe holds at once,
  // and a few bytes after it.
  std::string frame(1920u * 1080u * 4u, '\0');
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  ASSERT_TRUE(pipe->Write(frame.data(), frame.size(), &error)) << Port::System::ErrorText(error);
  ASSERT_TRUE(pipe->Write("\0\r\n\x1a", 4, &error)) << Port::System::ErrorText(error);
  EXPECT_EQ(pipe->Close(), 7);
  EXPECT_EQ(pipe->Close(), 7);
  EXPECT_FALSE(pipe->Write("x", 1, &error));
  const std::string received = vktest::ReadFile(dir / "input");
  EXPECT_EQ(received.size(), frame.size() + 4);
  EXPECT_TRUE(received == frame + std::string("\0\r\n\x1a", 4)) << "the bytes arrived changed";
}

// No shell comes between: what would make one run a command, split a word
// or take a quote away reaches the program as it was given.
TEST(RecordPipe, ArgumentsArriveAsTheyAreWithoutAShell) {
  vktest::TempDir dir;
  vktest::EnvGuard env;
  env.Set("VKTEST_PROBE_RECORD", dir / "args");
  env.Unset("VELDRAKKEN_SCRIPT");
  env.Unset("VELDRAKKEN_TEST_SWITCH");
  env.Unset("VELDRAKKEN_SWITCH_SCRIPT");
  const std::string marker = dir / "x";
  const std::vector<std::string> args = {"a b'$(touch " + marker + ")", "`touch " + marker + "`", "", "say \"hi\"",
                                         "C:\\path with space\\", "J\xC3\xA4ger", "semi;colon | pipe & <in >out"};
  unsigned long error = 1;
  std::unique_ptr<Port::System::InputPipe> pipe = Port::System::StartProcessWithInput(VK_PROBE, args, &error);
  ASSERT_NE(pipe, nullptr) << Port::System::ErrorText(error);
  EXPECT_EQ(pipe->Close(), 0);
  std::vector<std::string> expected = args;
  for (const char* unset : {"VELDRAKKEN_SCRIPT unset", "VELDRAKKEN_TEST_SWITCH unset", "VELDRAKKEN_SWITCH_SCRIPT unset"})
    expected.push_back(unset);
  EXPECT_EQ(RecordLines(dir / "args"), expected);
  EXPECT_FALSE(std::filesystem::exists(marker)) << "a shell ran the arguments";
}

TEST(RecordPipe, AProgramThatIsNotThereDoesNotStart) {
  vktest::TempDir dir;
  for (const std::string& program : {std::string("veldrakken-no-such-program"), dir / "missing"}) {
    unsigned long error = 0;
    EXPECT_EQ(Port::System::StartProcessWithInput(program, {"-i", "-"}, &error), nullptr) << program;
    EXPECT_NE(error, 0u) << program;
    EXPECT_FALSE(Port::System::ErrorText(error).empty());
  }
}

// A reader that has gone makes the write fail; this process goes on (on
// Linux the pipe's signal would end it).
TEST(RecordPipe, AProgramThatEndsAtOnceFailsTheWriteNotThisProcess) {
  vktest::EnvGuard env;
  env.Set("VKTEST_PROBE_EXIT", "3");
  unsigned long error = 0;
  std::unique_ptr<Port::System::InputPipe> pipe = Port::System::StartProcessWithInput(VK_PROBE, {}, &error);
  ASSERT_NE(pipe, nullptr) << Port::System::ErrorText(error);
  const std::string chunk(1 << 20, 'v');
  bool failed = false;
  for (int i = 0; i < 200 && !failed; ++i) failed = !pipe->Write(chunk.data(), chunk.size(), &error);
  EXPECT_TRUE(failed) << "200 MB went into a pipe that nobody reads";
  EXPECT_NE(error, 0u);
  EXPECT_EQ(pipe->Close(), 3);
}

#ifndef _WIN32
// The program gets its pipe as its standard input and the standard
// streams, and nothing else of this process: no end of its own pipe (with
// the writing end it would never see its input end) nor any other file.
TEST(RecordPipe, TheProgramGetsNoOtherDescriptorOfThisProcess) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "open", "held open");
  const int held = open((dir / "open").c_str(), O_RDONLY);  // inheritable, as fopen's are
  ASSERT_GE(held, 0);
  vktest::EnvGuard env;
  env.Set("VKTEST_PROBE_FDS", dir / "fds");
  env.Set("VKTEST_PROBE_STDIN", dir / "input");
  unsigned long error = 0;
  std::unique_ptr<Port::System::InputPipe> pipe = Port::System::StartProcessWithInput(VK_PROBE, {}, &error);
  ASSERT_NE(pipe, nullptr) << Port::System::ErrorText(error);
  ASSERT_TRUE(pipe->Write("end", 3, &error));
  EXPECT_EQ(pipe->Close(), 0);
  close(held);
  EXPECT_EQ(vktest::ReadFile(dir / "fds"), "") << "descriptors from 3 up that the program was started with";
  EXPECT_EQ(vktest::ReadFile(dir / "input"), "end");
}
#endif

// ---- the base name and the clock, in a fresh process each ----

struct RecordProbeCase {
  const char* name;
  std::optional<std::string> value;  // VELDRAKKEN_RECORD below the test's folder ("" stays empty)
  int frames;
};

TEST(RecordingProbe, TheBaseNameIsReadOnceAndTheClockCountsTheSoundFrames) {
  const RecordProbeCase cases[] = {
      {"unset", std::nullopt, 3},
      {"empty", std::string(), 3},
      {"a name with a space", std::string("take two"), 60},
      {"stopped before any frame", std::string("never"), 0},
  };
  for (const RecordProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    vktest::TempDir dir;
    std::optional<std::string> value = c.value;
    if (value && !value->empty()) value = dir / *value;
    ProgramResult r = vktest::RunProgram(VK_PROBE, {"record", std::to_string(c.frames)}, {{"VELDRAKKEN_RECORD", value}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (!value || value->empty()) {
      // Not recording, also after the variable was set: it is read once.
      EXPECT_EQ(r.out, "base none\nrecording 0, clock -1.000000\nclock -1.000000\n");
      EXPECT_FALSE(RecordContains(r.err, "record:")) << r.err;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
      continue;
    }
    // Recording under the name it had at the start; 1000 s at the first
    // frame, one second more every 60.
    std::ostringstream out;
    out << "base " << *value << "\nrecording 1, clock 1000.000000\nclock "
        << (c.frames == 60 ? "1001.000000" : "1000.000000") << "\n";
    EXPECT_EQ(r.out, out.str());
    EXPECT_EQ(r.err, c.frames == 60 ? "record: 60 frames (1.0 s)\n" : "record: 0 frames (0.0 s)\n");
    // 800 stereo frames of silence a frame without a sound engine; no
    // file before the first frame.
    const std::string sound = *value + ".f32";
    if (c.frames == 0) {
      EXPECT_FALSE(std::filesystem::exists(vktest::Utf8(sound)));
    } else {
      const std::string bytes = vktest::ReadFile(sound);
      EXPECT_EQ(bytes.size(), 60u * 800u * 2u * 4u);
      EXPECT_EQ(bytes, std::string(bytes.size(), '\0'));
    }
  }
}

// ---- recorded runs of the program ----

// A sandbox for recorded runs of the first game: the sample data, user
// folders of its own and the current folder of the run (where a relative
// base name puts the files).
class RecordRun {
 public:
  RecordRun() { EXPECT_TRUE(vktest::LinkOrWriteSampleFolder(0, dir_ / "data")); }
  std::string path(const std::string& name) const { return dir_ / name; }

  // ffmpeg, as the program finds it along PATH, is the test probe, which
  // does what the VK_PROBE_ variables of the run say.
  void UseStandInEncoder(RecordEnv& env) const {
    const std::string folder = dir_ / "bin";
    vktest::MakeDirs(folder);
#ifdef _WIN32
    std::filesystem::copy_file(vktest::Utf8(VK_PROBE), vktest::Utf8(folder + "/ffmpeg.exe"));
    // Its libraries are beside the test programs.
    env["PATH"] = Port::WindowsPath(folder) + ";" + Port::WindowsPath(vktest::TestProgramFolder()) + ";" +
                  std::getenv("PATH");
#else
    std::filesystem::create_symlink(VK_PROBE, folder + "/ffmpeg");
    const char* path = std::getenv("PATH");
    env["PATH"] = folder + ":" + (path ? path : "");
#endif
  }

  // Runs the script recorded under the base name, in a window of that size,
  // from the sandbox as the current folder.
  ProgramResult Start(const std::string& script, const std::string& base, RecordEnv env = {}, int width = 320,
                      int height = 200) {
    vktest::WriteFile(dir_ / "script.txt", script);
    env["VELDRAKKEN_SCRIPT"] = dir_ / "script.txt";
    env["VELDRAKKEN_RECORD"] = base;
    env[vktest::kAppDataVariable] = dir_ / "xdg";
    env["HOME"] = dir_.path();
    env.emplace("VELDRAKKEN_LOG_LEVEL", std::nullopt);
    env.emplace("VELDRAKKEN_TEST_SWITCH", std::nullopt);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(vktest::Utf8(dir_.path()));
    ProgramResult r = vktest::RunProgram(VK_PROGRAM,
                                         {"--game", "fernmoor", "--windowed", "--width", std::to_string(width),
                                          "--height", std::to_string(height), dir_ / "data"},
                                         env);
    std::filesystem::current_path(before);
    return r;
  }

 private:
  vktest::TempDir dir_;
};

// Mean absolute difference of the red, green and blue of two pictures of
// the same size, given top row first: RGB (3 bytes a pixel) and RGBA.
double RecordDifference(const std::string& rgb, const std::vector<std::uint8_t>& rgba) {
  const std::size_t pixels = rgba.size() / 4;
  if (rgb.size() != pixels * 3 || pixels == 0) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      sum += std::abs(static_cast<int>(static_cast<std::uint8_t>(rgb[i * 3 + c])) - static_cast<int>(rgba[i * 4 + c]));
    }
  }
  return sum / static_cast<double>(pixels * 3);
}

// The encoder is started once, with its whole argument list, the base name
// one argument whatever it holds (a shell would have run the touch); every
// frame reaches it as width x height x 4 bytes, the back buffer of the frame
// bottom row first; the sound file has its 800 stereo frames a frame.
TEST(Recording, TheEncoderGetsItsArgumentsAndEveryFrameWhateverTheBaseName) {
  RecordRun run;
  RecordEnv env = {{"VKTEST_PROBE_RECORD", run.path("args")}, {"VKTEST_PROBE_STDIN", run.path("frames")}};
#ifndef _WIN32
  env["VKTEST_PROBE_FDS"] = run.path("fds");
#endif
  run.UseStandInEncoder(env);
  const std::string base = "a b'$(touch x)";
  ProgramResult r = run.Start("3 shot " + run.path("3.bmp") + "\n4 quit\n", base, env, 1920, 1080);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vktest::CountOf(r.err, "record: 1920x1080 at 60 fps to " + base + ".mkv and .f32\n"), 1) << r.err;
  EXPECT_TRUE(RecordContains(r.err, "record: 4 frames (0.1 s)\n")) << r.err;
  EXPECT_FALSE(RecordContains(r.err, "record: ffmpeg")) << r.err;

  std::vector<std::string> args = RecordLines(run.path("args"));
  ASSERT_GE(args.size(), 24u);
  args.resize(24);  // the probe's lines of the switch variables after them
  EXPECT_EQ(args, RecordEncoderArguments("1920x1080", base));
  EXPECT_FALSE(std::filesystem::exists(run.path("x"))) << "the base name ran through a shell";
#ifndef _WIN32
  EXPECT_EQ(vktest::ReadFile(run.path("fds")), "") << "the encoder was started with more than its pipe";
#endif

  constexpr std::size_t kFrameBytes = 8'294'400;
  const std::string frames = vktest::ReadFile(run.path("frames"));
  ASSERT_EQ(frames.size(), 4 * kFrameBytes);
  EXPECT_EQ(RecordFileSize(run.path(base + ".f32")), 4u * 6400u);
  // The fourth frame, bottom row first, is the picture the test driver took
  // of frame 3.
  vktest::Picture shot;
  ASSERT_TRUE(vktest::LoadBmp(run.path("3.bmp"), shot));
  ASSERT_EQ(shot.width, 1920);
  ASSERT_EQ(shot.height, 1080);
  std::string upright;
  for (int row = 1079; row >= 0; --row) {
    const std::size_t at = 3 * kFrameBytes + static_cast<std::size_t>(row) * 1920 * 4;
    for (std::size_t x = 0; x < 1920; ++x) upright.append(frames, at + x * 4, 3);
  }
  EXPECT_EQ(RecordDifference(upright, shot.rgba), 0.0);
}

// An encoder that is gone at once: the first frame's write fails, which
// ends the video and is said once, the game runs on to its scripted end
// with its sound, and the stop names the encoder's exit status.
TEST(Recording, AnEncoderThatEndsAtOnceEndsTheVideoNotTheGame) {
  RecordRun run;
  RecordEnv env = {{"VKTEST_PROBE_EXIT", "3"}};
  run.UseStandInEncoder(env);
  ProgramResult r = run.Start("30 quit\n", run.path("take"), env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vktest::CountOf(r.err, "record: ffmpeg stopped ("), 1) << r.err;
  EXPECT_TRUE(RecordContains(r.err, "; the video ends at frame 0, the sound goes on\n")) << r.err;
  EXPECT_EQ(vktest::CountOf(r.err, "record: 320x200 at 60 fps to "), 1) << r.err;
  EXPECT_FALSE(RecordContains(r.err, "record: cannot start ffmpeg")) << r.err;
  const std::size_t status = r.err.find("record: ffmpeg exited with status 3\n");
  const std::size_t summary = r.err.find("record: 30 frames (0.5 s)\n");
  EXPECT_NE(status, std::string::npos) << r.err;
  EXPECT_NE(summary, std::string::npos) << r.err;
  EXPECT_LT(status, summary);
  EXPECT_EQ(RecordFileSize(run.path("take.f32")), 30u * 6400u);
}

// Without ffmpeg every frame tries again and says so; the run goes on in
// recorded time and the sound is written.
TEST(Recording, WithoutFfmpegEveryFrameSaysSoAndTheSoundIsStillWritten) {
  RecordRun run;
  vktest::MakeDirs(run.path("empty"));
  ProgramResult r = run.Start("5 quit\n", run.path("take"), {{"PATH", run.path("empty")}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(vktest::CountOf(r.err, "record: cannot start ffmpeg\nrecord: 320x200 at 60 fps to " +
                                       run.path("take") + ".mkv and .f32\n"),
            5)
      << r.err;
  EXPECT_TRUE(RecordContains(r.err, "record: 5 frames (0.1 s)\n")) << r.err;
  EXPECT_EQ(RecordFileSize(run.path("take.f32")), 5u * 6400u);
  EXPECT_FALSE(std::filesystem::exists(run.path("take.mkv")));
}

// ---- with the real encoder ----

class RecordingWithFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    ffmpeg_ = RecordFindOnPath("ffmpeg");
    ffprobe_ = RecordFindOnPath("ffprobe");
    if (ffmpeg_.empty() || ffprobe_.empty()) GTEST_SKIP() << "no ffmpeg and ffprobe on PATH";
  }

  // ffprobe's count of the video's frames and their rate and size:
  // "600 60/1 320x200".
  std::string Probe(const std::string& video) {
    ProgramResult r = vktest::RunProgram(ffprobe_, {"-v", "error", "-select_streams", "v:0", "-count_frames",
                                                    "-show_entries", "stream=nb_read_frames,r_frame_rate,width,height",
                                                    "-of", "default=noprint_wrappers=1", video});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> values;
    std::stringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values["nb_read_frames"] + " " + values["r_frame_rate"] + " " + values["width"] + "x" + values["height"];
  }

  // Frame `index` (from 0) of the video as RGB bytes, top row first.
  std::string Frame(const std::string& video, int index, const std::string& out) {
    ProgramResult r = vktest::RunProgram(ffmpeg_, {"-v", "error", "-i", video, "-vf",
                                                   "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1",
                                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return vktest::ReadFile(out);
  }

  std::string ffmpeg_, ffprobe_;
};

// Ten seconds of recorded run: 600 frames of video at 60 a second and the
// sound of as many, and the video's frames are the test driver's pictures
// of them, upright, within what the encoder loses: the frame before the
// tool overlay opens (F1) and the frame it opens in, each nearer to its own
// picture than to the other's.
TEST_F(RecordingWithFfmpeg, SixHundredFramesMakeTenSecondsOfVideoAndSound) {
  RecordRun run;
  ProgramResult r = run.Start("39 shot " + run.path("39.bmp") + "\n40 key F1\n40 shot " + run.path("40.bmp") +
                                  "\n600 quit\n",
                              run.path("take"), {{"VELDRAKKEN_GL", "desktop"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(RecordContains(r.err, "record: 600 frames (10.0 s)\n")) << r.err;
  EXPECT_FALSE(RecordContains(r.err, "record: ffmpeg")) << r.err;
  EXPECT_FALSE(RecordContains(r.err, "record: cannot")) << r.err;
  EXPECT_EQ(RecordFileSize(run.path("take.f32")), 3'840'000u);
  const std::string video = run.path("take.mkv");
  EXPECT_EQ(Probe(video), "600 60/1 320x200");

  vktest::Picture before, opened;
  ASSERT_TRUE(vktest::LoadBmp(run.path("39.bmp"), before));
  ASSERT_TRUE(vktest::LoadBmp(run.path("40.bmp"), opened));
  ASSERT_EQ(before.width, 320);
  ASSERT_EQ(before.height, 200);
  const std::string frame39 = Frame(video, 39, run.path("frame.rgb"));
  const std::string frame40 = Frame(video, 40, run.path("frame.rgb"));
  EXPECT_LT(RecordDifference(frame39, before.rgba), 4.0);
  EXPECT_LT(RecordDifference(frame40, opened.rgba), 4.0);
  EXPECT_GT(RecordDifference(frame39, opened.rgba), RecordDifference(frame39, before.rgba) + 10);
  EXPECT_GT(RecordDifference(frame40, before.rgba), RecordDifference(frame40, opened.rgba) + 10);
  std::string flipped = frame39;
  for (int row = 0; row < 100; ++row) {
    std::swap_ranges(flipped.begin() + row * 960, flipped.begin() + (row + 1) * 960, flipped.end() - (row + 1) * 960);
  }
  EXPECT_GT(RecordDifference(flipped, before.rgba), RecordDifference(frame39, before.rgba) + 10)
      << "the video is upside down";
}

// An OpenGL ES 2.0 context has no glReadBuffer: the recording reads the
// back buffer without it, and the run ends as it should.
TEST_F(RecordingWithFfmpeg, AnEs2ContextRecordsToo) {
  RecordRun run;
  ProgramResult r = run.Start("20 shot " + run.path("shot.bmp") + "\n30 quit\n", run.path("take"),
                              {{"VELDRAKKEN_GL", "es"}, {"MESA_GLES_VERSION_OVERRIDE", "2.0"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(RecordContains(r.err, "veldrakken: GL OpenGL ES 2.0")) << r.err;
  EXPECT_TRUE(RecordContains(r.err, "record: 30 frames (0.5 s)\n")) << r.err;
  const std::string video = run.path("take.mkv");
  EXPECT_EQ(Probe(video), "30 60/1 320x200");
  vktest::Picture shot;
  ASSERT_TRUE(vktest::LoadBmp(run.path("shot.bmp"), shot));
  EXPECT_LT(RecordDifference(Frame(video, 20, run.path("frame.rgb")), shot.rgba), 4.0);
}

}  // namespace
