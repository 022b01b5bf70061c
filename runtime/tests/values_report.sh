#!/bin/bash
# The value layer's answers to every case, native and in the WebAssembly module under node:
# they must be equal. Usage: values_report.sh NATIVE NODE MODULE_JS DIR
set -euo pipefail
native=$1 node=$2 module=$3 dir=$4
mkdir -p "$dir"
"$native" "$dir/native.txt"
"$node" "$module" "$dir/wasm.txt"
if ! cmp -s "$dir/native.txt" "$dir/wasm.txt"; then
  echo "the builds answer differently (native < > wasm):"
  diff "$dir/native.txt" "$dir/wasm.txt" | head -20 || true
  exit 1
fi
echo "$(wc -l <"$dir/native.txt") cases: the same on both builds"
