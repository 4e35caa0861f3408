# The system services: notifications, the global shortcut, the address probe
# and the log archive, each on its library.
pkg_check_modules(SYSTEM_DEPS REQUIRED IMPORTED_TARGET libnotify keybinder-3.0 libcurl libzip)
target_link_libraries(vardeko_lib PUBLIC PkgConfig::SYSTEM_DEPS)
