#!/usr/bin/env bash
# Source coverage of the fuzz targets: builds every target of fuzz/ with clang's source-based
# coverage (in a tree of its own, build/fuzz-cov), runs each once over its seeds and its
# corpus (build/fuzz/corpus/<target>, unless --seeds-only) with -runs=0, merges the profiles
# and prints, from the merged coverage, the functions run of the total per source file and per
# top folder (template instantiations counted apart), for the files named (the files of the
# load paths by default) and the folders port, cs, sdk, arcade, fw and platform.
#
# usage: fuzz/coverage.sh [--tree DIR] [--build DIR] [--seeds-only] [--jobs N] [--parallel N]
#                         [--function NAME]... [FILE]...
#   --tree DIR       the source tree measured (default: this one); a scratch worktree of an
#                    older commit measures that commit with this script
#   --build DIR      the coverage build tree (default: DIR/build/fuzz-cov)
#   --seeds-only     the seeds alone, no corpus
#   --jobs N         build jobs (default 4); --parallel N: targets run at a time (default 2)
#   --function NAME  also prints the entry count of each function whose name contains NAME
#   FILE             a source path from the tree's top (several may be given)
# The full table (every file) is kept in the build tree as coverage.tsv.
set -u
HERE=$(cd "$(dirname "$0")/.." && pwd)
TREE=$HERE
BUILD=
SEEDS_ONLY=0
JOBS=4
PARALLEL=2
FUNCTIONS=()
FILES=()
while [ $# -gt 0 ]; do
    case $1 in
    --tree) TREE=$(cd "$2" && pwd) || exit 2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --seeds-only) SEEDS_ONLY=1; shift ;;
    --jobs) JOBS=$2; shift 2 ;;
    --parallel) PARALLEL=$2; shift 2 ;;
    --function) FUNCTIONS+=("$2"); shift 2 ;;
    -*) sed -n '2,/^set -u/p' "$0" | sed '$d' >&2; exit 2 ;;
    *) FILES+=("$1"); shift ;;
    esac
done
BUILD=${BUILD:-$TREE/build/fuzz-cov}
mkdir -p "$BUILD" && BUILD=$(cd "$BUILD" && pwd)
[ ${#FILES[@]} -gt 0 ] || FILES=(
    arcade/src/sound/sound.cpp arcade/src/objset/objset_db.cpp arcade/src/item/chritm_table.cpp
    arcade/src/match/trace_recorder.cpp arcade/src/auth3d/auth3d_manager.cpp arcade/src/item/gm_itm_table.cpp
    arcade/src/motion/mot_db.cpp arcade/src/motion/mothead.cpp arcade/src/score/game_score_setting.cpp
    arcade/src/render/shader.cpp cs/licence/lc_data.cpp arcade/src/cloth/field_coli.cpp
    arcade/src/training/trn_cmd_file.cpp arcade/src/aidata/ai_text_file.cpp arcade/src/motion/bone_data.cpp
    cs/term/term_replay.cpp cs/option/option_setting.cpp arcade/src/match/match_resources.cpp
    arcade/src/training/trn_cmd_judge.cpp)

CXX_BIN=${FUZZ_CXX:-clang++-16}
CC_BIN=${FUZZ_CC:-clang-16}
PROFDATA=${LLVM_PROFDATA:-llvm-profdata-16}
COV=${LLVM_COV:-llvm-cov-16}
for tool in "$CXX_BIN" "$PROFDATA" "$COV"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fuzz coverage: $tool not found: apt-get install clang-16 libclang-rt-16-dev llvm-16" >&2
        exit 2
    fi
done

# The fuzz build with coverage on top of its own flags (the sanitizers stay, so that the
# targets run as under make fuzz).
COVERAGE="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$TREE/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$CXX_BIN" -DCMAKE_C_COMPILER="$CC_BIN" \
    -DCMAKE_CXX_FLAGS="$COVERAGE" -DCMAKE_C_FLAGS="$COVERAGE" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" -DCMAKE_SHARED_LINKER_FLAGS="-fprofile-instr-generate" \
    >/dev/null || exit 1
cmake --build "$BUILD" -j "$JOBS" >"$BUILD/build.log" 2>&1 || { tail -20 "$BUILD/build.log" >&2; exit 1; }
TARGETS=${FUZZ_TARGETS:-$(cat "$BUILD/targets.txt")}

rm -rf "$BUILD/seeds" "$BUILD/profiles"
mkdir -p "$BUILD/profiles"
# The seed writer is instrumented too: its profile is kept apart, out of the measurement.
LLVM_PROFILE_FILE="$BUILD/seed-writer.profraw" "$BUILD/kovra-fuzz-seeds" "$BUILD/seeds" >/dev/null 2>&1 || { echo "fuzz coverage: the seeds were not written" >&2; exit 1; }

# A target's longest input, as make fuzz gives it (the tree's fuzz/limits.txt, else 64 KiB).
max_len_of() {
    local limits=$TREE/fuzz/limits.txt
    [ -f "$limits" ] || { echo 65536; return; }
    awk -v t="$1" '$1 !~ /^#/ && NF >= 3 { if ($1 == t) { print $2; found = 1; exit } if ($1 == "*") d = $2 }
                   END { if (!found) print d }' "$limits"
}

run_target() {
    local t=$1
    local dirs=("$BUILD/seeds/$t")
    [ "$SEEDS_ONLY" = 1 ] || [ ! -d "$TREE/build/fuzz/corpus/$t" ] || dirs+=("$TREE/build/fuzz/corpus/$t")
    mkdir -p "$BUILD/seeds/$t"
    local max_len
    max_len=$(max_len_of "$t")
    # Checks go on (each is reported once) and leaks are not looked for: only what ran counts.
    export FUZZ_STOP_ON_CHECK=0 ASAN_OPTIONS=detect_leaks=0
    LLVM_PROFILE_FILE="$BUILD/profiles/$t-%p.profraw" "$BUILD/fuzz_$t" -runs=0 -max_len="$max_len" -timeout=30 \
        -close_fd_mask=3 "${dirs[@]}" >"$BUILD/$t.log" 2>&1 && return
    # An input that stops the target loses the profile of the whole run: each input on its own.
    echo "fuzz coverage: $t stopped on an input; its inputs are run one at a time" >&2
    rm -f "$BUILD/profiles/$t"-*.profraw
    find "${dirs[@]}" -type f | while read -r input; do
        LLVM_PROFILE_FILE="$BUILD/profiles/$t-%p.profraw" "$BUILD/fuzz_$t" -runs=0 -max_len="$max_len" \
            -timeout=30 -close_fd_mask=3 "$input" >>"$BUILD/$t.log" 2>&1
    done
}
export -f run_target max_len_of
export BUILD TREE SEEDS_ONLY
printf '%s\n' $TARGETS | xargs -P "$PARALLEL" -I{} bash -c 'run_target {}'

"$PROFDATA" merge -sparse "$BUILD"/profiles/*.profraw -o "$BUILD/merged.profdata" || exit 1
objects=()
for t in $TARGETS; do
    if [ ${#objects[@]} -eq 0 ]; then objects=("$BUILD/fuzz_$t"); else objects+=(-object "$BUILD/fuzz_$t"); fi
done
objects+=(-object "$BUILD/libfuzz_platform.so")
"$COV" export -summary-only -instr-profile "$BUILD/merged.profdata" "${objects[@]}" >"$BUILD/coverage.json" || exit 1

python3 - "$BUILD/coverage.json" "$TREE" "$BUILD/coverage.tsv" "${FILES[@]}" <<'EOF'
import json, os, sys
summary, tree, table = sys.argv[1], sys.argv[2].rstrip('/') + '/', sys.argv[3]
wanted = sys.argv[4:]
files = {}
for data in json.load(open(summary))['data']:
    for f in data['files']:
        name = f['filename']
        name = name[len(tree):] if name.startswith(tree) else os.path.normpath(name)
        s = f['summary']
        files[name] = (s['functions']['covered'], s['functions']['count'],
                       s['instantiations']['covered'], s['instantiations']['count'])
with open(table, 'w') as out:
    out.write('file\tfunctions run\tfunctions\tinstantiations run\tinstantiations\n')
    for name in sorted(files):
        out.write(name + '\t' + '\t'.join(map(str, files[name])) + '\n')
print('%-48s %14s %18s' % ('file', 'functions run', 'instantiations run'))
for name in wanted:
    run, total, irun, itotal = files.get(name, (0, 0, 0, 0))
    note = '' if name in files else '  (not in any target)'
    print('%-48s %6d / %-6d %8d / %-8d%s' % (name, run, total, irun, itotal, note))
print()
print('%-48s %14s %18s' % ('folder', 'functions run', 'instantiations run'))
for folder in ('port', 'cs', 'sdk', 'arcade', 'fw', 'platform'):
    rows = [v for k, v in files.items() if k.startswith(folder + '/')]
    print('%-48s %6d / %-6d %8d / %-8d' % (folder + '/', sum(r[0] for r in rows), sum(r[1] for r in rows),
                                            sum(r[2] for r in rows), sum(r[3] for r in rows)))
rows = list(files.values())
print('%-48s %6d / %-6d %8d / %-8d' % ('all', sum(r[0] for r in rows), sum(r[1] for r in rows),
                                        sum(r[2] for r in rows), sum(r[3] for r in rows)))
EOF

# Entry counts of the functions asked for (names as the profile keeps them, demangled).
for name in "${FUNCTIONS[@]}"; do
    echo
    echo "functions containing '$name' (entry counts):"
    "$PROFDATA" show -all-functions -counts "$BUILD/merged.profdata" 2>/dev/null |
        awk '/^  [^ ].*:$/ { fn = substr($0, 3, length($0) - 3) } /Function count:/ { print $3 "\t" fn }' |
        c++filt | awk -F'\t' -v n="$name" 'index($2, n) { printf "  %10s  %s\n", $1, $2; found = 1 }
                                            END { if (!found) print "  none in any target'"'"'s profile (never linked or never run)" }' |
        sort -k2 -u
done
