#!/usr/bin/env bash
# Micro benchmarks: builds every bench_* target (one per bench/micro/<name>.cpp) in Release, runs
# each and prints all their results in one Markdown table.
#
#   bench/micro.sh [--build DIR] [--min-time SECONDS] [--filter REGEX] [--out DIR]
#
#   --build DIR         build directory, configured for Release (default: build)
#   --min-time SECONDS  minimum measuring time per benchmark (default 0.5); bounds the total run
#   --filter REGEX      only benchmarks whose name matches (Google Benchmark's filter)
#   --out DIR           where each target's JSON results and console output go (default: a new
#                       temporary directory)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
python=$(command -v python3 || true)
build_dir=$repo/build
min_time=0.5
filter=
out=

usage() { sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
need() { [ $# -ge 2 ] || { echo "micro.sh: $1 needs a value" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    --build) need "$@"; build_dir=$(realpath -m "$2"); shift 2 ;;
    --min-time) need "$@"; min_time=$2; shift 2 ;;
    --filter) need "$@"; filter=$2; shift 2 ;;
    --out) need "$@"; out=$(realpath -m "$2"); shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "micro.sh: unknown argument $1" >&2; usage 2 ;;
  esac
done
[[ $min_time =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "micro.sh: --min-time must be a number of seconds" >&2; exit 2; }
[ -n "$python" ] || { echo "micro.sh: python3 is needed on PATH" >&2; exit 2; }

targets=()
for src in "$repo"/bench/micro/*.cpp; do
  [ -e "$src" ] && targets+=("bench_$(basename "$src" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "micro.sh: no benchmarks in bench/micro" >&2; exit 2; }

start=$(date +%s)
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DORVIK_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}" >/dev/null
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/orvik-micro.XXXXXX")
mkdir -p "$out"

failed=0
for t in "${targets[@]}"; do
  exe=$(find "$build_dir" -name "$t" -type f -executable -print -quit)
  [ -n "$exe" ] || { echo "micro.sh: $t was not built" >&2; failed=1; continue; }
  echo "micro.sh: running $t" >&2
  if ! timeout 300 "$exe" --benchmark_min_time="$min_time" ${filter:+--benchmark_filter="$filter"} \
      --benchmark_out="$out/$t.json" --benchmark_out_format=json >"$out/$t.txt" 2>&1; then
    echo "micro.sh: $t failed, see $out/$t.txt" >&2
    failed=1
  fi
done

"$python" - "$out" "${targets[@]}" <<'EOF'
import json, sys
out, targets = sys.argv[1], sys.argv[2:]

def fmt_time(v, unit):
    ns = v * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[unit]
    for u, f in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= f:
            return "%.3g %s" % (ns / f, u)
    return "%.3g ns" % ns

def fmt_num(v):
    for u, f in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if abs(v) >= f:
            return "%.3g%s" % (v / f, u)
    return "%.3g" % v

skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
context = None
print("| target | benchmark | time | CPU | iterations | counters |")
print("|---|---|---:|---:|---:|---|")
for t in targets:
    try:
        doc = json.load(open("%s/%s.json" % (out, t)))
    except (OSError, ValueError):
        print("| %s | (no results) | | | | |" % t)
        continue
    context = context or doc.get("context")
    for b in doc.get("benchmarks", []):
        if b.get("error_occurred"):
            print("| %s | %s | error: %s | | | |" % (t, b["name"], b.get("error_message", "")))
            continue
        counters = ["%s=%s%s" % (k, fmt_num(v), "/s" if k.endswith("per_second") else "")
                    for k, v in b.items() if k not in skip and isinstance(v, (int, float))]
        if b.get("label"):
            counters.insert(0, b["label"])
        print("| %s | %s | %s | %s | %d | %s |" % (t, b["name"], fmt_time(b["real_time"], b["time_unit"]),
              fmt_time(b["cpu_time"], b["time_unit"]), b["iterations"], " ".join(counters)))
if context:
    print()
    print("%s logical CPUs at %s MHz, load average %s when the first target started." % (
        context.get("num_cpus"), context.get("mhz_per_cpu"),
        " ".join("%.1f" % x for x in context.get("load_avg", [])) or "-"))
EOF
echo "Release build in $build_dir, --benchmark_min_time=$min_time; $(( $(date +%s) - start )) s in all (build included)."
exit $failed
