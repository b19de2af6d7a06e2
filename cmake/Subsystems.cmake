# One object library per subsystem folder, its sources found by glob, so a
# new file needs no edit here. All of them end up in one static archive,
# veldrakken_game, which the program, the tools and the tests link; calls
# between folders may go either way.
#
# A folder's files compile in batches (cmake/SourceBatches.py): generated
# sources that include up to VK_SOURCE_BATCH of them by their names below
# src/, so that the headers they share (the standard library's, Boost's)
# are read once a batch, in about half the time of a file at a time. No
# batch holds two files with a file-local name in common; a file that
# changes the meaning of what follows it (a using-directive at file scope,
# a macro left defined, a Windows header) compiles alone. The batches are
# made when CMake runs, which every edit of a source file asks for, so they
# follow the files' names as they are. VK_SOURCE_BATCH=1 compiles every
# file alone.
set(VK_SUBSYSTEM_TARGETS "" CACHE INTERNAL "")
set(VK_SOURCE_BATCH 8 CACHE STRING "Source files of a folder compiled as one unit (1: each alone)")
find_package(Python3 COMPONENTS Interpreter)
if(VK_SOURCE_BATCH GREATER 1 AND NOT Python3_Interpreter_FOUND)
  message(WARNING "no Python 3 (tools/setup.sh installs it): every source file compiles alone")
endif()

# The sources of a target, in batches where they can be; `root` is the
# folder on the target's include path that the batches name them from.
function(vk_source_batches out name root)
  if(VK_SOURCE_BATCH LESS_EQUAL 1 OR NOT Python3_Interpreter_FOUND)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(_cpp ${ARGN})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  set(_other ${ARGN})
  list(FILTER _other EXCLUDE REGEX "\\.cpp$")
  set(_includes "")
  foreach(d src src/Sources tests tools/samplepack fuzz)
    list(APPEND _includes -I ${CMAKE_SOURCE_DIR}/${d})
  endforeach()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/SourceBatches.py ${root}
            ${CMAKE_BINARY_DIR}/batches/${name} ${VK_SOURCE_BATCH} ${_includes} ${_cpp}
    OUTPUT_VARIABLE _listed RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cmake/SourceBatches.py failed for ${name}")
  endif()
  string(STRIP "${_listed}" _listed)
  string(REPLACE "\n" ";" _listed "${_listed}")
  # A file's file-local names decide its batch: an edit makes CMake run again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_cpp} ${CMAKE_SOURCE_DIR}/cmake/SourceBatches.py)
  set(${out} ${_listed} ${_other} PARENT_SCOPE)
endfunction()

function(vk_subsystem name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT _src)
    return()
  endif()
  vk_source_batches(_compiled ${name} ${CMAKE_SOURCE_DIR}/src ${_src})
  add_library(${name} OBJECT ${_compiled})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/Sources)
  target_link_libraries(${name} PUBLIC vk_thirdparty)
  target_compile_options(${name} PRIVATE ${VK_FUZZ_COVERAGE} ${VK_GAME_CODE_OPTIONS})
  set(VK_SUBSYSTEM_TARGETS ${VK_SUBSYSTEM_TARGETS} ${name} CACHE INTERNAL "")
endfunction()
