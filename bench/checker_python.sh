# Sourced by the benchmark scripts that run the independent checker: sets `python` to the first
# python3 on PATH that has shapely (the checker needs it), else to the first python3 on PATH, else
# to nothing.
python=
for candidate in $(type -ap python3); do
  [ -n "$python" ] || python=$candidate
  if "$candidate" -c 'import shapely' 2>/dev/null; then python=$candidate; break; fi
done
