# Test builds get an update-signing key of their own, made in the build folder (never committed):
# the program trusts its public key, and the tests sign their update archives with its secret key.
if(WEXLY_TESTS AND WEXLY_UPDATER_PUBKEY STREQUAL "")
  set(WEXLY_UPDATER_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/updater-test-key)
  if(NOT EXISTS ${WEXLY_UPDATER_TEST_KEY_DIR}/minisign.key)
    find_program(MINISIGN_EXECUTABLE minisign REQUIRED)
    file(MAKE_DIRECTORY ${WEXLY_UPDATER_TEST_KEY_DIR})
    execute_process(COMMAND ${MINISIGN_EXECUTABLE} -G -W -f -p minisign.pub -s minisign.key
                    WORKING_DIRECTORY ${WEXLY_UPDATER_TEST_KEY_DIR} RESULT_VARIABLE key_rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT key_rc EQUAL 0)
      message(FATAL_ERROR "minisign could not make the test update key")
    endif()
  endif()
  execute_process(COMMAND base64 -w0 ${WEXLY_UPDATER_TEST_KEY_DIR}/minisign.pub
                  OUTPUT_VARIABLE WEXLY_UPDATER_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
