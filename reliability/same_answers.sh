#!/bin/bash
# The random runs of every program, several seeds, replayed on the native headless host and in
# the WebAssembly module under node: what the user saw after every step must be the same.
# Usage: same_answers.sh RECORD REPLAY NODE REPLAY_JS DIR
set -euo pipefail
record=$1 replay=$2 node=$3 replay_js=$4 dir=$5
seeds=${SAME_ANSWERS_SEEDS:-4} steps=${SAME_ANSWERS_STEPS:-500}
rm -rf "$dir"
mkdir -p "$dir"
"$record" "$dir" "$seeds" "$steps" >/dev/null
scripts=("$dir"/*.script)
"$replay" .native "${scripts[@]}"
"$node" "$replay_js" .wasm "${scripts[@]}"
failed=0
for script in "${scripts[@]}"; do
  if ! cmp -s "$script.native" "$script.wasm"; then
    echo "differs: ${script##*/} (native < > wasm)"
    diff "$script.native" "$script.wasm" | head -20 || true
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
steps_seen=$(cat "$dir"/*.native | grep -c '^step ' || true)
echo "${#scripts[@]} runs, $steps_seen steps: the same on both builds"
