# shellcheck shell=bash
# Sourced by the test scripts that start sites, programs and Wine in the
# background, so that none of them outlives the script, whatever subshell
# started it and however the script ends:
#   own_processes_mark NAME   every process started from here on carries
#                             MIMOZABS_OWNER_NAME=<this script's pid> in its
#                             environment (a script run by this one too)
#   own_processes_stop        ends every marked process still running (TERM,
#                             then KILL), waiting for them, quietly
#   own_processes_check       true when no marked process is left within 5 s;
#                             else names them, ends them and returns 1
# The script's own shells and the scan itself are never counted.

own_processes_mark() {
  own_processes_var=MIMOZABS_OWNER_${1//[^A-Za-z0-9]/_}
  export "$own_processes_var=$$"
}

# The marked processes, one "PID COMMAND LINE" a line.
own_processes_list() {
  python3 - "$own_processes_var=$$" <<'EOF'
import os, sys
mark = sys.argv[1].encode()
# The scan's own process and everything above it are the script itself.
skip, pid = set(), os.getpid()
while pid > 1:
    skip.add(pid)
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            pid = int(f.read().rsplit(b")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        break
for entry in os.listdir("/proc"):
    if not entry.isdigit() or int(entry) in skip:
        continue
    try:
        with open(f"/proc/{entry}/environ", "rb") as f:
            if mark not in f.read().split(b"\0"):
                continue
        with open(f"/proc/{entry}/cmdline", "rb") as f:
            command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        continue  # ended meanwhile, or not ours to read
    print(entry, command or "?")
EOF
}

own_processes_kill() {  # own_processes_kill SIGNAL LIST
  local pid
  while read -r pid _; do
    [ -n "$pid" ] && kill "-$1" "$pid" 2>/dev/null || true
  done <<<"$2"
}

own_processes_stop() {
  local left
  left=$(own_processes_list)
  [ -n "$left" ] || return 0
  own_processes_kill TERM "$left"
  for _ in $(seq 30); do
    left=$(own_processes_list)
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  own_processes_kill KILL "$left"
}

own_processes_check() {
  local left
  for _ in $(seq 50); do
    left=$(own_processes_list)
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  echo "$(basename "$0"): these processes outlived it and are now ended:" >&2
  sed 's/^/  /' <<<"$left" >&2
  own_processes_stop
  return 1
}
