#pragma once
// Video and audio recording of a run (VELDRAKKEN_RECORD): frames through an
// external encoder, sound as raw float samples, time in steps of 1/60 s.
//
// VELDRAKKEN_RECORD names the base of the two files: BASE.mkv, which ffmpeg
// encodes from the raw frames it is fed through a pipe (H.264, 60 frames a
// second, turned upright), and BASE.f32, the sound as it was mixed: 32-bit
// floats, stereo interleaved, 48000 frames a second, 800 a frame.

#include <string>

namespace Port {

// The base name: VELDRAKKEN_RECORD as it was at the first call (read once,
// whatever thread asks first); null when it was unset or empty.
const std::string* RecordBaseName();
// True when there is a base name.
bool IsRecording();
// The window's pixels of the frame about to be presented: the back buffer
// of the current GL context, width x height from its lower left corner.
// The first call with a size starts ffmpeg, which keeps that size; frames
// of another size are left out of the video.
void RecordVideoFrame(int width, int height);
// 1/60 s of the sound engine's mix, and the recorded frame is counted.
void RecordAudioFrame();
// Ends the video (waiting for ffmpeg to finish the file) and the sound
// file, and says how many frames were recorded.
void StopRecording();
// 1000 plus the recorded frames / 60 while recording, else -1.
double RecordingClock();

}  // namespace Port
