#!/usr/bin/env bash
# Sets everything up, builds, and runs orvik-cli on the bundled example instance.
#   scripts/run_example.sh [orvik-cli options...]   (default: -t 5)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
if [ $# -eq 0 ]; then set -- -t 5; fi
./build/orvik-cli -i examples/example.json "$@"
