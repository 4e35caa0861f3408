# Runs the front end's production build, or keeps an existing one when the
# front end's packages are not installed (scripts/setup installs them) or the
# build asks for the existing one (BUILD off).
if(BUILD AND NPM AND EXISTS "${UI_DIR}/node_modules")
  execute_process(COMMAND "${NPM}" run --silent build
                  WORKING_DIRECTORY "${UI_DIR}"
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "the front end's build failed (${_result})")
  endif()
elseif(EXISTS "${UI_DIR}/dist/index.html")
  message(STATUS "embedding the existing ${UI_DIR}/dist")
else()
  message(FATAL_ERROR "no front-end build in ${UI_DIR}/dist and no packages to make one: run scripts/setup")
endif()
file(TOUCH "${STAMP}")
