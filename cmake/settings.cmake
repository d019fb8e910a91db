# Build settings: service addresses and keys the program is built with.
# Defaults point at the local testbed (testbed/, 127.0.0.1:4290).
set(WEXLY_TESTBED_ORIGIN "http://127.0.0.1:4290" CACHE STRING "Origin of the local testbed")
set(WEXLY_MAKER_NAME "Wexly" CACHE STRING "Maker's name in the package record and About panel")
set(WEXLY_WEBSITE "https://wexly.to" CACHE STRING "Website shown in the About panel")
set(WEXLY_WEBSITE_LABEL "wexly.to" CACHE STRING "Label of the website link in the About panel")
set(WEXLY_UPDATER_ENDPOINT "${WEXLY_TESTBED_ORIGIN}/updates/latest.json" CACHE STRING "Address of the release manifest")
set(WEXLY_UPDATER_PUBKEY "" CACHE STRING "Update-signing public key (base64 text of a minisign public-key file)")
set(WEXLY_SERVICE_ORIGIN "${WEXLY_TESTBED_ORIGIN}" CACHE STRING "Wexly service origin (the API base is this + /api)")
include(updater_test_key)
