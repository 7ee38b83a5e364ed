#!/bin/sh
# Makes the documentation's pictures again. Each doc/pictures/NAME.keys is a
# key script for the replay tool, and its picture is doc/pictures/NAME.png;
# web.keys is typed into the web page in a headless Chromium instead, and
# web.png is what the browser shows; web-touch.keys is tapped on the page's
# touch keys on a phone held upright, for web-touch.png. The pictures whose
# names start with "contrast" are made in high contrast.
#
#     sh scripts/make-pictures.sh [REPLAY [WEB_PICTURE WEB_DIR]]
#
# Without WEB_PICTURE the web page's picture is left as it is.
set -eu
cd "$(dirname "$0")/.."
replay="${1:-build/curvana-replay}"
web_picture="${2:-}"
web_dir="${3:-build-web}"
for keys in doc/pictures/*.keys; do
    png="${keys%.keys}.png"
    if [ "$keys" = doc/pictures/web.keys ]; then
        [ -n "$web_picture" ] || continue
        "$web_picture" "$web_dir" "$keys" "$replay" "$png"
    elif [ "$keys" = doc/pictures/web-touch.keys ]; then
        [ -n "$web_picture" ] || continue
        "$web_picture" --phone "$web_dir" "$keys" "$replay" "$png"
    else
        status=0
        case "$keys" in
        doc/pictures/contrast*) mode=--high-contrast ;;
        *) mode= ;;
        esac
        "$replay" --keys-file "$keys" --png "$png" $mode || status=$?
        if [ "$status" -ne 100 ]; then
            echo "$keys: the replay tool ended with status $status" >&2
            exit 1
        fi
    fi
    echo "$png"
done
