#!/usr/bin/env python3
"""Checks an XMLTV file of mimozabs from the outside.

  xmltv_check.py validate FILE
      XMLTV's own validator (xmltv-util's tv_validate_file: the DTD and its
      checks of ids, times and titles), with the DTD from the package, never
      from the network. Exit 77 when tv_validate_file is not installed (a
      fault: scripts/install-deps.sh installs xmltv-util).
  xmltv_check.py compare FILE CSV SITE_BASE
      reads FILE back with a real XML parser and compares it with the rows of
      the table CSV file CSV (a host data file or the intermediate file,
      Shift-JIS): one programme per station and start (the last row of each),
      its channel's display name, start, stop, title without the markers,
      description, categories and link.
  xmltv_check.py inspect TOOL SITE_SCRIPT
      makes a cache of two days with the sample site, and checks
      "TOOL xmltv" against "TOOL pass" of it as above, after validating.
  xmltv_check.py parallel TOOL SITE_SCRIPT
      runs copies of "TOOL pass" and "TOOL xmltv" over one cache at the same
      moment with the same "--now" clock, in a temporary folder that holds a
      folder left by a killed copy under the first name they reserve: every
      copy succeeds with the same output, and only the planted folder is left.

Standard library only.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MARKERS = {
    "【新】": "new", "【再】": "previously-shown", "【初】": "premiere",
    "【終】": "last-chance", "【文字】": "subtitles", "【字】": "subtitles",
    "【二】": "audio", "【多】": None, "【解】": None, "【無料】": None,
}
GENRES = {
    1: ("ドラマ", "Drama"), 2: ("映画", "Movie"), 3: ("音楽", "Music"),
    4: ("スポーツ", "Sports"), 5: ("情報／ワイドショー", "Information"),
    6: ("アニメ／特撮", "Anime"), 7: ("バラエティ", "Variety"),
    9: ("情報／ワイドショー", "Information"), 10: ("ニュース／報道", "News"),
    11: ("ドキュメンタリー／教養", "Documentary"), 12: ("劇場／公演", "Theatre"),
    14: ("趣味／教育", "Hobby/Education"), 16: ("趣味／教育", "Hobby/Education"),
}


def dtd_folder():
    try:
        listing = subprocess.run(["dpkg", "-L", "xmltv-util"], capture_output=True,
                                 text=True, check=True).stdout.split()
        for path in listing:
            if path.endswith("/xmltv.dtd"):
                return os.path.dirname(path)
    except (OSError, subprocess.CalledProcessError):
        pass
    return "/usr/share/xmltv"


def validate(path):
    tool = shutil.which("tv_validate_file")
    if tool is None:
        print("tv_validate_file is not installed (scripts/install-deps.sh installs xmltv-util)")
        return 77
    env = dict(os.environ, XMLTV_SUPPLEMENT=dtd_folder())
    result = subprocess.run([tool, path], env=env, capture_output=True, text=True)
    sys.stdout.write(result.stdout + result.stderr)
    return result.returncode


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "%" and i + 1 < len(text):
            out.append({"%": "%", "0": "\0", "c": "\r", "n": "\n"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def xml_chars(text):
    """The text as an XML reader gets it back: forbidden characters gone."""
    def allowed(c):
        o = ord(c)
        if o < 0x20:
            return c in "\t\n\r"
        return not (0x80 <= o <= 0x9F) and o not in (0xFFFE, 0xFFFF)
    return "".join(c for c in text if allowed(c))


def xmltv_time(cell):
    date, _, time = cell.partition(" ")
    day, month, year = date.split("/")
    time = time or "00:00:00"
    return f"{year}{int(month):02d}{int(day):02d}{time.replace(':', '')} +0900", (year, month, day, time)


def read_rows(csv_path):
    with open(csv_path, "rb") as f:
        text = f.read().decode("cp932")
    lines = [line for line in text.split("\r\n") if line]
    rows = []
    for cells in csv.reader(lines[1:]):
        start, station, end, title, memo, category, url = cells[:7]
        rows.append({
            "station": unescape(station), "start": start, "end": end,
            "title": unescape(title), "memo": unescape(memo),
            "category": int(category) if category else 0, "url": unescape(url),
        })
    return rows


def expected_programmes(rows):
    last = {}
    for row in rows:
        last[(row["station"], row["start"])] = row
    def key(item):
        station, start = item[0]
        _, parts = xmltv_time(start)
        return (station.encode("cp932"), parts[0], parts[1].zfill(2), parts[2].zfill(2), parts[3])
    return [row for _, row in sorted(last.items(), key=key)]


def strip_markers(title):
    marks = set()
    rest = title
    for marker, element in MARKERS.items():
        if marker in rest:
            rest = rest.replace(marker, "")
            if element:
                marks.add(element)
    rest = rest.strip(" \u3000\t\r\n")
    return (rest or title.strip(" \u3000")), marks


def compare(xmltv_path, csv_path, site_base):
    faults = []
    root = ET.parse(xmltv_path).getroot()
    names = {c.get("id"): c.find("display-name").text or "" for c in root.findall("channel")}
    programmes = root.findall("programme")
    expected = expected_programmes(read_rows(csv_path))
    if len(programmes) != len(expected):
        faults.append(f"{len(programmes)} programmes, {len(expected)} expected")
    if root.get("source-info-url") != site_base:
        faults.append(f"source-info-url {root.get('source-info-url')!r}")
    if not (root.get("generator-info-name") or "").startswith("mimozabs "):
        faults.append(f"generator-info-name {root.get('generator-info-name')!r}")
    for number, (p, row) in enumerate(zip(programmes, expected)):
        def fault(what):
            faults.append(f"programme {number} ({row['station']} {row['start']}): {what}")
        if names.get(p.get("channel")) != xml_chars(row["station"]):
            fault(f"channel {p.get('channel')} is {names.get(p.get('channel'))!r}")
        start, start_parts = xmltv_time(row["start"])
        stop, stop_parts = xmltv_time(row["end"])
        if p.get("start") != start:
            fault(f"start {p.get('start')}, not {start}")
        want_stop = stop if stop_parts > start_parts else None
        if p.get("stop") != want_stop:
            fault(f"stop {p.get('stop')}, not {want_stop}")
        title, marks = strip_markers(row["title"])
        if [t.text for t in p.findall("title")] != [xml_chars(title)]:
            fault(f"title {[t.text for t in p.findall('title')]}, not {title!r}")
        desc = [d.text for d in p.findall("desc")]
        want_desc = [xml_chars(row["memo"])] if row["memo"].strip(" \u3000\t\r\n") else []
        if desc != want_desc:
            fault(f"desc {desc}, not {want_desc}")
        categories = [(c.get("lang"), c.text) for c in p.findall("category")]
        genre = GENRES.get(row["category"])
        want_categories = [("ja", genre[0]), ("en", genre[1])] if genre else []
        if categories != want_categories:
            fault(f"categories {categories}, not {want_categories} (code {row['category']})")
        urls = [u.text for u in p.findall("url")]
        want_urls = [row["url"]] if row["url"] and row["url"] != site_base else []
        if urls != want_urls:
            fault(f"url {urls}, not {want_urls}")
        elements = {e.tag for e in p} & {"new", "previously-shown", "premiere", "last-chance",
                                         "subtitles", "audio"}
        if elements != marks:
            fault(f"marker elements {sorted(elements)}, not {sorted(marks)}")
    for line in faults[:20]:
        print(line)
    if len(faults) > 20:
        print(f"... {len(faults) - 20} more")
    print(f"{len(programmes)} programmes on {len(names)} channels read back; {len(faults)} faults")
    return 1 if faults else 0


def inspect(tool, site_script):
    with tempfile.TemporaryDirectory() as work:
        cache = os.path.join(work, "cache")
        subprocess.run([sys.executable, site_script, "cache", "--out", cache,
                        "--day", "2026-12-22", "--days", "2"], check=True)
        base = "http://127.0.0.1:1"
        args = [cache, "--now", "2026-12-22 10:00:00", "--site-base", base]
        xmltv_path = os.path.join(work, "guide.xml")
        csv_path = os.path.join(work, "rows.csv")
        with open(xmltv_path, "wb") as out:
            subprocess.run([tool, "xmltv"] + args, stdout=out, stderr=subprocess.DEVNULL, check=True)
        with open(csv_path, "wb") as out:
            subprocess.run([tool, "pass"] + args, stdout=out, stderr=subprocess.DEVNULL, check=True)
        status = validate(xmltv_path)
        if status != 0:
            return status
        return compare(xmltv_path, csv_path, base)


def parallel(tool, site_script, copies=8):
    with tempfile.TemporaryDirectory() as work:
        cache = os.path.join(work, "cache")
        subprocess.run([sys.executable, site_script, "cache", "--out", cache,
                        "--day", "2026-12-22", "--days", "2"], check=True)
        temp = os.path.join(work, "temp")
        os.mkdir(temp)
        # The first name a copy reserves at 10:00:00.000, with ".d": a folder
        # that a killed copy left.
        planted = "_v1000000.tmp.d"
        os.mkdir(os.path.join(temp, planted))
        env = {k: v for k, v in os.environ.items() if k.lower() not in ("temp", "tmp", "tmpdir")}
        env["TMPDIR"] = temp
        args = [cache, "--now", "2026-12-22 10:00:00", "--site-base", "http://127.0.0.1:1"]
        runs = []
        for number in range(copies):
            command = "pass" if number % 2 == 0 else "xmltv"
            runs.append((command, subprocess.Popen([tool, command] + args, env=env,
                                                   stdout=subprocess.PIPE,
                                                   stderr=subprocess.PIPE)))
        faults = []
        outputs = {}
        for number, (command, run) in enumerate(runs):
            out, err = run.communicate(timeout=300)
            if run.returncode != 0:
                faults.append(f"copy {number} ({command}) exit {run.returncode}: "
                              f"{err.decode(errors='replace').strip()}")
            elif not out:
                faults.append(f"copy {number} ({command}) wrote nothing")
            outputs.setdefault(command, set()).add(out)
        for command, seen in outputs.items():
            if len(seen) != 1:
                faults.append(f"{len(seen)} different outputs of {command}")
        left = sorted(os.listdir(temp))
        if left != [planted]:
            faults.append(f"left in the temporary folder: {left}")
        for line in faults:
            print(line)
        print(f"{copies} copies at once; {len(faults)} faults")
        return 1 if faults else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "validate":
        return validate(argv[2])
    if len(argv) == 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    if len(argv) == 4 and argv[1] == "inspect":
        return inspect(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "parallel":
        return parallel(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
