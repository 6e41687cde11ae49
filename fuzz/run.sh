#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own tree, writes their seeds, runs each target
# for a while and prints a summary: per target the runs, the coverage reached and what was
# found (crashes, inputs over the time limit, allocations over the memory limit, fired checks
# that are not on the list fuzz/allowed_checks.txt). Each target's input length and time limit
# are its line of fuzz/limits.txt.
#
# usage: fuzz/run.sh [SECONDS_PER_TARGET] [PARALLEL_TARGETS] [BUILD_JOBS]
# The environment may name the compiler (FUZZ_CXX, FUZZ_CC) and the targets (FUZZ_TARGETS,
# every source fuzz/<target>_fuzz.cpp by default).
set -u
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-30}
PARALLEL=${2:-1}
BUILD_JOBS=${3:-4}
CXX_BIN=${FUZZ_CXX:-clang++-16}
CC_BIN=${FUZZ_CC:-clang-16}
BUILD=build/fuzz
INSTALL_HINT="apt-get install clang-16 libclang-rt-16-dev"

if ! command -v "$CXX_BIN" >/dev/null 2>&1; then
    echo "make fuzz: $CXX_BIN not found; clang 16 or newer with its libFuzzer runtime is needed: $INSTALL_HINT" >&2
    exit 2
fi
runtime_dir=$("$CXX_BIN" -print-runtime-dir 2>/dev/null)
if ! ls "$runtime_dir"/libclang_rt.fuzzer*.a >/dev/null 2>&1; then
    echo "make fuzz: the libFuzzer runtime of $CXX_BIN is missing: $INSTALL_HINT" >&2
    exit 2
fi

cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$CXX_BIN" -DCMAKE_C_COMPILER="$CC_BIN" >/dev/null || exit 1
cmake --build "$BUILD" -j "$BUILD_JOBS" || exit 1
# Every target of fuzz/ (the build lists them), unless the environment names some.
TARGETS=${FUZZ_TARGETS:-$(cat "$BUILD/targets.txt")}

rm -rf "$BUILD/seeds"
"$BUILD/kovra-fuzz-seeds" "$BUILD/seeds" || exit 1

# Stacks with names (also for the leak suppressions of the library's own blocks).
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer)}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

# A target's longest input and time limit: its line of fuzz/limits.txt, or the line "*".
limits_of() {
    awk -v t="$1" '$1 !~ /^#/ && NF >= 3 { if ($1 == t) { print $2, $3; found = 1; exit } if ($1 == "*") d = $2 " " $3 }
                   END { if (!found) print d }' fuzz/limits.txt
}

run_one() {
    local t=$1
    local corpus=$BUILD/corpus/$t artifacts=$BUILD/artifacts/$t
    mkdir -p "$corpus" "$artifacts" "$BUILD/seeds/$t"
    local max_len timeout
    read -r max_len timeout < <(limits_of "$t")
    # -close_fd_mask=3 keeps the readers' own messages (on standard error) out of the log; the
    # reports of fired checks and of the sanitizers stay in it. A fired check that is not on the
    # list of allowed ones stops the input, so that its artifact is kept.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$BUILD/fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" \
        -timeout="${timeout:-5}" -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len="${max_len:-65536}" \
        -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$artifacts/" "$corpus" "$BUILD/seeds/$t" \
        >"$BUILD/$t.log" 2>&1
    echo $? >"$BUILD/$t.rc"
}
export -f run_one limits_of
export BUILD SECONDS_PER_TARGET
rm -rf "$BUILD"/artifacts
echo "fuzzing $(echo $TARGETS | wc -w) targets for ${SECONDS_PER_TARGET} s each, $PARALLEL at a time"
printf '%s\n' $TARGETS | xargs -P "$PARALLEL" -I{} bash -c 'run_one {}'

status=0
printf '\n%-22s %12s %8s %8s %8s %9s %6s %7s %8s  %s\n' target runs cov ft crashes timeouts ooms checks allowed artifact
for t in $TARGETS; do
    log=$BUILD/$t.log
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
    timeouts=$(grep -c 'ALARM: working on the last Unit' "$log")
    ooms=$(grep -c 'ERROR: libFuzzer: out-of-memory' "$log")
    # Checks of the library or the module (fuzz/fuzz_common.cpp): those that stopped the input,
    # and the distinct allowed ones, which went on.
    checks=$(grep -c 'fuzz: check fired' "$log")
    allowed=$(grep -c 'fuzz: allowed check' "$log")
    crashes=$(grep -c -E 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer)|runtime error:' "$log")
    # The abort of a fired check is not counted again as a crash.
    [ "$checks" = 0 ] && crashes=$((crashes + $(grep -c 'ERROR: libFuzzer: deadly signal' "$log")))
    artifact=$(ls "$BUILD/artifacts/$t" 2>/dev/null | head -1)
    rc=$(cat "$BUILD/$t.rc" 2>/dev/null || echo 1)
    if [ "$rc" != 0 ] || [ -n "$artifact" ]; then
        status=1
        [ "$crashes$timeouts$ooms$checks" = 0000 ] && crashes=1
    fi
    printf '%-22s %12s %8s %8s %8s %9s %6s %7s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$crashes" "$timeouts" \
        "$ooms" "$checks" "$allowed" "${artifact:+$BUILD/artifacts/$t/$artifact}"
    grep -h -A1 'fuzz: check fired' "$log" | head -2 | sed 's/^/    /'
done
[ $status = 0 ] && echo "fuzz: nothing found" || echo "fuzz: findings above (logs in $BUILD/<target>.log)"
exit $status
