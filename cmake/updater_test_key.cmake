# Builds that check for updates at the local testbed (test builds, and the build scripts/run makes)
# get an update-signing key of their own, made in the build folder (never committed): the program
# trusts its public key, and the tests sign their update archives with its secret key. A build
# pointed at another update server has only the key it is given; without one it says that updates
# are not available.
if(WEXLY_UPDATER_PUBKEY STREQUAL "" AND
   (WEXLY_TESTS OR WEXLY_UPDATER_ENDPOINT MATCHES "^https?://(127\\.0\\.0\\.1|localhost)[:/]"))
  set(WEXLY_UPDATER_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/updater-test-key)
  if(WEXLY_TESTS)
    find_program(MINISIGN_EXECUTABLE minisign REQUIRED)
  else()
    find_program(MINISIGN_EXECUTABLE minisign)
  endif()
  if(NOT EXISTS ${WEXLY_UPDATER_TEST_KEY_DIR}/minisign.key AND MINISIGN_EXECUTABLE)
    file(MAKE_DIRECTORY ${WEXLY_UPDATER_TEST_KEY_DIR})
    execute_process(COMMAND ${MINISIGN_EXECUTABLE} -G -W -f -p minisign.pub -s minisign.key
                    WORKING_DIRECTORY ${WEXLY_UPDATER_TEST_KEY_DIR} RESULT_VARIABLE key_rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT key_rc EQUAL 0)
      message(FATAL_ERROR "minisign could not make the test update key")
    endif()
  endif()
  if(EXISTS ${WEXLY_UPDATER_TEST_KEY_DIR}/minisign.pub)
    execute_process(COMMAND base64 -w0 ${WEXLY_UPDATER_TEST_KEY_DIR}/minisign.pub
                    OUTPUT_VARIABLE WEXLY_UPDATER_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE)
  else()
    unset(WEXLY_UPDATER_TEST_KEY_DIR)
  endif()
endif()
