#pragma once
// Video and audio recording of a run (VELDRAKKEN_RECORD): frames through an
// external encoder, sound as raw float samples, time in steps of 1/60 s.

namespace Port {

// True when VELDRAKKEN_RECORD is set and not empty.
bool IsRecording();
// The window's pixels of the frame about to be presented.
void RecordVideoFrame(int width, int height);
// 1/60 s of the sound engine's mix.
void RecordAudioFrame();
void StopRecording();
// 1000 plus the recorded frames / 60 while recording, else -1.
double RecordingClock();

}  // namespace Port
