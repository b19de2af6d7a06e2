#pragma once
// The per-build main function: options, data, window, frame loop, shutdown.

namespace Port {

int GameMain(int argc, char** argv);

}  // namespace Port
