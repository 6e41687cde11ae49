#!/usr/bin/env bash
# Each module must export exactly module_start and module_stop, and import nothing of the C++
# library (its allocations must be the module's own).
set -euo pipefail
status=0
for so in "$@"; do
  syms=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TtWiDdBbRrVv]$/ {print $3}' | sort | tr '\n' ' ')
  if [ "$syms" != "module_start module_stop " ]; then
    echo "$so exports: $syms" >&2
    status=1
  elif nm -D --undefined-only "$so" | grep -q 'GLIBCXX\|CXXABI'; then
    echo "$so imports the C++ library:" >&2
    nm -D --undefined-only "$so" | grep 'GLIBCXX\|CXXABI' | head -5 >&2
    status=1
  else
    echo "$so: exports module_start module_stop"
  fi
done
exit $status
