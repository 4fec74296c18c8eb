#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer;
# then the Windows programs and their tests, cross-built and run under Wine
# (scripts/test-windows.sh). Any failure fails the script.
#
# HALYN_SKIP_WINDOWS=1 leaves the Windows part out, for a quick run on a
# machine whose Windows libraries are not built yet (the first build takes
# about 15 minutes); CI always runs it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"

echo "== normal build =="
"$ROOT/scripts/build.sh" "$ROOT/build" -DHALYN_WERROR=ON
ctest --test-dir "$ROOT/build" --output-on-failure -j"$(nproc)"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
"$ROOT/scripts/build.sh" "$ROOT/build-asan" -DHALYN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DHALYN_WERROR=ON
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$(nproc)"

if [ "${HALYN_SKIP_WINDOWS:-}" = 1 ]; then
  echo "== Windows build under Wine: left out (HALYN_SKIP_WINDOWS=1) =="
  exit 0
fi
echo "== Windows build under Wine =="
"$ROOT/scripts/test-windows.sh" "$ROOT/build-windows"
