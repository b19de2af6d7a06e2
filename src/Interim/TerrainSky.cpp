// Stand-in for the sky of the terrain until it is built: the sky fan is
// left empty.
#include "Game/Terrain/Terrain.h"

void Terrain::SetupSky() { m_skyPlaneSegments = 0; }
