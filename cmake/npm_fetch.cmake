# Fetches an npm package's tarball once with `npm pack` into `cache`, checks its checksum, and
# unpacks the entries matching `PATTERNS` there. Later configure runs reuse the cached tarball.
function(wexly_fetch_npm_package package tarball sha256 cache)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "PATTERNS")
  file(MAKE_DIRECTORY ${cache})
  if(NOT EXISTS ${cache}/${tarball})
    find_program(NPM_EXECUTABLE npm REQUIRED)
    message(STATUS "Fetching ${package}")
    execute_process(
      COMMAND ${NPM_EXECUTABLE} pack ${package} --silent --pack-destination ${cache}
      WORKING_DIRECTORY ${cache}
      RESULT_VARIABLE npm_result
      OUTPUT_QUIET)
    if(NOT npm_result EQUAL 0 OR NOT EXISTS ${cache}/${tarball})
      message(FATAL_ERROR "npm pack ${package} failed (${npm_result})")
    endif()
  endif()
  file(SHA256 ${cache}/${tarball} tarball_sha256)
  if(NOT tarball_sha256 STREQUAL sha256)
    file(REMOVE ${cache}/${tarball})
    message(FATAL_ERROR "${tarball}: unexpected checksum ${tarball_sha256}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${cache}/${tarball} DESTINATION ${cache} PATTERNS ${arg_PATTERNS})
endfunction()
