#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it as a new user would:
# hifus from a folder without a mass table, with the user's own table, its
# --version against git, and the core library from another CMake project.
# With "web", hifus-web too: started from the prefix, it answers a run.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR [CONSUMER_CXX_FLAGS [web]]
set -euo pipefail
cmake=$1 build=$2 source=$3 consumer_flags=${4:-} web=${5:-}

scratch=$(realpath "$(mktemp -d)")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
  cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

for file in bin/hifus bin/hifus-plot; do
  [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
cmp -s "$prefix/share/hifus/Mexcess95.dat" "$source/data/Mexcess95.dat" || fail "share/hifus/Mexcess95.dat differs"
for file in share/doc/hifus/README.md include/hifus/driver/run.hpp lib/cmake/hifus/hifusConfig.cmake; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# No table in the working directory: the installed one, named on stderr. The
# Q-value of 16O + 208Pb is the README's example, made with that table.
mkdir "$scratch/anywhere"
cd "$scratch/anywhere"
echo 16 8 208 82 | "$prefix/bin/hifus" >out 2>err || fail "hifus failed: $(cat err)"
grep -qx 'Q=    -46.4894' out || fail "Q-value with the installed table: $(grep '^Q=' out)"
expected="hifus: no Mexcess95.dat in the working directory; using $prefix/share/hifus/Mexcess95.dat"
[ "$(cat err)" = "$expected" ] || fail "stderr with the installed table: $(cat err)"

# The user's own table wins, without a note (its absent neighbours of the
# excitation functions are warned about): -4.737 - 21.763 - 19.989 = -46.489.
printf '16 8 0 -4.737\n208 82 0 -21.763\n224 90 0 19.989\n' >Mexcess95.dat
echo 16 8 208 82 | "$prefix/bin/hifus" >out 2>err || fail "hifus failed with its own table: $(cat err)"
grep -qx 'Q=    -46.4890' out || fail "Q-value with the user's table: $(grep '^Q=' out)"
! grep -q 'hifus: no Mexcess95.dat' err || fail "stderr with the user's table: $(cat err)"

version=$("$prefix/bin/hifus" --version)
[[ $version =~ ^hifus\ [0-9]+\.[0-9]+\.[0-9]+\ \(commit\ (.+)\)$ ]] || fail "--version printed: $version"
commit=${BASH_REMATCH[1]}
if git -C "$source" rev-parse HEAD >/dev/null 2>&1; then
  [ "$(git -C "$source" rev-parse "$commit^{commit}" 2>/dev/null)" = "$(git -C "$source" rev-parse HEAD)" ] ||
    fail "--version names $commit, the source tree is at $(git -C "$source" rev-parse --short HEAD)"
else
  [ "$commit" = unknown ] || fail "--version names $commit outside a git checkout"
fi
"$prefix/bin/hifus-plot" --help >/dev/null || fail "hifus-plot --help failed"

# hifus-web from the prefix, on a port the system picks, stopped by its PID.
# Its Q of 16O + 208Pb is the default table's, at full precision (the
# README's hifus-scan example prints the same -46.48935500000002).
if [ "$web" = web ]; then
  [ -x "$prefix/bin/hifus-web" ] || fail "bin/hifus-web is not installed as a program"
  env -u PYTHONPATH "$prefix/bin/hifus-web" --port 0 >"$scratch/web.out" 2>"$scratch/web.err" &
  web_pid=$!
  for _ in $(seq 100); do grep -q serving "$scratch/web.out" && break; sleep 0.1; done
  url=$(sed -n 's/^hifus-web: serving \(http:[^ ]*\) .*/\1/p' "$scratch/web.out")
  answer=$(python3 -c '
import sys, urllib.request
print(urllib.request.urlopen(sys.argv[1] + "api/run?reaction=16O%2B208Pb", timeout=60).read().decode())' "$url" \
    2>&1) || answer="no answer: $answer"
  kill "$web_pid"; wait "$web_pid" 2>/dev/null || true
  [ -n "$url" ] || fail "hifus-web did not start: $(cat "$scratch/web.err")"
  [[ $answer == *'"Q":-46.48935500000002,'* ]] || fail "hifus-web answered: ${answer:0:300}"
fi

# hifus-fit, where the build has the Python module: from the installed prefix
# alone (no PYTHONPATH), on a measured excitation function. Not in a sanitized
# build (consumer flags given): its module loads only with the runtimes preloaded.
if [ -f "$build/hifus-fit" ] && [ -z "$consumer_flags" ]; then
  [ -x "$prefix/bin/hifus-fit" ] || fail "bin/hifus-fit is not installed as a program"
  env -u PYTHONPATH "$prefix/bin/hifus-fit" "$source/validation/data/16O+154Sm.csv" --model default \
    --free dB,gamma --out fit >out 2>err || fail "hifus-fit failed: $(cat err)"
  for file in report.md data-points.csv barrier-distribution.csv model-curves.csv fit-results.csv \
              cross-sections.png cross-sections.pdf barrier-distribution.png log-slope.pdf; do
    [ -s "fit/$file" ] || fail "hifus-fit wrote no fit/$file"
  done
  # Coupled channels with the band of 154Sm from the installed table of
  # collective states and hifus.cc's default numerics (the shipped example: 5
  # channels; the table's whole structure, 30 channels, costs minutes per fit).
  env -u PYTHONPATH "$prefix/bin/hifus-fit" "$source/validation/data/16O+154Sm.csv" --model cc \
    --cc "$source/examples/16O+154Sm-band.toml" --out fit-cc >out 2>err || fail "hifus-fit --model cc failed: $(cat err)"
  for file in report.md model-curves.csv fit-results.csv cross-sections.png barrier-distribution.pdf \
              log-slope.png; do
    [ -s "fit-cc/$file" ] || fail "hifus-fit --model cc wrote no fit-cc/$file"
  done
  grep -q "sigma_reference_mb" fit-cc/model-curves.csv || fail "hifus-fit --model cc drew no default model beside it"
fi

# Another project links the installed core library: the example of
# docs/cpp-api.md, its CMakeLists.txt and main.cpp as the page shows them.
mkdir "$scratch/consumer"
block() { awk -v fence="$1" '$0 == fence { inside = 1; next } inside && $0 == "```" { exit } inside' \
  "$source/docs/cpp-api.md"; }
block '```cmake' >"$scratch/consumer/CMakeLists.txt"
block '```cpp' >"$scratch/consumer/main.cpp"
[ -s "$scratch/consumer/CMakeLists.txt" ] && [ -s "$scratch/consumer/main.cpp" ] ||
  fail "docs/cpp-api.md has no cmake and cpp example"
"$cmake" -S "$scratch/consumer" -B "$scratch/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$consumer_flags" >"$scratch/consumer.log" 2>&1 &&
  "$cmake" --build "$scratch/consumer/build" >>"$scratch/consumer.log" 2>&1 || {
  cat "$scratch/consumer.log" >&2; fail "the example of docs/cpp-api.md does not build"; }
"$scratch/consumer/build/barrier" "$prefix/share/hifus/Mexcess95.dat" >example 2>example.err ||
  fail "the example failed: $(cat example.err)"
# The same numbers as the installed program: the console's barrier line (3F12.4),
# its Q-value (the README's), and the summary's B0 and Q at full precision.
rm -f Mexcess95.dat
echo 16 8 208 82 | "$prefix/bin/hifus" >out 2>/dev/null || fail "hifus failed"
read -r b0 r0 hw <<<"$(sed -n 's/^FUSION BARRIER: B0, R0, hw0=//p' out)"
grep -qx "B0, R0, hw0 = $b0 MeV, $r0 fm, $hw MeV/fm^2" example ||
  fail "the example's barrier: $(grep '^B0' example), the program's: $b0 $r0 $hw"
grep -qx 'Q = -46.4894 MeV' example || fail "the example's Q: $(grep '^Q =' example)"
for column in B0 Q; do
  value=$(awk -F, -v name="$column" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) k = i } NR == 2 { print $k }' \
    hifus-summary.csv)
  grep -qx "$column = $value MeV" example || fail "the example's $column is not the summary's $value"
done
[ "$(grep -c '^sigma_fus(' example)" = 3 ] || fail "the example printed no three cross sections"
echo "install test: passed"
