# Warnings, relative source paths in __FILE__ (the log tags use base names),
# the sanitizer builds and the fuzzing build.
add_compile_options(-Wall -Wextra -Wno-unused-parameter
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

if(VELDRAKKEN_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELDRAKKEN_SANITIZER STREQUAL "thread")
  # -O1 with line tables: half the compile time of -O2 with full debug
  # information, and what ThreadSanitizer's reports need.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
elseif(NOT VELDRAKKEN_SANITIZER STREQUAL "")
  message(FATAL_ERROR "VELDRAKKEN_SANITIZER must be address, thread or empty")
endif()

# Windows' headers define no min and max macros here.
if(WIN32)
  add_compile_definitions(NOMINMAX)
endif()

# The fuzzing build (clang): everything with libFuzzer's coverage hooks,
# AddressSanitizer and UndefinedBehaviorSanitizer; the targets of fuzz/ link
# libFuzzer itself.
if(VELDRAKKEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT VELDRAKKEN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VELDRAKKEN_FUZZ needs clang and no other sanitizer")
  endif()
  # The list's path relative to the build folder, where Ninja runs the
  # compiler: an absolute one would keep another clone from the cache.
  file(RELATIVE_PATH _ignorelist ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/cmake/FuzzIgnore.txt)
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined "-fsanitize-ignorelist=${_ignorelist}")
  add_link_options(-fsanitize=address,undefined)
endif()
