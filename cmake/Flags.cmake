# Warnings, relative source paths in __FILE__ (the log tags use base names),
# the sanitizer builds and the fuzz targets' coverage.
add_compile_options(-Wall -Wextra -Wno-unused-parameter
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

# The options of the game's own code (vk_subsystem): in the AddressSanitizer
# build it is compiled at -O2, which there (with the fuzz targets' coverage
# hooks) compiles in the same time as -O1 and runs the long AI and hunt
# tests a twentieth to a seventh faster (the tests' own files stay at -O0,
# which compiles fastest), with line tables only: the sanitizers' reports
# name every frame's file and line as with full debug information, which
# costs a sixth more compile time (the tests' own files keep it: at -O0 it
# costs them nothing measurable).
set(VK_GAME_CODE_OPTIONS "")
if(VELDRAKKEN_SANITIZER STREQUAL "address")
  set(VK_GAME_CODE_OPTIONS -O2 -gline-tables-only)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The list's path relative to the build folder, where Ninja runs the
    # compiler: an absolute one would keep another clone from the cache.
    file(RELATIVE_PATH _ignorelist ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/cmake/SanitizerIgnore.txt)
    add_compile_options("-fsanitize-ignorelist=${_ignorelist}")
  endif()
elseif(VELDRAKKEN_SANITIZER STREQUAL "thread")
  # -O1 with line tables: half the compile time of -O2 with full debug
  # information, and what ThreadSanitizer's reports need.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
elseif(NOT VELDRAKKEN_SANITIZER STREQUAL "")
  message(FATAL_ERROR "VELDRAKKEN_SANITIZER must be address, thread or empty")
endif()

# The Linux programs link with lld (tools/setup.sh installs it): these large
# programs with their debug information link in a fraction of the default
# linker's time.
# The Windows programs too, where the cross build's gcc is Debian's
# mingw-w64 (tools/setup-windows.sh): all 23 programs link in 2 s on two
# cores, where the GNU linker took 70. That gcc takes -fuse-ld=lld only for
# a linker named beside its own in /usr/bin, so its link goes through a
# collect2 of the build's own, found first through -B, which hands
# collect2's arguments (those of ld) to lld; lld reads their -m i386pep as
# a mingw-w64 link.
find_program(VK_LLD ld.lld)
if(VK_LLD AND NOT WIN32)
  add_link_options(-fuse-ld=lld)
elseif(VK_LLD AND CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_lld_dir ${CMAKE_BINARY_DIR}/lld-link)
  file(MAKE_DIRECTORY ${_lld_dir})
  file(WRITE ${_lld_dir}/collect2 "#!/bin/sh\nexec \"${VK_LLD}\" \"$@\"\n")
  file(CHMOD ${_lld_dir}/collect2 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  add_link_options(-B${_lld_dir}/)
endif()

# Windows' headers define no min and max macros here.
if(WIN32)
  add_compile_definitions(NOMINMAX)
endif()

# The fuzz targets (clang, in the AddressSanitizer build): the game's own
# code carries libFuzzer's coverage hooks (vk_subsystem), which the sanitizer
# run time answers in every other program of the build; the targets of
# fuzz/ link libFuzzer itself.
set(VK_FUZZ_COVERAGE "")
if(VELDRAKKEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT VELDRAKKEN_SANITIZER STREQUAL "address")
    message(FATAL_ERROR "VELDRAKKEN_FUZZ needs clang and the address sanitizer")
  endif()
  set(VK_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()
