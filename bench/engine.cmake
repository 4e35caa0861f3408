# The bare WebKitGTK program that the whole application is compared with
# (engine_compare.py runs both by hand); built with everything else so that it
# keeps compiling.
pkg_check_modules(BARE_ENGINE_DEPS IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
if(BARE_ENGINE_DEPS_FOUND)
  add_executable(vardeko_bare_engine "${CMAKE_CURRENT_LIST_DIR}/bare_engine.cpp")
  target_link_libraries(vardeko_bare_engine PRIVATE PkgConfig::BARE_ENGINE_DEPS)
  target_compile_options(vardeko_bare_engine PRIVATE ${VARDEKO_WARNINGS})
endif()
