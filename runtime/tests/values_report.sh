#!/bin/bash
# The value layer's answers to every case, native and in the WebAssembly module under node:
# they must be equal. Each report is a hash of each 256 cases; where they differ, both are
# written again case by case and the first differences shown.
# Usage: values_report.sh NATIVE NODE MODULE_JS DIR
set -euo pipefail
native=$1 node=$2 module=$3 dir=$4
mkdir -p "$dir"
"$native" "$dir/native.txt"
"$node" "$module" "$dir/wasm.txt"
if ! cmp -s "$dir/native.txt" "$dir/wasm.txt"; then
  "$native" "$dir/native-full.txt" --full
  "$node" "$module" "$dir/wasm-full.txt" --full
  echo "the builds answer differently (native < > wasm):"
  diff "$dir/native-full.txt" "$dir/wasm-full.txt" | head -20 || true
  exit 1
fi
echo "$(wc -l <"$dir/native.txt") blocks of 256 cases: the same on both builds"
