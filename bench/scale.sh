#!/usr/bin/env bash
# Scale benchmark: generates instances of a few shapes (L-shape, rectangle, triangle, hexagon,
# star) with 100, 1,000, 5,000 and 10,000 items, runs orvik-cli on each with 1 and 3 separator
# workers under a step budget that ends the run soon after the first feasible layout, one run at
# a time, and prints a Markdown table of the time to the first feasible layout, the whole run
# and the peak resident memory.
#
#   bench/scale.sh [options]
#
#   --items N[,N...]        item counts (default 100,1000,5000,10000)
#   --workers W[,W...]      separator worker counts (default 1,3)
#   -e STEPS                exploration step budget (default 1: one separator iteration on the
#                           constructive layout, then one strip shrink); the compression phase
#                           gets none
#   -s SEED                 seed of every run (default 1)
#   --timeout SECONDS       a run that takes longer is stopped and reported (default 600)
#   --build DIR             build directory for orvik-cli, built in Release (default: build)
#   --cli PATH              use this orvik-cli instead of building one
#   --work DIR              where the instances and working directories go (default: a new
#                           temporary directory)
#
# Each run is `ORVIK_KROKY_NA_S=1 orvik-cli -i INSTANCE -e STEPS -c 0 -s SEED --workers W`.
# "first feasible" is the time from the start of the process to the log line "[EXPL] starting
# optimization ...", written once the constructive layout is built, the exploration separator
# (tracker and worker copies) is set up and the layout is reported; "constructive" is the part of
# it after "[MAIN] loaded instance ...". "iteration" is the time of the exploration's first
# separation (one iteration on the feasible layout: from its "[SEP] separating" line to its
# "[SEP] finished" line). Peak RSS is the maximum resident set size of the process (getrusage).
# "tracker" is the size of one collision tracker, 8 bytes per item pair and per item:
# n(n+1)/2 x 8 + n x 8 bytes; while the separator runs, workers + 2 of them are alive (the
# master's, one per worker, and the copy kept with the best layout of the separation), with
# -e 0 (no separation) workers + 1.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
python=$(command -v python3 || true)

items=100,1000,5000,10000
workers=1,3
expl_steps=1
seed=1
timeout=600
build_dir=$repo/build
cli=
work=

usage() { sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
need() { [ $# -ge 2 ] || { echo "scale.sh: $1 needs a value" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case $1 in
    --items) need "$@"; items=$2; shift 2 ;;
    --workers) need "$@"; workers=$2; shift 2 ;;
    -e) need "$@"; expl_steps=$2; shift 2 ;;
    -s) need "$@"; seed=$2; shift 2 ;;
    --timeout) need "$@"; timeout=$2; shift 2 ;;
    --build) need "$@"; build_dir=$(realpath -m "$2"); shift 2 ;;
    --cli) need "$@"; cli=$(realpath "$2"); shift 2 ;;
    --work) need "$@"; work=$(realpath -m "$2"); shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "scale.sh: unknown option $1" >&2; usage 2 ;;
  esac
done
for v in ${items//,/ } ${workers//,/ } "$expl_steps" "$seed" "$timeout"; do
  [[ $v =~ ^[0-9]+$ ]] || { echo "scale.sh: not a whole number: $v" >&2; exit 2; }
done
[ -n "$python" ] || { echo "scale.sh: python3 is needed on PATH" >&2; exit 2; }

if [ -z "$cli" ]; then
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j 6 --target orvik-cli >/dev/null
  cli=$build_dir/orvik-cli
fi
[ -x "$cli" ] || { echo "scale.sh: no orvik-cli at $cli" >&2; exit 2; }
[ -n "$work" ] || work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-scale.XXXXXX")
mkdir -p "$work"

echo "scale.sh: items $items, workers $workers, ORVIK_KROKY_NA_S=1 -e $expl_steps -c 0 -s $seed, in $work" >&2
echo "scale.sh: load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

"$python" - "$cli" "$work" "$items" "$workers" "$expl_steps" "$seed" "$timeout" <<'EOF'
import json, math, os, subprocess, sys, time

cli, work, items, workers, expl_steps, seed, timeout = sys.argv[1:8]
items = [int(n) for n in items.split(",")]
workers = [int(w) for w in workers.split(",")]

# (name, outline, rotations in degrees); areas 2 to 3.5 so that every shape takes part.
star = []
for k in range(10):
    r = 1.0 if k % 2 == 0 else 0.45
    a = math.pi / 2 + k * math.pi / 5
    star.append([round(r * math.cos(a), 6), round(r * math.sin(a), 6)])
hexagon = [[round(math.cos(k * math.pi / 3), 6), round(math.sin(k * math.pi / 3), 6)] for k in range(6)]
shapes = [
    ("L", [[0, 0], [2, 0], [2, 0.8], [0.8, 0.8], [0.8, 2], [0, 2]], [0, 90, 180, 270]),
    ("rect", [[0, 0], [2, 0], [2, 1], [0, 1]], [0, 90]),
    ("triangle", [[0, 0], [2.5, 0], [0, 1.8]], [0, 90, 180, 270]),
    ("hexagon", hexagon, [0, 30]),
    ("star", star, [0, 36]),
]

def area(poly):
    return 0.5 * abs(sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(poly, poly[1:] + poly[:1])))

def instance(n):
    demands = [n // len(shapes) + (1 if k < n % len(shapes) else 0) for k in range(len(shapes))]
    total_area = sum(d * area(s[1]) for d, s in zip(demands, shapes))
    # A strip about four times as wide as high at 70 % density.
    height = round(math.sqrt(total_area / (0.7 * 4.0)), 1)
    return {
        "name": "scale%d" % n,
        "min_item_separation": 0.0,
        "items": [
            {"id": k, "orientation": {"rotation": {"mode": "discrete", "angles": rot}},
             "shape": {"type": "simple_polygon", "data": poly}, "demand": d}
            for k, ((_, poly, rot), d) in enumerate(zip(shapes, demands)) if d > 0
        ],
        "strip_height": max(height, 2.5),
    }

def run(n, w, path):
    rundir = os.path.join(work, "scale%d-w%d" % (n, w))
    os.makedirs(rundir, exist_ok=True)
    env = dict(os.environ, ORVIK_KROKY_NA_S="1")
    cmd = [cli, "-i", path, "-e", expl_steps, "-c", "0", "-s", seed, "--workers", str(w)]
    r = {"items": n, "workers": w, "loaded": None, "feasible": None, "iteration": None,
         "seconds": None, "rss_mb": None, "status": None, "density": None}
    sep_start = None
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=rundir, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    with open(os.path.join(rundir, "console.txt"), "wb") as console:
        for line in proc.stdout:
            now = time.monotonic() - start
            console.write(line)
            text = line.decode("utf-8", "replace")
            if r["loaded"] is None and "[MAIN] loaded instance" in text:
                r["loaded"] = now
            elif r["feasible"] is None and "[EXPL] starting optimization" in text:
                r["feasible"] = now
            elif sep_start is None and "[SEP] separating at width" in text:
                sep_start = now
            elif r["iteration"] is None and sep_start is not None and "[SEP] finished" in text:
                r["iteration"] = now - sep_start
            if now > float(timeout) and proc.poll() is None:
                proc.kill()
    _, status, usage = os.wait4(proc.pid, 0)
    r["seconds"] = time.monotonic() - start
    r["status"] = os.waitstatus_to_exitcode(status)
    r["rss_mb"] = usage.ru_maxrss / 1024.0  # kilobytes on Linux
    try:
        r["density"] = json.load(open(os.path.join(rundir, "output", "final_scale%d.json" % n)))["solution"]["density"]
    except (OSError, ValueError, KeyError):
        pass
    return r

def fmt(x, digits=2):
    return "-" if x is None else "%.*f" % (digits, x)

print("| items | workers | first feasible s | constructive s | iteration s | whole run s | peak RSS MB | tracker MB | (workers + 2) x tracker MB | exit |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
for n in items:
    path = os.path.join(work, "scale%d.json" % n)
    with open(path, "w") as f:
        json.dump(instance(n), f)
    tracker_mb = (n * (n + 1) // 2 * 8 + n * 8) / 2 ** 20
    for w in workers:
        r = run(n, w, path)
        constructive = r["feasible"] - r["loaded"] if r["feasible"] is not None and r["loaded"] is not None else None
        print("| %d | %d | %s | %s | %s | %s | %.0f | %.1f | %.0f | %s |" % (
            n, w, fmt(r["feasible"]), fmt(constructive), fmt(r["iteration"], 3), fmt(r["seconds"]), r["rss_mb"],
            tracker_mb, (w + 2) * tracker_mb, r["status"]), flush=True)
        print("  %s: %s" % (os.path.basename(path), json.dumps(r)), file=sys.stderr)
EOF
echo "scale.sh: load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
