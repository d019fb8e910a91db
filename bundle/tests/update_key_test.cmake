# Which builds trust an update key of their own: the key logic of cmake/updater_test_key.cmake run
# for each kind of build, in a scratch folder.
#   cmake -DSOURCE=<repository> -DWORK=<scratch folder> -P update_key_test.cmake
function(key_of name tests endpoint given out)
  set(CMAKE_BINARY_DIR ${WORK}/${name})
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR})
  set(WEXLY_TESTS ${tests})
  set(WEXLY_UPDATER_ENDPOINT ${endpoint})
  set(WEXLY_UPDATER_PUBKEY "${given}")
  include(${SOURCE}/cmake/updater_test_key.cmake)
  set(${out} "${WEXLY_UPDATER_PUBKEY}" PARENT_SCOPE)
endfunction()

# The build scripts/run makes (no tests, the testbed's update server) has a minisign key.
key_of(local-run OFF "http://127.0.0.1:4290/updates/latest.json" "" run_key)
string(LENGTH "${run_key}" run_length)
if(run_length LESS 40)
  message(FATAL_ERROR "the build for the local testbed has no update key: '${run_key}'")
endif()
file(WRITE ${WORK}/run.pub.b64 "${run_key}")
execute_process(COMMAND base64 -d ${WORK}/run.pub.b64 OUTPUT_VARIABLE run_pub)
if(NOT run_pub MATCHES "^untrusted comment: minisign public key")
  message(FATAL_ERROR "the local build's key is not a minisign public key: ${run_pub}")
endif()

# A build for another update server without a key says updates are off (an empty key).
key_of(other OFF "https://updates.example.com/latest.json" "" other_key)
if(NOT other_key STREQUAL "")
  message(FATAL_ERROR "a build for another update server made a key of its own")
endif()

# A key given to the build is kept, test build or not.
key_of(given ON "http://127.0.0.1:4290/updates/latest.json" "GIVEN" given_key)
if(NOT given_key STREQUAL "GIVEN")
  message(FATAL_ERROR "the given key was replaced: ${given_key}")
endif()
message(STATUS "update keys: local build has one, other servers none, given keys kept")
