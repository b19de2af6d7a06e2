// Stand-ins for the hunt set-up until it is built: a hunt restarted from the
// in-hunt menu reports nothing.
#include "Game/Menu/Menu.h"

void Menu::ReportRestartWeapons(bool, bool, bool) {}
