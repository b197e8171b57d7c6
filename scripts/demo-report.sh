#!/usr/bin/env bash
# Shows what a demo pass left in its host folder: the plug-in's log lines, the
# rows of the data file, the station files and, when named, the XMLTV file
# with XMLTV's validator run on it. Fails when no rows (or no XMLTV file)
# arrived. Used by scripts/demo.sh for both builds.
#   scripts/demo-report.sh HOST [XMLTV_FILE]
set -euo pipefail
host=$1
xmltv=${2:-}

echo "== the plug-in's lines in $host/ytk.log"
iconv -f CP932 -t UTF-8 "$host/ytk.log"

data="$host/tvdata0.csv"
[ -s "$data" ] || { echo "no rows reached $data" >&2; exit 1; }
rows=$(($(wc -l <"$data") - 1))
echo "== $data: $rows programme rows; the first ten, in UTF-8"
# head reads the file itself, so nothing upstream of it is cut off (under
# pipefail a writer killed by SIGPIPE would end the script); a line feed is
# never part of a Shift-JIS character, so the lines split whole.
head -n 11 "$data" | iconv -f CP932 -t UTF-8
echo "== station files"
echo "tvconvert.csv: $(($(wc -l <"$host/tvconvert.csv") - 1)) conversion pairs; tvchdata.csv: $(($(wc -l <"$host/tvchdata.csv") - 1)) stations"

if [ -n "$xmltv" ]; then
  [ -s "$xmltv" ] || { echo "no XMLTV file at $xmltv" >&2; exit 1; }
  echo "== $xmltv: $(grep -c '<programme ' "$xmltv") programmes, $(wc -c <"$xmltv") bytes; the first"
  sed -n '/<programme /,/<\/programme>/{p;/<\/programme>/q;}' "$xmltv"
  echo "== tv_validate_file (the DTD of xmltv-util, not from the network)"
  XMLTV_SUPPLEMENT=$(dirname "$(dpkg -L xmltv-util | grep '/xmltv\.dtd$')") tv_validate_file "$xmltv"
fi
echo "The host folder stays in $host for a look."
