#!/bin/sh
# scripts/deps for a user whose home folder is new: the install scripts and the testbed's package
# files are copied to a scratch tree and installed there with HOME pointing at an empty folder, so
# nothing comes from this machine's own npm settings; the testbed's SQLite module must then load.
#   deps_fresh_home.sh NPM_CACHE_FOLDER   (kept between runs, so the packages are fetched once)
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
cache=${1:?the npm cache folder}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/scripts" "$scratch/tree/testbed" "$scratch/home" "$cache"
cp "$repo/scripts/deps" "$repo/scripts/apt-packages.txt" "$scratch/tree/scripts/"
cp "$repo/testbed/package.json" "$repo/testbed/package-lock.json" "$scratch/tree/testbed/"

# Only the cache is carried over from this environment's npm settings.
for v in $(env | sed -n 's/^\(npm_config_[A-Za-z_]*\)=.*/\1/p'); do unset "$v"; done
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
export npm_config_cache="$cache"
"$scratch/tree/scripts/deps"

cd "$scratch/tree/testbed"
node -e '
  const Database = require("better-sqlite3");
  const db = new Database(":memory:");
  console.log("better-sqlite3 loads; SQLite " + db.prepare("select sqlite_version() as v").get().v);
'
