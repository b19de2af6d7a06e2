// Stand-ins for the in-hunt interface's steps that are not built yet.
#include "Game/Menu/GameGUI.h"

// The in-hunt interface's steps of the game menu, the statistics, the trophy
// room, the relocation and the resupply: no controls of their own and no
// action, so the menu entries, the questions, the trophy room's buttons and
// the relocation and resupply do nothing yet.
void GameGUI::CreateRelocationControls() {}
void GameGUI::CreateResupplyButton() {}
void GameGUI::ProcessResupply() {}
void GameGUI::ProcessRelocation() {}
void GameGUI::ProcessExit() {}
void GameGUI::ProcessMenuEntries() {}
void GameGUI::ProcessGallery() {}
void GameGUI::ProcessTrophyButtons() {}
void GameGUI::PrepareStatisticsButtons() {}

void GameGUI::RenderScreenOverlay() {}
