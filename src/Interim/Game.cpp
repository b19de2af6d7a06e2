// Stand-in for the Game module's unit values until the Game is built: the
// first-launch flag that the save file keeps and the pause flag.
bool firstLaunch = false;
bool g_gamePaused = false;
