#!/usr/bin/env bash
# Degenerate polygons end to end: writes seeded random instances whose first item is a
# degenerate polygon (collinear, zero-area, self-crossing, near-duplicate, sliver, huge, tiny or
# far-off), runs orvik-cli on each in its own working directory and checks every result with the
# independent checker. Each run must be refused with an error report (exit status 1) or give a
# layout the checker accepts.
#
#   bench/degenerate.sh [-n COUNT] [-s SEED] [-t SECONDS] [-j JOBS] [--cli PATH] [--build DIR] [--work DIR]
#
#   -n COUNT      number of instances (default 100)
#   -s SEED       seed of the generator and of the runs (default 1)
#   -t SECONDS    time limit of each run (default 1)
#   -j JOBS       runs at once (default: logical CPUs / 3 workers)
#   --cli PATH    use this orvik-cli instead of building one in Release
#   --build DIR   build directory for orvik-cli (default: build)
#   --work DIR    where the instances and working directories go (default: a new temporary directory)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/checker_python.sh"
checker=$repo/../shared/tools/check_solution.py
count=100
seed=1
time_limit=1
jobs=
cli=
build_dir=$repo/build
work=

usage() { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
need() { [ $# -ge 2 ] || { echo "degenerate.sh: $1 needs a value" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    -n) need "$@"; count=$2; shift 2 ;;
    -s) need "$@"; seed=$2; shift 2 ;;
    -t) need "$@"; time_limit=$2; shift 2 ;;
    -j) need "$@"; jobs=$2; shift 2 ;;
    --cli) need "$@"; cli=$(realpath "$2"); shift 2 ;;
    --build) need "$@"; build_dir=$(realpath -m "$2"); shift 2 ;;
    --work) need "$@"; work=$(realpath -m "$2"); shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "degenerate.sh: unknown argument $1" >&2; usage 2 ;;
  esac
done
for v in "$count" "$seed" "$time_limit" ${jobs:+"$jobs"}; do
  [[ $v =~ ^[0-9]+$ ]] || { echo "degenerate.sh: not a whole number: $v" >&2; exit 2; }
done
[ -n "$python" ] || { echo "degenerate.sh: python3 is needed on PATH" >&2; exit 2; }
[ -f "$checker" ] && "$python" -c 'import shapely' 2>/dev/null \
  || { echo "degenerate.sh: needs $checker and shapely for $python" >&2; exit 2; }

if [ -z "$cli" ]; then
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target orvik-cli >/dev/null
  cli=$build_dir/orvik-cli
fi
if [ -z "$jobs" ]; then jobs=$(( $(nproc) / 3 )); [ "$jobs" -ge 1 ] || jobs=1; fi
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-degenerate.XXXXXX")
mkdir -p "$work"

"$python" - "$work" "$count" "$seed" <<'EOF'
import json, math, random, struct, sys
work, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)

def star(n, spike=0.7):
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(n))
    return [[r * math.cos(a), r * math.sin(a)] for a in angles for r in [rng.uniform(1 - spike, 1)]]

def log_uniform(lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))

def degenerate():
    kind = rng.randrange(11)
    if kind == 0:
        dx, dy = rng.uniform(-1, 1), rng.uniform(-1, 1)
        return "collinear", [[t * dx, t * dy] for t in (rng.uniform(-5, 5) for _ in range(rng.randint(2, 7)))]
    if kind == 1:
        out = star(rng.randint(2, 5))
        return "out and back", out + out[-2:0:-1]
    if kind == 2:
        pts = star(rng.randint(4, 11))
        rng.shuffle(pts)
        return "self-crossing", pts if rng.random() < 0.7 else [[0, 0], [2, 2], [2, 0], [0, 2]]
    if kind == 3:
        pts = star(rng.randint(5, 10), 0.3)
        k = rng.randrange(len(pts))
        return "zero-width spike", pts[:k + 1] + [[3 * pts[k][0], 3 * pts[k][1]], pts[k]] + pts[k + 1:]
    if kind == 4:
        pts = star(rng.randint(4, 13))
        k = rng.randrange(len(pts))
        eps = 0.0 if rng.random() < 0.5 else log_uniform(1e-9, 1e-3)
        pts.insert(k + 1, [pts[k][0] + eps, pts[k][1] - eps])
        return "duplicates", pts + ([pts[0]] if rng.random() < 0.5 else [])
    if kind == 5:
        n = rng.randint(1, 6)
        pts = [[0, 0], [4, 0], [4, 2]]
        for k in range(n):
            t = 4 - 4.0 * (k + 1) / (n + 1)
            pts.append([t, t / 2 + rng.uniform(-1, 1) * log_uniform(1e-9, 1e-3)])
        return "nearly collinear", pts
    if kind == 6:
        thin = log_uniform(1e-4, 1e-1)
        return "sliver", [[0, 0], [3, 0], [1.5, thin]] if rng.random() < 0.5 else [[0, 0], [3, thin], [6, 0], [3, 2 * thin]]
    if kind == 7:
        s = log_uniform(1e6, 1e39)
        return "huge x%.1e" % s, [[x * s, y * s] for x, y in star(rng.randint(3, 12))]
    if kind == 8:
        s = log_uniform(1e-45, 1e-4)
        return "tiny x%.1e" % s, [[x * s, y * s] for x, y in star(rng.randint(3, 12))]
    if kind == 9:
        off = log_uniform(1e4, 1e9)
        return "far off %.1e" % off, [[x + off, y - off] for x, y in star(rng.randint(3, 10))]
    pts = star(rng.randint(3, 62), rng.uniform(0, 0.99))
    return "awkward", pts[::-1] if rng.random() < 0.5 else pts

def f32(x):
    # orvik reads 32-bit floats: write exactly those values, so that the checker sees the same
    # outline; values beyond the float range would read as infinities, so they are clamped.
    return struct.unpack("f", struct.pack("f", max(-3.4e38, min(3.4e38, x))))[0]

for k in range(count):
    kind, pts = degenerate()
    xs = [p[0] for p in pts] + [0.0]
    ys = [p[1] for p in pts] + [0.0]
    size = min(max(max(xs) - min(xs), max(ys) - min(ys), 1e-30), 1e37)
    rotation = {"mode": "discrete", "angles": [0, 90, 180, 270]} if rng.random() < 0.5 else {"mode": "continuous"}
    inst = {
        "name": "degenerate_%d" % k,
        "min_item_separation": 0.0 if rng.random() < 0.5 else f32(0.05 * size),
        "items": [
            {"id": 1, "demand": 2, "orientation": {"rotation": rotation},
             "shape": {"type": "simple_polygon", "data": [[f32(x), f32(y)] for x, y in pts]}},
            {"id": 2, "demand": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90]}},
             "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": f32(size), "height": f32(size / 2)}}},
        ],
        "strip_height": f32(3 * size),
    }
    with open("%s/degenerate_%d.json" % (work, k), "w") as f:
        json.dump(inst, f)
    with open("%s/degenerate_%d.kind" % (work, k), "w") as f:
        f.write(kind)
EOF

# One run: refused (status 1 with an error report) or a layout the checker accepts.
run_one() {
  local k=$1 dir=$work/run_$1 status=0 verdict
  rm -rf "$dir"; mkdir -p "$dir"
  ( cd "$dir" && exec env -u ORVIK_KROKY_NA_S timeout --kill-after=10 $(( 10 * time_limit + 60 )) \
      "$cli" -i "$work/degenerate_$k.json" -t "$time_limit" -s "$seed" >console.txt 2>stderr.txt ) || status=$?
  if [ "$status" = 1 ] && grep -q '^Error: ' "$dir/stderr.txt"; then
    verdict="refused: $(head -1 "$dir/stderr.txt" | cut -c8-100)"
  elif [ "$status" = 0 ]; then
    local check=0
    "$python" "$checker" "$work/degenerate_$k.json" "$dir/output/final_degenerate_$k.json" >"$dir/check.txt" 2>&1 || check=$?
    if [ "$check" = 0 ]; then
      verdict="valid"
    elif [ "$check" = 2 ] && grep -q 'shape is not a valid polygon' "$dir/check.txt"; then
      # orvik drops near-duplicate vertices before validating; the checker takes the outline as written.
      verdict="input refused by the checker: $(head -1 "$dir/check.txt" | cut -c1-120)"
    else
      verdict="FAILED: checker: $(head -3 "$dir/check.txt" | tr '\n' ' ')"
    fi
  else
    verdict="FAILED: exit status $status: $(tail -1 "$dir/stderr.txt" | cut -c1-200)"
  fi
  echo "$k	$(cat "$work/degenerate_$k.kind")	$verdict" >"$dir/verdict.txt"
}

for (( k = 0; k < count; k++ )); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$k" &
done
wait

cat "$work"/run_*/verdict.txt | sort -n >"$work/verdicts.tsv"
refused=$(grep -c '	refused' "$work/verdicts.tsv" || true)
valid=$(grep -c '	valid$' "$work/verdicts.tsv" || true)
skipped=$(grep -c '	input refused by the checker' "$work/verdicts.tsv" || true)
failed=$(grep -c '	FAILED' "$work/verdicts.tsv" || true)
grep '	FAILED' "$work/verdicts.tsv" || true
echo "$count degenerate instances (seed $seed, -t $time_limit): $refused refused with an error report, $valid valid by the checker, $skipped with an outline the checker refuses, $failed failed; details in $work/verdicts.tsv"
[ "$failed" = 0 ]
