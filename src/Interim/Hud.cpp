// Stand-in for the HUD until it is built: the hunt shows no HUD.
#include "Game/Menu/GameGUI.h"

void GameGUI::Render() {}
