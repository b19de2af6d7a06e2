# Third-party libraries. SDL3 and Dear ImGui come from tools/setup.sh's cache
# folder (CMAKE_PREFIX_PATH and VELDRAKKEN_IMGUI_DIR); the rest are Debian's.
find_package(PkgConfig REQUIRED)
find_package(SDL3 3.2 REQUIRED CONFIG COMPONENTS SDL3-shared)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)

if(NOT VELDRAKKEN_IMGUI_DIR OR NOT EXISTS "${VELDRAKKEN_IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Dear ImGui not found: run tools/setup.sh (VELDRAKKEN_IMGUI_DIR='${VELDRAKKEN_IMGUI_DIR}')")
endif()
set(_im ${VELDRAKKEN_IMGUI_DIR})
add_library(imgui STATIC
  ${_im}/imgui.cpp ${_im}/imgui_draw.cpp ${_im}/imgui_tables.cpp ${_im}/imgui_widgets.cpp
  ${_im}/backends/imgui_impl_sdl3.cpp ${_im}/backends/imgui_impl_opengl3.cpp
  ${_im}/backends/imgui_impl_sdlrenderer3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${_im} ${_im}/backends)
target_link_libraries(imgui PUBLIC SDL3::SDL3)
target_compile_options(imgui PRIVATE -w)
# One OpenGL 3 back end for both kinds of context the game window makes (ES
# 2.0 first, desktop GL 2.1 as the fallback): its ES 2.0 path, with libepoxy
# resolving the GL calls in whichever context is current.
target_compile_definitions(imgui PUBLIC IMGUI_IMPL_OPENGL_ES2)
set_source_files_properties(${_im}/backends/imgui_impl_opengl3.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/cmake/ImGuiEpoxyGl.h")
target_link_libraries(imgui PUBLIC PkgConfig::EPOXY)

# Everything the game code may use.
add_library(vk_thirdparty INTERFACE)
target_link_libraries(vk_thirdparty INTERFACE
  SDL3::SDL3 PkgConfig::EPOXY PkgConfig::LIBZIP PkgConfig::LUA PkgConfig::NETTLE
  ZLIB::ZLIB Boost::headers Threads::Threads imgui)
target_include_directories(vk_thirdparty SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})

find_package(GTest REQUIRED)
find_package(benchmark QUIET)
