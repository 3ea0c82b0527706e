#!/bin/sh
# Plays the demo game headless with the scripted input of playthrough.txt and writes screenshots.
#   playthrough.sh TOVRANK GAME_FOLDER SHOT_FOLDER [EVERY]
# Screenshots: SHOT_FOLDER/demo.bmp.NNNN.bmp every EVERY iterations (default 10) and SHOT_FOLDER/demo.bmp
# at the end.
set -e
if [ $# -lt 3 ]; then
	echo "usage: $0 TOVRANK GAME_FOLDER SHOT_FOLDER [EVERY]" >&2
	exit 2
fi
tovrank=$1 game=$2 shots=$3 every=${4:-10}
here=$(dirname "$0")
mkdir -p "$shots"
rm -f "$shots"/demo.bmp*
# shellcheck disable=SC2046 # one option and its numbers per line, split on purpose
"$tovrank" --shot 120 "$shots/demo.bmp" --every "$every" $(sed -e 's/#.*//' "$here/playthrough.txt") "$game"
