// Stand-ins for the game menu's and the statistics' drawing until they are
// built: the HUD asks for them, and nothing is drawn.
#include "Game/Menu/GameGUI.h"

void GameGUI::RenderMenuCaptions(float) {}
void GameGUI::RenderStatistics() {}
