# The Windows build (cmake/mingw-w64.cmake): every program carries the
# manifest (UTF-8 narrow texts), the game is a windowed program that
# attaches to the console of a terminal that started it, veldrakken.com is
# its console form (which a prompt waits for), and SDL3.dll is copied
# beside the programs.
enable_language(RC)
set(VK_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/windows/veldrakken.manifest)
configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/manifest.rc.in ${CMAKE_BINARY_DIR}/veldrakken-manifest.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/veldrakken-manifest.rc PROPERTIES OBJECT_DEPENDS ${VK_MANIFEST})

foreach(dir src tools/samplepack tests)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    get_property(_targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${_targets})
      get_target_property(_type ${t} TYPE)
      if(_type STREQUAL "EXECUTABLE")
        target_sources(${t} PRIVATE ${CMAKE_BINARY_DIR}/veldrakken-manifest.rc)
      endif()
    endforeach()
  endif()
endforeach()

# The network's sockets (Windows Sockets 2) and random source (BCryptGenRandom).
target_link_libraries(veldrakken_game PUBLIC ws2_32 bcrypt)

set_target_properties(veldrakken PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_libraries(veldrakken PRIVATE shell32)
target_link_libraries(veldrakken-console PRIVATE shell32)
add_dependencies(veldrakken-console veldrakken)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/SDL3.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:SDL3::SDL3-shared> ${CMAKE_BINARY_DIR}/SDL3.dll
  DEPENDS $<TARGET_FILE:SDL3::SDL3-shared>)
add_custom_target(vk_sdl3_dll ALL DEPENDS ${CMAKE_BINARY_DIR}/SDL3.dll)
add_dependencies(veldrakken vk_sdl3_dll)
add_dependencies(veldrakken-samplepack vk_sdl3_dll)

# mingw-w64 has no <GLES2/gl2.h> for Dear ImGui's back end to include.
target_include_directories(imgui SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/cmake/windows/include)
