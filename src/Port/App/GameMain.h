#pragma once
// The per-build main function: options, data, window, frame loop, shutdown.

namespace Port {

int GameMain(int argc, char** argv);

// From the end of the frame loop on, SIGTERM, SIGINT and SIGHUP change
// nothing. SDL's handlers push one more quit event until SDL_Quit, which
// then gives those signals their default action back: ending the process
// with 128 + the signal while its last saves may still be written. These
// handlers do nothing and SDL_Quit leaves them in place; being handlers,
// not SIG_IGN, they are not passed on to a game the switch starts.
void IgnoreEndRequests();

}  // namespace Port
