# Read by CTest after the test programs' lists (tests/CMakeLists.txt): the
# tests that spend most of their time waiting for the clock, not computing,
# take one slot instead of two. Each runs a program at a few frames a
# second on real time.
set(_waiting
  "Games/GameMainHunt.AHunterRelocatedIntoTheLakeDrownsAndTheHuntEndsOnHisDeath/Fernmoor"
  "Games/GameMainHunt.AHunterRelocatedIntoTheLakeDrownsAndTheHuntEndsOnHisDeath/Rimefall")
foreach(_test IN LISTS _waiting)
  set_tests_properties("${_test}" PROPERTIES PROCESSORS 1)
endforeach()
