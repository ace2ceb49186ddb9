#!/usr/bin/env bash
# Rewrites the stored regression runs (tests/data/regression/expected/) from a build, for a change
# that is meant to alter the program's results; its commit message says so. Then runs the
# regression test against the new files, which must match again.
#   scripts/regen_regression.sh [BUILD_DIR]   (default build, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
cmake --build "$BUILD_DIR" --target test_orvik_cli -j "$(nproc)"
TEST="$BUILD_DIR/tests/test_orvik_cli"
ORVIK_REGEN_REGRESSION=1 "$TEST" --gtest_filter='Runs/Regression.*' --gtest_brief=1
"$TEST" --gtest_filter='Runs/Regression.*' --gtest_brief=1
git status --short tests/data/regression
