#!/bin/bash
# The random runs of every program, several seeds, replayed natively and in the WebAssembly
# module under node, by each pair of replayers: on the headless host (what the user saw after
# every step) and on the web host (every message it sent the page). Each pair must agree. Then
# what the native web host's page delivered goes to the site's own module (build/site/forms.js)
# through its JavaScript API (site_answers.js), whose messages must be the native host's too;
# and the headless and web hosts must show the same window after every step (hosts_agree.py).
# Usage: same_answers.sh RECORD NODE DIR FORMS_JS NATIVE MODULE_JS [NATIVE MODULE_JS...]
set -euo pipefail
record=$1 node=$2 dir=$3 forms_js=$4
shift 4
seeds=${SAME_ANSWERS_SEEDS:-4} steps=${SAME_ANSWERS_STEPS:-500}
rm -rf "$dir"
mkdir -p "$dir"
"$record" "$dir" "$seeds" "$steps" >/dev/null
scripts=("$dir"/*.script)
failed=0
while [ $# -ge 2 ]; do
  native=$1 module=$2
  shift 2
  name=$(basename "$native")
  "$native" ".$name.native" "${scripts[@]}"
  "$node" "$module" ".$name.wasm" "${scripts[@]}"
  for script in "${scripts[@]}"; do
    if ! cmp -s "$script.$name.native" "$script.$name.wasm"; then
      echo "$name differs: ${script##*/} (native < > wasm)"
      diff "$script.$name.native" "$script.$name.wasm" | head -20 || true
      failed=1
    fi
  done
  lines=$(cat "$dir"/*."$name".native | wc -l)
  echo "$name: ${#scripts[@]} runs of $steps steps, $lines lines, the same on both builds"
done
# The two hosts themselves: the same window after every step.
/usr/bin/python3 "$(dirname "$0")/hosts_agree.py" "$dir" || failed=1
inputs=("$dir"/*.web_answers_replay.native.inputs)
"$node" "$(dirname "$0")/site_answers.js" "$forms_js" .site "${inputs[@]}"
for input in "${inputs[@]}"; do
  if ! cmp -s "${input%.inputs}" "$input.site"; then
    echo "the site's module differs: ${input##*/} (native < > site)"
    diff "${input%.inputs}" "$input.site" | head -20 || true
    failed=1
  fi
done
echo "forms.js: ${#inputs[@]} runs through its API, the same as the native web host"
exit "$failed"
