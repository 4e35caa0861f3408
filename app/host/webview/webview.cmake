# The service web views: the scripts they put into pages are JavaScript files
# embedded into vardeko_lib at build time, and tested in Node as well.
set(_webview_dir "${CMAKE_CURRENT_LIST_DIR}")
set(_page_script "${_webview_dir}/scripts/page_script.js")
set(_page_script_cpp "${CMAKE_CURRENT_BINARY_DIR}/webview/page_script_text.cpp")
add_custom_command(
  OUTPUT "${_page_script_cpp}"
  COMMAND "${CMAKE_COMMAND}" -DINPUT=${_page_script} -DOUTPUT=${_page_script_cpp}
          -DSYMBOL=kPageScript -P "${_webview_dir}/scripts/embed.cmake"
  DEPENDS "${_page_script}" "${_webview_dir}/scripts/embed.cmake"
  COMMENT "Embedding the service page script")
target_sources(vardeko_lib PRIVATE "${_page_script_cpp}")

find_program(VARDEKO_NODE node)
if(VARDEKO_NODE)
  add_test(NAME webview.page_script
           COMMAND "${VARDEKO_NODE}" --test "${_webview_dir}/scripts/page_script.test.mjs")
endif()

# The web views themselves live on GTK and WebKitGTK, in the platform layer's
# per-profile web contexts.
pkg_check_modules(WEBVIEW_DEPS REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
target_link_libraries(vardeko_lib PUBLIC PkgConfig::WEBVIEW_DEPS vardeko_platform)

# The web process extension that puts the host's scripts into the frames of
# the service pages, beside the executables that load it ("web-extensions").
# It runs inside WebKit's web processes, which are not started with the
# sanitizers, so it is built without them.
pkg_check_modules(WEB_EXTENSION_DEPS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(vardeko_pages MODULE "${_webview_dir}/extension/page_extension.cpp")
set_target_properties(vardeko_pages PROPERTIES
  OUTPUT_NAME vardeko-pages
  PREFIX lib
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/web-extensions"
  CXX_VISIBILITY_PRESET hidden
  COMPILE_OPTIONS "${VARDEKO_WARNINGS}"
  LINK_OPTIONS "")
target_include_directories(vardeko_pages PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(vardeko_pages PRIVATE PkgConfig::WEB_EXTENSION_DEPS)
# Everything that makes service web views needs it in place.
add_dependencies(vardeko_lib vardeko_pages)

# Their tests click through the display's XTest extension, as the user does.
pkg_check_modules(WEBVIEW_TEST_DEPS REQUIRED IMPORTED_TARGET x11 xtst)
# The web views on a display: Xvfb, a session bus and a keyring, with a
# temporary home, run twice on one data folder so that the second run sees
# what the first one stored.
add_executable(vardeko_webview_gui_tests "${_webview_dir}/gui_tests/service_pages.cpp")
target_link_libraries(vardeko_webview_gui_tests PRIVATE vardeko_lib vardeko_lib_fakes
                      PkgConfig::WEBVIEW_TEST_DEPS GTest::gtest)
target_compile_options(vardeko_webview_gui_tests PRIVATE ${VARDEKO_WARNINGS})
add_test(NAME webview.gui
  COMMAND "${VARDEKO_SESSION}" --timeout 460 sh -c
          "\"$0\" --gtest_filter=-*Restart*:*.AReload*:*.EngineDialogs*:*.ASlowServer*:*.APageThatDidNotLoad*:*.AFailedPage*:*.APagesOwnNavigation*:*.ALocked*:*.WhatAWindow* && VARDEKO_GUI_SECOND_RUN=1 \"$0\" --gtest_filter=*Restart*"
          $<TARGET_FILE:vardeko_webview_gui_tests>)
# The reload guard's pages wait on their dialogs for real: a session of their
# own, beside the rest; the pages whose processes end, in one more, where an
# assistive technology reads the dialogs that go with them; the dialogs
# stacked over one another, in a third.
add_test(NAME webview.gui_reload
  COMMAND "${VARDEKO_SESSION}" --timeout 460 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.AReload*:-*.AReloadMeetsAnEndedProcess:*.AReloadMeetsStackedDialogs:*.AReloadWhileThePageIsBusy*)
# The long table of pages busy, hung or waiting on the user, alone.
add_test(NAME webview.gui_reload_busy
  COMMAND "${VARDEKO_SESSION}" --timeout 460 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.AReloadWhileThePageIsBusy*)
add_test(NAME webview.gui_reload_ended
  COMMAND "${VARDEKO_SESSION}" --desktop --timeout 460 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.AReloadMeetsAnEndedProcess)
add_test(NAME webview.gui_reload_stacked
  COMMAND "${VARDEKO_SESSION}" --timeout 460 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.AReloadMeetsStackedDialogs)
# Loads that are slow, hang or fail, with the whole core behind the views, in
# a session of their own: real clicks on the views and their windows.
add_test(NAME webview.gui_loads
  COMMAND "${VARDEKO_SESSION}" --timeout 200 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.ASlowServer*:*.APageThatDidNotLoad*:*.AFailedPage*:*.APagesOwnNavigation*)
# Real clicks on the engine's dialogs, in a session of their own: nothing else
# on the display, and the dialogs' texts as the engine writes them.
add_test(NAME webview.gui_dialog_clicks
  COMMAND "${VARDEKO_SESSION}" --timeout 120 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.EngineDialogs*)
# The lock, with real clicks and keys at where the pages' windows were: a
# session of its own, with nothing else on the display.
add_test(NAME webview.gui_lock
  COMMAND "${VARDEKO_SESSION}" --timeout 120 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=*.ALocked*)
# What a window over the main window or a detached account uncovers, on
# screen: with the engine's accelerated compositing, as users run it (the
# session turns it off).
add_test(NAME webview.gui_repaint
  COMMAND "${VARDEKO_SESSION}" --timeout 120 env -u WEBKIT_DISABLE_COMPOSITING_MODE
          $<TARGET_FILE:vardeko_webview_gui_tests> --gtest_filter=*.WhatAWindow*)
set(_webview_gui_env
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${_webview_dir}/gui_tests/ubsan.supp")
set_tests_properties(webview.gui webview.gui_reload webview.gui_reload_busy
                     webview.gui_reload_ended webview.gui_reload_stacked webview.gui_loads PROPERTIES
  LABELS "gui;session"
  SKIP_RETURN_CODE 77
  TIMEOUT 480
  ENVIRONMENT "${_webview_gui_env};VARDEKO_SCREENSHOT=${CMAKE_CURRENT_BINARY_DIR}/webview-two-accounts.png")
set_tests_properties(webview.gui_dialog_clicks webview.gui_lock webview.gui_repaint PROPERTIES
  LABELS "gui;session"
  SKIP_RETURN_CODE 77
  TIMEOUT 150
  ENVIRONMENT "${_webview_gui_env};LC_ALL=C.UTF-8")
# A runaway page again, under WebKit's sandbox (bubblewrap, xdg-dbus-proxy):
# its web process runs below two bwrap processes, not as the host's child,
# and the host's memory watch ends it all the same.
add_test(NAME webview.gui_sandboxed_allocator
  COMMAND "${VARDEKO_SESSION}" --timeout 100 $<TARGET_FILE:vardeko_webview_gui_tests>
          --gtest_filter=ServicePages.AFastAllocatorIsEndedNearTheLimit)
set_tests_properties(webview.gui_sandboxed_allocator PROPERTIES
  LABELS "gui;session"
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "${_webview_gui_env};WEBKIT_FORCE_SANDBOX=1")

# Memory and start-up time of the web views, run by hand (see the file).
add_executable(vardeko_webview_measure EXCLUDE_FROM_ALL "${_webview_dir}/gui_tests/measure.cpp")
target_link_libraries(vardeko_webview_measure PRIVATE vardeko_lib)
target_compile_options(vardeko_webview_measure PRIVATE ${VARDEKO_WARNINGS})

# The whole application over local pages (fixture_site.py): an account's page
# script comes from its disk cache after a restart; what a page's service
# worker and its window show reaches the desktop only through the
# notification policy.
set(_webview_gui "${_webview_dir}/gui_tests")
add_test(NAME webview.gui_page_cache
  COMMAND "${VARDEKO_SESSION}" --timeout 100 "${_webview_gui}/page_cache_test.sh"
          $<TARGET_FILE:vardeko>)
add_test(NAME webview.gui_worker_notifications
  COMMAND "${VARDEKO_SESSION}" --desktop --timeout 100
          "${_webview_gui}/worker_notifications_test.sh" $<TARGET_FILE:vardeko>)
set_tests_properties(webview.gui_page_cache webview.gui_worker_notifications PROPERTIES
  LABELS "gui;session"
  SKIP_RETURN_CODE 77
  TIMEOUT 120
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/app/host/shell/gui_tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${_webview_gui}/ubsan.supp")
