#!/usr/bin/env python3
"""Sums the durations in a build tree's .ninja_log: job-seconds per group of outputs.

    tools/ninja_times.py build/optimized-asan            # per group
    tools/ninja_times.py build/optimized-asan --top 20   # and the slowest steps

A group is the target and the source folder of an object ("kovra-tests: tests/sdk"), or
"link" and "other" for the rest. Only the last build of each output counts (a rebuild
replaces the earlier entry), and only outputs the tree still builds (a batch of an earlier
batch size, which the log keeps, does not), and the wall time is the span from the first
start to the last end.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys


def read_log(path):
    entries = {}
    with open(path) as f:
        header = f.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{path}: not a ninja log")
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 4:
                continue
            start, end, output = int(parts[0]), int(parts[1]), parts[3]
            # A later entry for the same output is a newer build of it.
            entries[output] = (start, end, parts[4] if len(parts) > 4 else "")
    # A step with several outputs (byproducts) is one entry per output: count it once.
    seen, unique = set(), {}
    for output, (start, end, cmd) in entries.items():
        if (start, end, cmd) not in seen:
            seen.add((start, end, cmd))
            unique[output] = (start, end)
    return unique


def current_outputs(build_dir):
    """The outputs of the tree's build graph, or None when ninja cannot tell."""
    ninja = shutil.which("ninja")
    if not ninja:
        return None
    try:
        listing = subprocess.run([ninja, "-C", build_dir, "-t", "targets", "all"], check=True,
                                 capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return {line.rsplit(": ", 1)[0] for line in listing.splitlines() if ": " in line}


def group_of(output):
    m = re.match(r"(?:.*/)?CMakeFiles/([^/]+)\.dir/(.*)$", output)
    if m:
        target, rest = m.group(1), m.group(2)
        if rest.endswith((".gch", ".pch")) or "cmake_pch" in rest:
            return f"{target}: precompiled header"
        if rest.endswith(".o"):
            if "Unity/" in rest:
                return f"{target}: unity batches"
            folder = os.path.dirname(rest)
            # Two levels are enough to tell the areas apart.
            folder = "/".join(folder.split("/")[:2]) or "."
            return f"{target}: {folder}"
    if output.endswith((".so", ".a")) or "." not in os.path.basename(output):
        return "link"
    return "other"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--top", type=int, default=0, help="also list the N slowest steps")
    args = ap.parse_args()
    entries = read_log(os.path.join(args.build_dir, ".ninja_log"))
    outputs = current_outputs(args.build_dir)
    if outputs is not None:
        entries = {o: e for o, e in entries.items() if o in outputs}
    if not entries:
        sys.exit("empty log")
    groups = {}
    for output, (start, end) in entries.items():
        g = group_of(output)
        n, total = groups.get(g, (0, 0))
        groups[g] = (n + 1, total + end - start)
    total = sum(t for _, t in groups.values())
    span = max(e for _, e in entries.values()) - min(s for s, _ in entries.values())
    for g, (n, t) in sorted(groups.items(), key=lambda kv: -kv[1][1]):
        print(f"{t / 1000:9.1f} s {n:5d}  {g}")
    print(f"{total / 1000:9.1f} s {len(entries):5d}  job-seconds in all; wall {span / 1000:.1f} s")
    if args.top:
        print()
        slowest = sorted(entries.items(), key=lambda kv: kv[1][0] - kv[1][1])[: args.top]
        for output, (start, end) in slowest:
            print(f"{(end - start) / 1000:9.1f} s  {output}")


if __name__ == "__main__":
    main()
