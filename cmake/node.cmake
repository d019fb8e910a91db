# Node workspaces: the front end is built into web/dist for packing; each workspace's
# own test script runs as a ctest suite.
set(WEXLY_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
if(WEXLY_BUILD_WEB AND EXISTS ${WEXLY_WEB_DIR}/package.json)
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    ${WEXLY_WEB_DIR}/src/*  ${WEXLY_WEB_DIR}/public/*)
  set(WEXLY_WEB_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)
  add_custom_command(
    OUTPUT ${WEXLY_WEB_STAMP}
    COMMAND npm run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${WEXLY_WEB_STAMP}
    WORKING_DIRECTORY ${WEXLY_WEB_DIR}
    DEPENDS ${web_sources} ${WEXLY_WEB_DIR}/package.json ${WEXLY_WEB_DIR}/angular.json
    COMMENT "Building the front end (web/dist)"
    USES_TERMINAL)
  add_custom_target(web_dist ALL DEPENDS ${WEXLY_WEB_STAMP})

  # The browser edition as it is served: the service API on the page's own origin. The browser suite runs
  # against this build (the packed one above calls the service at its built-in address, as the desktop does).
  if(WEXLY_TESTS)
    set(WEXLY_WEB_RELATIVE ${CMAKE_BINARY_DIR}/web-relative)
    set(WEXLY_WEB_RELATIVE_STAMP ${CMAKE_BINARY_DIR}/web-relative.stamp)
    add_custom_command(
      OUTPUT ${WEXLY_WEB_RELATIVE_STAMP}
      COMMAND npx ng build --define "API_RELATIVE='1'" --output-path ${WEXLY_WEB_RELATIVE}
      COMMAND node scripts/entry-page.mjs ${WEXLY_WEB_RELATIVE}/browser
      COMMAND node sw/build.mjs ${WEXLY_WEB_RELATIVE}/browser
      COMMAND ${CMAKE_COMMAND} -E touch ${WEXLY_WEB_RELATIVE_STAMP}
      WORKING_DIRECTORY ${WEXLY_WEB_DIR}
      DEPENDS ${WEXLY_WEB_STAMP}
      COMMENT "Building the browser edition for the browser suite"
      VERBATIM
      USES_TERMINAL)
    add_custom_target(web_relative ALL DEPENDS ${WEXLY_WEB_RELATIVE_STAMP})
  endif()
endif()

if(WEXLY_TESTS)
  foreach(ws web testbed)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${ws}/package.json)
      add_test(NAME ${ws}-unit COMMAND npm run --silent test WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/${ws})
    endif()
  endforeach()
endif()
