# Read by CTest after the test programs' lists (tests/CMakeLists.txt): the
# tests that spend most of their time waiting for the clock, not computing,
# take one slot instead of two, and start first (the highest cost), in the
# two slots the test scripts add for them. Each runs a program at a few
# frames a second on real time.
set(_waiting
  "Games/GameMainHunt.AHunterRelocatedIntoTheLakeDrownsAndTheHuntEndsOnHisDeath/Fernmoor"
  "Games/GameMainHunt.AHunterRelocatedIntoTheLakeDrownsAndTheHuntEndsOnHisDeath/Rimefall")
foreach(_test IN LISTS _waiting)
  set_tests_properties("${_test}" PROPERTIES PROCESSORS 1 COST 100000)
endforeach()

# Tests that click the tool overlay's widgets: Dear ImGui's SDL backend
# reads the system's pointer while the window has the focus, and the
# window of a program another test starts on the same display can take
# the focus and the pointer from them. They run with no other test beside.
set(_pointer
  "ModsWindowTest.WithoutModsTheHintStandsAndApplyAndCloseStill"
  "ModsWindowTest.ArrowsMoveModsAndLookAgainRestoresTheFileOrder"
  "ModsWindowTest.RemovingMovesTheSelectionAndAppliesAgainForASwitchedOnMod"
  "ModsWindowTest.AModDeletedOutsideIsNotRemoved"
  "ModsWindowTest.AFailedApplyKeepsTheChangedButton"
  "ScriptSettings.TheTabStoresSavesAndAnnouncesAChange"
  "ScriptConsent.TheNetworkTabChangesTheRecordsAndTheName")
# The label "serial" lets a run take the tests that run alone by themselves
# (tools/test-windows.sh runs them first, beside the fuzz targets).
foreach(_test IN LISTS _pointer)
  set_tests_properties("${_test}" PROPERTIES RUN_SERIAL TRUE LABELS serial)
endforeach()

# Network tests of real sockets on the real clock that move megabytes
# between processes or transports: they take most of the machine, start
# first and have few tests beside them, so that a loaded machine (under
# Wine above all) still moves their traffic well within their limits.
set(_network
  "Loss/NetEndToEnd.EveryReliableMessageArrivesOnceWholeAndInOrder/FifthLost"
  "Loss/NetEndToEnd.EveryReliableMessageArrivesOnceWholeAndInOrder/NoneLost"
  "NetPeerProgram.AHostAndTwoClientsAtAFifthLostGetEveryStreamWholeAndInOrder"
  "Loss/NetHuntProgram.TheClientsShotKillsTheHostsPreyAndTheHostsPredatorKillsTheClientsHunter/NoneLost"
  "Loss/NetHuntProgram.TheClientsShotKillsTheHostsPreyAndTheHostsPredatorKillsTheClientsHunter/FifthLost"
  "NetScriptProgram.TwoScriptedGamesShareAHunt"
  "NetScriptProgram.TwoScriptModsHostJoinTalkAndReportAHit")
foreach(_test IN LISTS _network)
  set_tests_properties("${_test}" PROPERTIES PROCESSORS 4 COST 200000)
endforeach()
# Under Wine every socket call is a request to the one Wine server that all
# the run's Wine processes share: beside a full load of other Wine tests a
# round of these tests' send and receive takes seconds, and a record lost
# twice or three times stays unacknowledged past the transport's 15 s, which
# ends the connection. There the ones that move megabytes run alone (some
# half a minute in all, before the rest of the Wine run: tools/test-windows.sh).
if(VK_TESTS_ON_WINDOWS)
  set_tests_properties(
    "Loss/NetEndToEnd.EveryReliableMessageArrivesOnceWholeAndInOrder/FifthLost"
    "Loss/NetEndToEnd.EveryReliableMessageArrivesOnceWholeAndInOrder/NoneLost"
    "NetPeerProgram.AHostAndTwoClientsAtAFifthLostGetEveryStreamWholeAndInOrder"
    PROPERTIES RUN_SERIAL TRUE LABELS serial)
endif()

# The longest program runs (a whole hunt of some 3,800 frames in each game,
# the sample herd's walk and respawn of some 3,000)
# start first, so that the rest of the suite runs beside them rather than
# after them.
set(_long
  "Games/WholeHuntProgram.AHuntEndsInAKillWhoseTrophyAndCreditsAreKept/Fernmoor"
  "Games/WholeHuntProgram.AHuntEndsInAKillWhoseTrophyAndCreditsAreKept/Rimefall"
  "Games/PopulationsProgram.TheSampleHerdWalksToItsPastureAndComesBackOnceAfterKillall/Fernmoor"
  "Games/PopulationsProgram.TheSampleHerdWalksToItsPastureAndComesBackOnceAfterKillall/Rimefall")
foreach(_test IN LISTS _long)
  set_tests_properties("${_test}" PROPERTIES COST 150000)
endforeach()
# Under Wine a whole hunt beside a full load of other Wine tests takes
# close to five minutes (it shares the one Wine server and the software
# renderer with them); alone it takes a fraction of that. Its limit there is
# fifteen minutes, so that a loaded run does not end it half-way.
if(VK_TESTS_ON_WINDOWS)
  set_tests_properties(${_long} PROPERTIES TIMEOUT 900)
  # The populations' other hunts (a hunt and a restart, two hunts) took up
  # to five minutes there too.
  set_tests_properties(
    "Games/PopulationsProgram.AHuntReadsTheSampleModAndTheHunterEntersTheCampInEachNewGame/Fernmoor"
    "Games/PopulationsProgram.AHuntReadsTheSampleModAndTheHunterEntersTheCampInEachNewGame/Rimefall"
    "Games/PopulationsProgram.ASecondHuntReadsTheFilesAgain/Fernmoor"
    "Games/PopulationsProgram.ASecondHuntReadsTheFilesAgain/Rimefall"
    PROPERTIES TIMEOUT 900)
endif()
