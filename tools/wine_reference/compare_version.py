# Compares our version reader (mimozabs-inspect version) with Wine's
# GetFileVersionInfoA / VerQueryValueA on the test fixture. Run by run.sh.
import os, subprocess, sys
work, inspect, fixture = sys.argv[1:4]
env = dict(os.environ, WINEPREFIX=os.path.join(work, 'prefix'), WINEDEBUG='-all', LANG='ja_JP.UTF-8')
theirs = subprocess.run(['/usr/lib/wine/wine64', os.path.join(work, 'version_probe.exe'), fixture],
                        env=env, capture_output=True).stdout.decode().split('\n')[1:12]
ours = subprocess.run([inspect, 'version', fixture], capture_output=True).stdout.decode().split('\n')[:11]
for a, b in zip(theirs, ours):
    key, hexed = a.split('=', 1)
    wine_value = bytes.fromhex(hexed.strip()).decode('cp932', errors='replace')
    our_value = b.split('=', 1)[1]
    print('OK  ' if wine_value == our_value else 'DIFF', key, repr(wine_value[:60]), repr(our_value[:60]))
