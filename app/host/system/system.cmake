# The system services: notifications, the global shortcut, the address probe
# and the log archive, each on its library.
pkg_check_modules(SYSTEM_DEPS REQUIRED IMPORTED_TARGET libnotify keybinder-3.0 libcurl libzip)
target_link_libraries(vardeko_lib PUBLIC PkgConfig::SYSTEM_DEPS)

# The services on a session: Xvfb, a private bus and a keyring, with a
# temporary home (notifications, their clicks and the global shortcut); the
# test brings its own notification server.
pkg_check_modules(SYSTEM_TEST_DEPS REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(vardeko_system_session_tests "${CMAKE_CURRENT_LIST_DIR}/gui_tests/system_session.cpp")
target_link_libraries(vardeko_system_session_tests PRIVATE vardeko_lib PkgConfig::SYSTEM_TEST_DEPS
                      GTest::gtest)
target_compile_options(vardeko_system_session_tests PRIVATE ${VARDEKO_WARNINGS})
add_test(NAME system.session
  COMMAND "${VARDEKO_SESSION}" --timeout 100
          $<TARGET_FILE:vardeko_system_session_tests>)
set_tests_properties(system.session PROPERTIES
  LABELS "gui;session"
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/lsan.supp:print_suppressions=0")
