# The front end's build output, embedded into vardeko_lib: app/ui is built with
# `npm run build` when its packages are installed (an existing app/ui/dist is
# used otherwise), then vardeko_pack_assets compresses every file of it into a
# generated source. Nothing is fetched from the network.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

set(VARDEKO_UI_DIR "${PROJECT_SOURCE_DIR}/app/ui")
set(VARDEKO_UI_DIST "${VARDEKO_UI_DIR}/dist")
find_program(VARDEKO_NPM_FOR_ASSETS npm)
# Off in a second build of the same tree (the Release application of the
# whole-application tests), which embeds the dist the first build made rather
# than writing it again while it may be read.
option(VARDEKO_UI_BUILD "Build the front end with npm before embedding it" ON)

add_executable(vardeko_pack_assets "${CMAKE_CURRENT_LIST_DIR}/pack/pack_assets.cpp")
target_link_libraries(vardeko_pack_assets PRIVATE PkgConfig::BROTLIENC PkgConfig::GLIB)
target_compile_options(vardeko_pack_assets PRIVATE ${VARDEKO_WARNINGS})

file(GLOB_RECURSE _ui_inputs CONFIGURE_DEPENDS
  "${VARDEKO_UI_DIR}/src/*" "${VARDEKO_UI_DIR}/public/*")
list(FILTER _ui_inputs EXCLUDE REGEX "\\.test\\.(ts|tsx)$")
list(APPEND _ui_inputs
  "${VARDEKO_UI_DIR}/index.html" "${VARDEKO_UI_DIR}/package.json"
  "${VARDEKO_UI_DIR}/package-lock.json" "${VARDEKO_UI_DIR}/vite.config.ts"
  "${VARDEKO_UI_DIR}/tsconfig.json")

set(_ui_stamp "${CMAKE_CURRENT_BINARY_DIR}/ui_dist.stamp")
add_custom_command(
  OUTPUT "${_ui_stamp}"
  COMMAND ${CMAKE_COMMAND} "-DUI_DIR=${VARDEKO_UI_DIR}" "-DNPM=${VARDEKO_NPM_FOR_ASSETS}" "-DBUILD=${VARDEKO_UI_BUILD}"
          "-DSTAMP=${_ui_stamp}" -P "${CMAKE_CURRENT_LIST_DIR}/build_ui.cmake"
  DEPENDS ${_ui_inputs} "${CMAKE_CURRENT_LIST_DIR}/build_ui.cmake"
  COMMENT "Building the front end"
  USES_TERMINAL
  VERBATIM)

set(_generated "${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp")
add_custom_command(
  OUTPUT "${_generated}"
  COMMAND vardeko_pack_assets "${VARDEKO_UI_DIST}" "${_generated}"
  DEPENDS vardeko_pack_assets "${_ui_stamp}"
  COMMENT "Embedding the front end"
  VERBATIM)

target_sources(vardeko_lib PRIVATE "${_generated}")
target_link_libraries(vardeko_lib PUBLIC PkgConfig::BROTLIDEC)
