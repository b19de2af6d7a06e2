# Warnings, relative source paths in __FILE__ (the log tags use base names),
# the sanitizer builds and the fuzz targets' coverage.
add_compile_options(-Wall -Wextra -Wno-unused-parameter
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

# The options of the game's own code (vk_subsystem): in the AddressSanitizer
# build it is compiled at -O1, which the sanitizers are made for and which
# runs the whole test suite in two thirds of the time of -O0 (the tests' own
# files stay at -O0, which compiles fastest), with line tables only: the
# sanitizers' reports name every frame's file and line as with full debug
# information, which costs a sixth more compile time at -O1 (the tests' own
# files keep it: at -O0 it costs them nothing measurable).
set(VK_GAME_CODE_OPTIONS "")
if(VELDRAKKEN_SANITIZER STREQUAL "address")
  set(VK_GAME_CODE_OPTIONS -O1 -gline-tables-only)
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
if(NOT WIN32)
  find_program(VK_LLD ld.lld)
  if(VK_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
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
