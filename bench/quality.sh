#!/usr/bin/env bash
# Quality benchmark: runs orvik-cli on every instance of a directory with a fixed seed, worker
# count and time limit (or step budget), several runs at once, each in its own working
# directory; checks every final file with the independent checker when it is there and prints a
# Markdown table of the results.
#
#   bench/quality.sh [options] [INSTANCE_DIR]        (default INSTANCE_DIR: bench/instances)
#
#   -t SECONDS              time limit of each run (default 60)
#   --steps-per-second K    step budget instead of the clock: ORVIK_KROKY_NA_S=K, so each phase
#                           runs K x its time limit separator iterations
#   -s SEED                 seed of the first run (default 1); --seeds N uses SEED .. SEED+N-1
#   --seeds N               N runs per instance: the table gives the mean and the best density
#   --workers W             separator worker threads per run (default 3)
#   -j JOBS                 runs at once (default: logical CPUs / workers, at least 1)
#   --build DIR             build directory for orvik-cli, built in Release (default: build)
#   --cli PATH              use this orvik-cli instead of building one
#   --work DIR              where the working directories go (default: a new temporary directory)
#   --only NAME[,NAME...]   only these instances (file names without .json)
#
# Density is taken from the checker (total item area / (strip height x strip width)); without the
# checker, from the final file. gap = best-known density % - density %, in percentage points
# (positive: below the published figure). Best-known densities come from the Markdown table of
# INSTANCE_DIR/README.md or INSTANCE_DIR/reference.md (columns "instance" and "density %").
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/checker_python.sh"
checker=$repo/../shared/tools/check_solution.py

time_limit=60
steps_per_second=
seed=1
seeds=1
workers=3
jobs=
build_dir=$repo/build
cli=
work=
only=
dir=$repo/bench/instances

usage() { sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
need() { [ $# -ge 2 ] || { echo "quality.sh: $1 needs a value" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    -t) need "$@"; time_limit=$2; shift 2 ;;
    --steps-per-second) need "$@"; steps_per_second=$2; shift 2 ;;
    -s) need "$@"; seed=$2; shift 2 ;;
    --seeds) need "$@"; seeds=$2; shift 2 ;;
    --workers) need "$@"; workers=$2; shift 2 ;;
    -j) need "$@"; jobs=$2; shift 2 ;;
    --build) need "$@"; build_dir=$(realpath -m "$2"); shift 2 ;;
    --cli) need "$@"; cli=$(realpath "$2"); shift 2 ;;
    --work) need "$@"; work=$(realpath -m "$2"); shift 2 ;;
    --only) need "$@"; only=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    -*) echo "quality.sh: unknown option $1" >&2; usage 2 ;;
    *) dir=$(realpath "$1"); shift ;;
  esac
done
for v in "$time_limit" "$seed" "$seeds" "$workers" ${jobs:+"$jobs"} ${steps_per_second:+"$steps_per_second"}; do
  [[ $v =~ ^[0-9]+$ ]] || { echo "quality.sh: not a whole number: $v" >&2; exit 2; }
done
[ "$seeds" -ge 1 ] && [ "$workers" -ge 1 ] || { echo "quality.sh: --seeds and --workers must be positive" >&2; exit 2; }
[ -n "$python" ] || { echo "quality.sh: python3 is needed on PATH" >&2; exit 2; }

if [ -z "$cli" ]; then
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target orvik-cli >/dev/null
  cli=$build_dir/orvik-cli
fi
[ -x "$cli" ] || { echo "quality.sh: no orvik-cli at $cli" >&2; exit 2; }

cpus=$(nproc)
if [ -z "$jobs" ]; then jobs=$(( cpus / workers )); [ "$jobs" -ge 1 ] || jobs=1; fi
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-quality.XXXXXX")
mkdir -p "$work"
have_checker=0
if [ -f "$checker" ] && "$python" -c 'import shapely' 2>/dev/null; then have_checker=1; fi

instances=()
for f in "$dir"/*.json; do
  [ -e "$f" ] || continue
  stem=$(basename "$f" .json)
  if [ -n "$only" ] && [[ ",$only," != *",$stem,"* ]]; then continue; fi
  instances+=("$f")
done
[ ${#instances[@]} -gt 0 ] || { echo "quality.sh: no instances in $dir" >&2; exit 2; }

# One run: orvik-cli in its own working directory, then the checker; the outcome goes to
# result.json in that directory.
run_one() {
  local inst=$1 s=$2 stem rundir name status start end final check
  stem=$(basename "$inst" .json)
  rundir=$work/$stem-s$s
  rm -rf "$rundir"; mkdir -p "$rundir"
  name=$("$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["name"])' "$inst" 2>/dev/null || echo "$stem")
  start=$(date +%s.%N)
  status=0
  ( cd "$rundir" && if [ -n "$steps_per_second" ]; then export ORVIK_KROKY_NA_S=$steps_per_second; else unset ORVIK_KROKY_NA_S; fi
    exec timeout --kill-after=10 $(( 3 * time_limit + 120 )) "$cli" -i "$inst" -t "$time_limit" -s "$s" --workers "$workers" \
      >console.txt 2>&1 ) || status=$?
  end=$(date +%s.%N)
  final=$rundir/output/final_$name.json
  check=
  if [ "$have_checker" = 1 ] && [ -f "$final" ]; then
    "$python" "$checker" --json "$inst" "$final" >"$rundir/check.json" 2>"$rundir/check.err" || true
    check=$rundir/check.json
  fi
  "$python" - "$inst" "$final" "$status" "$start" "$end" "$check" >"$rundir/result.json" <<'EOF'
import json, sys
inst_path, final_path, status, start, end, check_path = sys.argv[1:7]
inst = json.load(open(inst_path))
r = {"instance": inst_path.rsplit("/", 1)[-1][:-5], "items": sum(i["demand"] for i in inst["items"]),
     "status": int(status), "seconds": float(end) - float(start), "width": None, "density": None,
     "valid": "no output"}
try:
    sol = json.load(open(final_path))["solution"]
    r["width"], r["density"] = sol["strip_width"], sol["density"]
    r["valid"] = "unchecked" if r["status"] == 0 else "exit %d" % r["status"]
except (OSError, ValueError, KeyError, TypeError):
    if r["status"] != 0:
        r["valid"] = "timeout" if r["status"] in (124, 137) else "exit %d" % r["status"]
if check_path:
    try:
        c = json.load(open(check_path))
        if c.get("status") == "ok" and r["status"] == 0:
            r["valid"], r["density"] = "yes", c["computed_density"]
        elif c.get("status") == "ok":
            r["valid"] = "exit %d" % r["status"]
        elif c.get("status") == "fail":
            kinds = ", ".join("%s %d" % kv for kv in sorted(c.get("problem_counts", {}).items()))
            r["valid"] = "NO (%s)" % kinds
        else:
            r["valid"] = "NO (%s)" % c.get("error", "unreadable")
    except (OSError, ValueError):
        r["valid"] = "NO (checker failed)"
json.dump(r, sys.stdout)
EOF
  echo "  $stem seed $s: $(cat "$rundir/result.json")" >&2
}

total=$(( ${#instances[@]} * seeds ))
echo "quality.sh: $total runs of orvik-cli -t $time_limit --workers $workers${steps_per_second:+ with ORVIK_KROKY_NA_S=$steps_per_second}, $jobs at once, in $work" >&2
for inst in "${instances[@]}"; do
  for (( k = 0; k < seeds; k++ )); do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$inst" $(( seed + k )) &
  done
done
wait

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
rc=0
"$python" - "$work" "$dir" "$seeds" <<'EOF' || rc=$?
import glob, json, re, sys
work, inst_dir, seeds = sys.argv[1], sys.argv[2], int(sys.argv[3])

# Best-known densities: the first Markdown table with "instance" and "density %" columns.
best_known = {}
for name in ("README.md", "reference.md"):
    try:
        lines = open(inst_dir + "/" + name).read().splitlines()
    except OSError:
        continue
    header = None
    for line in lines:
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            if "instance" in cells and "density %" in cells:
                header = cells
            continue
        if set(line) <= set("|-: "):
            continue
        row = dict(zip(header, cells))
        try:
            best_known[row["instance"]] = float(row["density %"])
        except (KeyError, ValueError):
            pass
    if best_known:
        break

runs = {}
for path in sorted(glob.glob(work + "/*/result.json")):
    r = json.load(open(path))
    runs.setdefault(r["instance"], []).append(r)

def pct(x):
    return "-" if x is None else "%.2f" % x

if seeds == 1:
    print("| instance | items | width | density % | best-known density % | gap | seconds | valid |")
    print("|---|---:|---:|---:|---:|---:|---:|---|")
else:
    print("| instance | items | best width | mean density % | best density % | best-known density % | gap (best) | mean seconds | valid |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
all_valid = True
for name in sorted(runs):
    rs = runs[name]
    dens = [100 * r["density"] for r in rs if r["density"] is not None and r["valid"] in ("yes", "unchecked")]
    best_run = max((r for r in rs if r["density"] is not None), key=lambda r: r["density"], default=rs[0])
    best = max(dens) if dens else None
    known = best_known.get(name)
    gap = "-" if known is None or best is None else "%+.2f" % (known - best)
    width = "-" if best_run["width"] is None else "%.6g" % best_run["width"]
    secs = sum(r["seconds"] for r in rs) / len(rs)
    ok = sum(r["valid"] in ("yes", "unchecked") for r in rs)
    all_valid &= ok == len(rs)
    if seeds == 1:
        print("| %s | %d | %s | %s | %s | %s | %.1f | %s |" % (name, rs[0]["items"], width, pct(best), pct(known), gap, secs, rs[0]["valid"]))
    else:
        mean = sum(dens) / len(dens) if dens else None
        bad = sorted({r["valid"] for r in rs} - {"yes", "unchecked"})
        valid = "%d/%d" % (ok, len(rs)) + (" (%s)" % "; ".join(bad) if bad else "")
        print("| %s | %d | %s | %s | %s | %s | %s | %.1f | %s |" % (name, rs[0]["items"], width, pct(mean), pct(best), pct(known), gap, secs, valid))
print()
sys.exit(0 if all_valid else 1)
EOF
steps_note=${steps_per_second:+, ORVIK_KROKY_NA_S=$steps_per_second}
checker_note=$([ "$have_checker" = 1 ] && echo "valid = accepted by check_solution.py" || echo "no checker, or no shapely for $python: valid = unchecked")
echo "orvik-cli -t $time_limit -s $seed$([ "$seeds" -gt 1 ] && echo "..$(( seed + seeds - 1 ))") --workers $workers$steps_note; $jobs runs at once on $cpus logical CPUs ($cpu_model); $checker_note."
exit $rc
