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
