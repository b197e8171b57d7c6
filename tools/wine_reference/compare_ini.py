# Compares our INI reader and writer with Wine's profile functions (code
# page 932) on a table of odd settings files. Run by run.sh.
import os, subprocess, sys
work = sys.argv[1]
os.chdir(work)
env = dict(os.environ, WINEPREFIX=os.path.join(work, 'prefix'), WINEDEBUG='-all', LANG='ja_JP.UTF-8')
sj = lambda s: s.encode('cp932')
def wine(*a): return subprocess.run(['/usr/lib/wine/wine64','profile_probe.exe',*a],env=env,capture_output=True).stdout.decode().strip()
def mine(*a): return subprocess.run(['./our_probe',*a],capture_output=True).stdout.decode().strip()
H=lambda b: b.hex() if isinstance(b,bytes) else b.encode('cp932').hex()
reads = [
 (b"[TSetup]\r\nA=1\r\nA=2\r\n", "TSetup", "A"),
 (b"[S]\r\nB=1\r\n[S]\r\nA=2\r\n", "S", "A"),
 (b"[ TSetup ]\r\nA=1\r\n", "TSetup", "A"),
 (b"[TSetup ]\r\nA=1\r\n", "TSetup", "A"),
 (b"  [tsetup]  \r\n\t A \t=  x y  \t\r\n", "TSETUP", "a"),
 (b"[S]\r\nA=\" x \"\r\n", "S", "A"),
 (b"[S]\r\nA='x'\r\n", "S", "A"),
 (b"[S]\r\nA=\"x'\r\n", "S", "A"),
 (b"[S]\r\nA=\"\"x\"\"\r\n", "S", "A"),
 (b"[S]\r\nA=\"\r\n", "S", "A"),
 (b"[S]\r\nA\r\nA=2\r\n", "S", "A"),
 (b"[S]\r\nA=\r\n", "S", "A"),
 (b"[S] junk\r\nA=1\r\n", "S", "A"),
 (b"[a]b]\r\nA=1\r\n", "a]b", "A"),
 (b"[S]\r\n[T\r\nA=1\r\n", "S", "A"),
 (b"[S]\r\n;A=0\r\nA=1\r\n", "S", "A"),
 (b"[S]\r\n;A=0\r\n", "S", ";A"),
 (b"A=1\r\n[S]\r\n", "S", "A"),
 (b"[S]\nA=1\nB=2", "S", "B"),
 (b"[S]\r\nA=1\x1a\r\n", "S", "A"),
 (b"[S]\r\nA=" + sj("表ソ") + b"\r\n", "S", "A"),
 (b"[" + sj("ソ") + b"\x81\x5d]\r\nA=1\r\n", sj("ソ")+b"\x81\x5d", "A"),
 (b"[S]\r\n" + sj("ア") + b"=1\r\n", "S", sj("ヂ")),
 (b"[S]\r\n" + sj("ａ") + b"=1\r\n", "S", sj("Ａ")),
 (b"[S]\r\nA=" + sj("　x　") + b"\r\n", "S", "A"),
 (b"[S]\r\nA = 1 = 2 \r\n", "S", "A"),
 (b"[S]\r\n=5\r\n", "S", ""),
 (b"[DataSet 1]\r\nArea BSD=True\r\n", "dataset 1", "AREA BSD"),
 (b"[S]\rA=1\r\n", "S", "A"),
 (b"[S]\r\nA=1\r\n", " S ", " A "),
]
mism=0
for text, sec, key in reads:
    open('t.ini','wb').write(text)
    w, m = wine('r','t.ini',H(sec),H(key)), mine('r','t.ini',H(sec),H(key))
    flag = 'OK ' if w==m else 'DIFF'
    if w!=m: mism+=1
    print(flag, repr(text)[:60], sec if isinstance(sec,str) else sec.hex(), '| wine', w, '| mine', m)
writes = [
 (b"; top\r\n[TSetup]\r\nA = old  \r\nB=2\r\n", "TSetup", "a", "new"),
 (b"[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S", "C", "3"),
 (b"[S]\r\n[T]\r\n", "s", "C", "3"),
 (b"[S]\r\nA=1", "S", "B", "2"),
 (b"[S]\r\nA=1\r\n", "TSetup", "K", "True"),
 (b"[S]\r\nA=1", "T", "K", "v"),
 (b"", "TSetup", "K", "False"),
 (b"[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3"),
 (b"[S]\r\nA\r\n", "S", "A", "1"),
 (b"[S]\r\nA=\"old\"\r\n", "S", "A", "new"),
 (b"[TSetup]\r\nX=" + sj("表") + b"\r\n  junk line  \r\n\r\n[DataSet 0]\r\nArea BSD=True\r\n", "TSetup", "mimozabs_fast_mode", "False"),
]
for text, sec, key, val in writes:
    open('w.ini','wb').write(text); open('m.ini','wb').write(text)
    if not text: os.remove('w.ini'); os.remove('m.ini')
    wine('w','w.ini',H(sec),H(key),H(val)); mine('w','m.ini',H(sec),H(key),H(val))
    a, b = open('w.ini','rb').read(), open('m.ini','rb').read()
    if a!=b: mism+=1
    print('OK ' if a==b else 'DIFF', repr(text)[:50], '\n   wine', repr(a), '\n   mine', repr(b))
print('mismatches', mism)
