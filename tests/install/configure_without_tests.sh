#!/usr/bin/env bash
# A packager's configure with the tests off needs none of the test libraries:
# with GoogleTest, Qt Test and Google Benchmark made unfindable it still
# configures.
#   configure_without_tests.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: configure_without_tests.sh SOURCE_DIR}
build=$(mktemp -d "${TMPDIR:-/tmp}/trashlet-notests.XXXXXX")
trap 'rm -rf "$build"' EXIT
if output=$(cmake -S "$source_dir" -B "$build" -DTRASHLET_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1); then
  echo "ok   - configures with the tests off and no test libraries to be found"
else
  echo "FAIL - configures with the tests off and no test libraries to be found"
  echo "$output" | grep -A8 'CMake Error'
  exit 1
fi
