#!/bin/sh
# Re-makes the README's pictures: each docs/pictures/NAME.keys is a key script
# for the replay tool, and its picture is docs/pictures/NAME.png.
set -eu
cd "$(dirname "$0")/.."
replay="${1:-build/curvana-replay}"
for keys in docs/pictures/*.keys; do
    png="${keys%.keys}.png"
    status=0
    "$replay" --keys-file "$keys" --png "$png" || status=$?
    if [ "$status" -ne 100 ]; then
        echo "$keys: the replay tool ended with status $status" >&2
        exit 1
    fi
    echo "$png"
done
