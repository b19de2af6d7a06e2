# One object library per subsystem folder, its sources found by glob, so a
# new file needs no edit here. All of them end up in one static archive,
# veldrakken_game, which the program, the tools and the tests link; calls
# between folders may go either way.
set(VK_SUBSYSTEM_TARGETS "" CACHE INTERNAL "")

function(vk_subsystem name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT _src)
    return()
  endif()
  add_library(${name} OBJECT ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/Sources)
  target_link_libraries(${name} PUBLIC vk_thirdparty)
  target_compile_options(${name} PRIVATE ${VK_FUZZ_COVERAGE} ${VK_GAME_CODE_OPTIONS})
  set(VK_SUBSYSTEM_TARGETS ${VK_SUBSYSTEM_TARGETS} ${name} CACHE INTERNAL "")
endfunction()
