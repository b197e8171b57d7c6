#!/usr/bin/env bash
# Whole passes of both programs against the https sample site on the networks
# users have: a test CA made here (tests/site/make_certs.sh) that the Linux
# build trusts through MIMOZABS_TEST_CA_FILE (tests only) and the Windows build through
# the root store of its own Wine prefix (trust_test_ca.exe); the machine's
# trust store is never touched. The site is "https://localhost:PORT" (a name,
# as the real site has, not an address), or "https://tvmimoza.test:PORT",
# a name only the loopback proxy knows, for the proxy case.
#
# Each case is one pass of each build (16 pages a day: one day, or two when it
# runs between midnight and 05:00, while the site's broadcast day is still
# yesterday; the days are read from the pass's own start line); the table at the
# end gives what each build did: pages kept, pages logged as failed, the
# reason lines, and the pass's seconds. Linux passes run side by side (a
# runtime folder each); the Windows passes run in three Wine prefixes at
# once, the two slow cases (30 s for one page) in the third, since one prefix
# runs one pass at a time (the mark "TVPlugIn"). About two to three minutes.
# Every site, proxy, program and Wine server it starts ends with it; the
# script fails if one outlives it (scripts/own-processes.sh).
#
#   scripts/network-passes.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
#   (defaults build-windows and build; both programs must be built;
#    MIMOZABS_NETWORK_CASES="trusted gzip ..." runs some cases only;
#    MIMOZABS_NETWORK_KEEP=1 keeps the host folders, logs and sites' output)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows_build=${1:-build-windows}
linux_build=${2:-build}
linux_program=$root/$linux_build/src/ui/qt/mimozabs
windows_program=$root/$windows_build/src/ui/win32/mimozabs.exe
trust_helper=$root/$windows_build/trust_test_ca.exe

all_cases="trusted untrusted expired wrongname tls12 tls13 gzip downgrade proxy proxyrefused notls slowheaders slowhandshake"
cases=${MIMOZABS_NETWORK_CASES:-$all_cases}
# The Windows cases by prefix: the certificates, the rest, the slow ones.
group_a=" trusted untrusted expired wrongname "
group_c=" slowheaders slowhandshake notls "

work=$(mktemp -d /tmp/mimozabs-network-XXXXXX)
# The sites and proxies are started inside the cases' background subshells:
# their ids go to a file that the exit reaches. Every process started here is
# marked too, and the script ends failed if any outlives it.
# shellcheck source=own-processes.sh
. scripts/own-processes.sh
own_processes_mark network_passes
cleanup() {
  local status=$?
  if [ -f "$work/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/pids"
  fi
  for prefix in a b c; do
    if [ -d "$work/wine-$prefix/prefix" ]; then
      WINEPREFIX=$work/wine-$prefix/prefix wineserver -k >/dev/null 2>&1 || true
      WINEPREFIX=$work/wine-$prefix/prefix wineserver -w >/dev/null 2>&1 || true
    fi
  done
  own_processes_check || status=1
  if [ -n "${MIMOZABS_NETWORK_KEEP:-}" ]; then
    echo "network-passes: the passes' folders are kept in $work" >&2
  else
    rm -rf "$work" 2>/dev/null || true
  fi
  exit "$status"
}
trap cleanup EXIT

tests/site/make_certs.sh "$work/certs"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# site_options CASE: the serve arguments of the case's site.
site_options() {
  local cert=good
  case $1 in untrusted | expired | wrongname) cert=$1 ;; esac
  printf '%s\n' --tls-cert "$work/certs/$cert.pem" --tls-key "$work/certs/site.key"
  case $1 in
    tls12) printf '%s\n' --tls-max 1.2 ;;
    tls13) printf '%s\n' --tls-min 1.3 ;;
    slowhandshake) printf '%s\n' --slow-handshake 2 --slow-handshake-times 1 ;;
    notls) printf '%s\n' --no-tls-answer 1 ;;
  esac
}
# site_rules CASE: the case's failure rules, for the control requests.
site_rules() {
  case $1 in
    gzip) printf '%s\n' "mode=gzip" "mode=deflate&panel=2" "mode=deflate&panel=4" ;;
    downgrade) printf '%s\n' "mode=downgrade&panel=1&hour=5" ;;
    slowheaders) printf '%s\n' "mode=slowheaders&panel=1&hour=5&interval=2" ;;
  esac
}

# start CASE BUILD: the case's site (and proxy) for one build, the host
# folder made; sets port, plain_port and proxy_port.
start() {
  local case=$1 build=$2 dir=$work/$1-$2 options=()
  mkdir -p "$dir"
  mapfile -t options < <(site_options "$case")
  python3 tests/site/site.py serve "${options[@]}" >"$dir/site.out" 2>"$dir/site.err" &
  echo $! >>"$work/pids"
  proxy_port=
  local proxied=
  if [ "$case" = proxy ] || [ "$case" = proxyrefused ]; then
    proxied=1
    local refuse=()
    [ "$case" = proxyrefused ] && refuse=(--refuse)
    python3 tests/site/site.py proxy --map tvmimoza.test "${refuse[@]}" --log "$dir/proxy.log" \
      >"$dir/proxy.out" 2>"$dir/proxy.err" &
    echo $! >>"$work/pids"
  fi
  local tries=0
  until grep -q '^PLAIN_PORT ' "$dir/site.out" 2>/dev/null &&
    { [ -z "$proxied" ] || grep -q '^PORT ' "$dir/proxy.out" 2>/dev/null; }; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "network-passes: the site of $case did not start: $(cat "$dir/site.err")" >&2; return 1; }
    sleep 0.05
  done
  port=$(sed -n 's/^PORT //p' "$dir/site.out")
  plain_port=$(sed -n 's/^PLAIN_PORT //p' "$dir/site.out")
  [ -z "$proxied" ] || proxy_port=$(sed -n 's/^PORT //p' "$dir/proxy.out")
  # The rules go through the plain twin, so that the slow handshake is the pass's own.
  while read -r rule; do
    [ -n "$rule" ] || continue
    python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1]).read()' \
      "http://127.0.0.1:$plain_port/control?$rule"
  done < <(site_rules "$case")
  local host=localhost
  [ -z "$proxy_port" ] || host=tvmimoza.test
  local data=$dir/データ/
  [ "$build" = windows ] && data=$(winpath "$dir/データ/")
  mkdir -p "$dir/plugins" "$dir/データ" "$dir/temp" "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  printf '%s\r\n' \
    '[TSetup]' "DataDir_Text=$data" 'NoDLLAfterDays_Text=1' "mimozabs_site_base=https://$host:$port" \
    '[TSetup.DataList_Items]' 'Count=1' '[DataSet 0]' 'Area BSD=True' | iconv -f UTF-8 -t CP932 >"$dir/ytk.ini"
}

# plan_days < LOG: the number of days the pass planned, from its start line
# ("12月25日(金)～12月26日(土)ダウンロード開始"); 0 without one.
plan_days() {
  python3 -c '
import re, sys
m = re.search(r"(\d+)月(\d+)日\(.\)～(\d+)月(\d+)日\(.\)ダウンロード開始", sys.stdin.read())
if not m:
    print(0)
else:
    import datetime
    a, b = (datetime.date(2001, int(m[1]), int(m[2])), datetime.date(2001, int(m[3]), int(m[4])))
    if b < a:  # across the new year
        b = b.replace(year=2002)
    print((b - a).days + 1)'
}

# finish CASE BUILD SECONDS: one line of the table.
finish() {
  local dir=$work/$1-$2
  local log
  log=$(iconv -f CP932 -t UTF-8 "$dir/ytk.log" 2>/dev/null | tr -d '\r' || true)
  local kept failed reasons
  kept=$(find "$dir/データ/Cache/BSD" -name '*.html' 2>/dev/null | wc -l)
  failed=$(grep -c 'ダウンロード失敗(' <<<"$log" || true)
  reasons=$(grep 'ダウンロード失敗の理由' <<<"$log" | sed 's/.*ダウンロード失敗の理由: //; s/ (C.ERROR)$//' | paste -sd '|' - || true)
  # The pages must be stored decoded: each a chart page, not a compressed one.
  local coded=0
  for page in "$dir"/データ/Cache/BSD/*.html; do
    [ -f "$page" ] || continue
    head -c 15 "$page" | grep -q '<!DOCTYPE html>' || coded=$((coded + 1))
  done
  local moved
  moved=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode().count("/moved/"))' \
    "http://127.0.0.1:$(sed -n 's/^PLAIN_PORT //p' "$dir/site.out")/control/log")
  local through=0
  [ -f "$dir/proxy.log" ] && through=$(grep -c '^CONNECT ' "$dir/proxy.log" || true)
  local days
  days=$(plan_days <<<"$log")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$kept" "$failed" "$3" "$coded" "$moved" "$through" \
    "$days" "${reasons:--}" >"$dir/row"
}

run_linux() {  # run_linux CASE
  local case=$1 dir=$work/$1-linux
  start "$case" linux
  cp "$linux_program" "$dir/plugins/mimozabs"
  local proxy_env=()
  [ -z "$proxy_port" ] || proxy_env=("https_proxy=http://127.0.0.1:$proxy_port")
  local started=$SECONDS
  (cd "$dir/plugins" && env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" QT_QPA_PLATFORM=offscreen \
    temp="$dir/temp" MIMOZABS_TEST_CA_FILE="$work/certs/ca.pem" "${proxy_env[@]}" ./mimozabs) >"$dir/run.out" 2>&1 || true
  finish "$case" linux $((SECONDS - started))
}

# Internet Options of the prefix's user: a proxy for every scheme, nothing
# bypassed but local names; as the settings dialog writes them (the values
# and the connection blob that WinHTTP reads).
internet_options() {  # internet_options PROXY_PORT
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
  local proxy="127.0.0.1:$1" bypass='<local>'
  wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
  wine reg add "$key" /v ProxyServer /d "$proxy" /f >/dev/null 2>&1
  wine reg add "$key" /v ProxyOverride /d "$bypass" /f >/dev/null 2>&1
  local blob
  blob=$(python3 -c '
import struct, sys
proxy, bypass = sys.argv[1].encode(), sys.argv[2].encode()
b = struct.pack("<III", 0x46, 1, 3) + struct.pack("<I", len(proxy)) + proxy
b += struct.pack("<I", len(bypass)) + bypass + struct.pack("<I", 0) + bytes(32)
print(b.hex())' "$proxy" "$bypass")
  wine reg add "$key\\Connections" /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f >/dev/null 2>&1
}
no_internet_options() {
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
  wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg delete "$key\\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
}

run_windows() {  # run_windows CASE (in the prefix of the caller's environment)
  local case=$1 dir=$work/$1-windows
  start "$case" windows
  cp "$windows_program" "$dir/plugins/mimozabs.exe"
  if [ -n "$proxy_port" ]; then internet_options "$proxy_port"; else no_internet_options; fi
  wineserver -w
  local started=$SECONDS
  (cd "$dir/plugins" && xvfb-run -a -s "-screen 0 1024x768x24" wine mimozabs.exe) >"$dir/run.out" 2>&1 || true
  finish "$case" windows $((SECONDS - started))
}

windows_group() {  # windows_group PREFIX CASE...: the cases one after the other in a prefix of their own
  local prefix=$1
  shift
  [ "$#" -gt 0 ] || return 0
  (
    export MIMOZABS_WINE_KEEP_DISPLAY=1
    # shellcheck source=wine-env.sh
    . scripts/wine-env.sh "$work/wine-$prefix"
    wine "$trust_helper" "$(winpath "$work/certs/ca.pem")"
    for case in "$@"; do run_windows "$case"; done
  )
}

a=()
b=()
c=()
for case in $cases; do
  if [[ "$group_a" == *" $case "* ]]; then
    a+=("$case")
  elif [[ "$group_c" == *" $case "* ]]; then
    c+=("$case")
  else
    b+=("$case")
  fi
done
jobs_=()
for case in $cases; do
  run_linux "$case" &
  jobs_+=($!)
done
if [ -x "$windows_program" ]; then
  windows_group a "${a[@]}" &
  jobs_+=($!)
  windows_group b "${b[@]}" &
  jobs_+=($!)
  windows_group c "${c[@]}" &
  jobs_+=($!)
fi
for job in "${jobs_[@]}"; do wait "$job" || true; done

# The table, and what each case must show on both builds.
failed=0
printf '%-14s %-8s %5s %6s %5s %5s %5s %5s  %s\n' case build kept failed secs coded moved proxy reasons
for case in $cases; do
  for build in linux windows; do
    row=$work/$case-$build/row
    if [ ! -f "$row" ]; then
      if [ "$build" = linux ] || [ -x "$windows_program" ]; then
        echo "network-passes: $case on $build: no pass ran" >&2
        failed=1
      fi
      continue
    fi
    IFS=$'\t' read -r _ _ kept fails secs coded moved through days reasons <"$row"
    printf '%-14s %-8s %5s %6s %5s %5s %5s %5s  %s\n' "$case" "$build" "$kept" "$fails" "$secs" "$coded" "$moved" \
      "$through" "$reasons"
    # The rules of downgrade and slowheaders hit one page of every day; the
    # slow handshake and the silent TLS hit only the pass's first connection.
    pages=$((16 * days))
    want_kept=$pages want_reason=- bound=90
    case $case in
      untrusted) want_kept=0 want_reason='証明書が信頼されていません' ;;
      expired) want_kept=0 want_reason='有効期限が切れています' ;;
      wrongname) want_kept=0 want_reason='別の名前のもの' ;;
      downgrade) want_kept=$((pages - days)) want_reason='httpsからhttpへの転送を拒否しました' ;;
      proxyrefused) want_kept=0 want_reason='プロキシ' ;;
      slowheaders) want_kept=$((pages - days)) want_reason='30秒以内' bound=$((80 + 30 * days)) ;;
      slowhandshake) want_kept=$((pages - 1)) want_reason='30秒以内' bound=110 ;;
      # A TLS hello never answered is no answer (within the network time-out, 10 s).
      notls) want_kept=$((pages - 1)) want_reason='30秒以内' ;;
      tls13) [ "$build" = windows ] && continue ;;  # Wine's TLS 1.3: shown, not asked for
    esac
    # Wine's WinHTTP tells only that the secure channel failed, not why.
    # (through a proxy that refuses the tunnel too).
    if [ "$build" = windows ] && [ "$want_kept" = 0 ] &&
      [[ "$reasons" == *'安全な接続(TLS)を確立できません'* ]]; then
      want_reason='安全な接続(TLS)を確立できません'
    fi
    bad=()
    [ "$days" -ge 1 ] || bad+=("no start line in the log")
    [ "$kept" = "$want_kept" ] || bad+=("kept $kept pages, not $want_kept")
    [ "$coded" = 0 ] || bad+=("$coded pages stored compressed")
    [ "$moved" = 0 ] || bad+=("the redirect to plain http was followed")
    if [ "$want_reason" = - ]; then
      [ "$reasons" = - ] || bad+=("reason lines where none belong")
    elif [[ "$reasons" != *"$want_reason"* ]] || [[ "$reasons" == *"|"* ]]; then
      bad+=("not the one reason line wanted ($want_reason)")
    fi
    [ "$secs" -le "$bound" ] || bad+=("the pass took $secs s, more than $bound")
    case $case in proxy) [ "$through" -ge "$pages" ] || bad+=("only $through requests through the proxy") ;; esac
    if [ "${#bad[@]}" -gt 0 ]; then
      echo "network-passes: $case on $build: ${bad[*]}" >&2
      tail -n 5 "$work/$case-$build/run.out" >&2 || true
      failed=1
    fi
  done
done

# The request as the site saw it, from each build, side by side.
if [ -f "$work/trusted-linux/site.out" ] && [ -f "$work/trusted-windows/site.out" ]; then
  headers() {
    python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode().split("\n\n")[0])' \
      "http://127.0.0.1:$(sed -n 's/^PLAIN_PORT //p' "$work/trusted-$1/site.out")/control/headers"
  }
  echo "-- the first request of each build as the site saw it (Linux | Windows)"
  pr -m -t -w 150 <(headers linux) <(headers windows)
fi
[ "$failed" -eq 0 ] || { echo "network-passes: some cases failed" >&2; exit 1; }
echo "network-passes: every case as it should be on both builds"
