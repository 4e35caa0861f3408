# The desktop shell on GTK 3 and WebKitGTK: the main window with its front-end
# web view, the menu bar, the tray (ayatana app indicator) and the badge.
pkg_check_modules(SHELL_DEPS REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 gio-2.0 ayatana-appindicator3-0.1)
target_link_libraries(vardeko_lib PUBLIC PkgConfig::SHELL_DEPS)

# The tray's icon, compiled in.
set(_tray_png "${PROJECT_SOURCE_DIR}/app/host/icons/tray.png")
set(_tray_png_cpp "${CMAKE_CURRENT_BINARY_DIR}/shell/tray_icon_png.cpp")
add_custom_command(
  OUTPUT "${_tray_png_cpp}"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${_tray_png}" "-DOUTPUT=${_tray_png_cpp}"
          -DNAMESPACE=vardeko_lib::shell::tray -DSYMBOL=icon_png
          -P "${CMAKE_CURRENT_LIST_DIR}/embed_png.cmake"
  DEPENDS "${_tray_png}" "${CMAKE_CURRENT_LIST_DIR}/embed_png.cmake"
  COMMENT "Embedding the tray icon")
target_sources(vardeko_lib PRIVATE "${_tray_png_cpp}")

# Start-up uses the platform layer: screen lock, idle time, keep-awake, profiles.
target_link_libraries(vardeko_lib PUBLIC vardeko_platform)

# The whole application under Xvfb and a private session bus.
set(_gui "${CMAKE_CURRENT_LIST_DIR}/gui_tests")
add_test(NAME shell_gui_app
  COMMAND "${VARDEKO_SESSION}" --timeout 45 "${_gui}/app_test.sh" $<TARGET_FILE:vardeko>
          "${CMAKE_BINARY_DIR}/gui-screenshots/main-window.png")
# The main window with the real front end, in-process.
add_executable(vardeko_shell_gui_tests "${_gui}/main_window_gui.cpp")
target_link_libraries(vardeko_shell_gui_tests PRIVATE vardeko_lib vardeko_lib_fakes GTest::gtest)
target_compile_options(vardeko_shell_gui_tests PRIVATE ${VARDEKO_WARNINGS})
add_test(NAME shell_gui_window
  COMMAND "${VARDEKO_SESSION}" --timeout 45 $<TARGET_FILE:vardeko_shell_gui_tests>
          --gtest_filter=-*.WhatAnotherWindowUncovers*)
# What another window uncovers, on screen: with the engine's accelerated
# compositing, as users run it (the session turns it off).
add_test(NAME shell_gui_repaint
  COMMAND "${VARDEKO_SESSION}" --timeout 45 env -u WEBKIT_DISABLE_COMPOSITING_MODE
          $<TARGET_FILE:vardeko_shell_gui_tests> --gtest_filter=*.WhatAnotherWindowUncovers*)
# The stop path: a keyring and a notification server that never answer, the
# hang-up signal and a lost display.
add_executable(vardeko_silent_services "${_gui}/silent_services.cpp")
target_link_libraries(vardeko_silent_services PRIVATE PkgConfig::SHELL_DEPS)
target_compile_options(vardeko_silent_services PRIVATE ${VARDEKO_WARNINGS})
add_test(NAME shell_gui_stop
  COMMAND "${VARDEKO_SESSION}" --no-keyring --timeout 45 "${_gui}/stop_test.sh" $<TARGET_FILE:vardeko>
          $<TARGET_FILE:vardeko_silent_services>
          "${CMAKE_BINARY_DIR}/gui-screenshots/silent-keyring.png")
# A page's print(): no dialog from a hidden account, one from the shown one,
# and the stop path ends the program with the dialog open.
add_test(NAME shell_gui_print
  COMMAND "${VARDEKO_SESSION}" --timeout 100 "${_gui}/print_test.sh" $<TARGET_FILE:vardeko>)
# Quitting with text copied while a clipboard manager never finishes taking it.
pkg_check_modules(CLIPBOARD_TEST_DEPS REQUIRED IMPORTED_TARGET x11)
add_executable(vardeko_stuck_clipboard_manager "${_gui}/stuck_clipboard_manager.cpp")
target_link_libraries(vardeko_stuck_clipboard_manager PRIVATE PkgConfig::CLIPBOARD_TEST_DEPS)
target_compile_options(vardeko_stuck_clipboard_manager PRIVATE ${VARDEKO_WARNINGS})
add_test(NAME shell_gui_clipboard
  COMMAND "${VARDEKO_SESSION}" --timeout 45 "${_gui}/clipboard_test.sh" $<TARGET_FILE:vardeko>
          $<TARGET_FILE:vardeko_stuck_clipboard_manager>)
# GTK, GLib, WebKit and fontconfig keep memory until the process ends; our
# own allocations are not suppressed.
set(_gui_lsan "LSAN_OPTIONS=suppressions=${_gui}/lsan.supp:print_suppressions=0")
set_tests_properties(shell_gui_app shell_gui_window shell_gui_repaint shell_gui_stop PROPERTIES
  LABELS gui SKIP_RETURN_CODE 77 TIMEOUT 60
  ENVIRONMENT "${_gui_lsan}")
set_tests_properties(shell_gui_print PROPERTIES LABELS gui SKIP_RETURN_CODE 77 TIMEOUT 120)
set_tests_properties(shell_gui_clipboard PROPERTIES LABELS gui SKIP_RETURN_CODE 77 TIMEOUT 60)
# A web view that could not be made releases a JavaScriptCore VM: the same
# type-check false alarm as in the web views' own tests.
set_tests_properties(shell_gui_stop shell_gui_print shell_gui_clipboard PROPERTIES ENVIRONMENT
  "${_gui_lsan};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/app/host/webview/gui_tests/ubsan.supp")
