"""Chart pages of the sample listings site.

A page shows one panel (a group of BS stations) for twelve hours from a start
hour of a day, in the layout of the TVミモザ programme chart: a header row of
station cells, then one cell per programme with its links, its pixel height
(3 px a minute), its genre class and spans with title and summary.

Everything is derived from a seed and the programme's own identity (station,
broadcast day, position), so that the same request gives the same bytes, and
overlapping pages show the same programmes. Standard library only.
"""

import datetime
import hashlib
import random
import re

DEFAULT_SEED = 5
SPAN_HOURS = 12
PX_PER_MINUTE = 3

# Stations per panel: (six-byte station id, header text as the chart writes
# it, kind). The header texts carry the channel numbers and the full-width
# letters and digits of the real chart; "slots" stations run fixed 15-minute
# programmes and carry every construct on every page.
PANELS = {
    1: [
        ("200101", "1.ＮＨＫ ＢＳ１", "slots"),
        ("200102", "3.ＮＨＫ ＢＳ２", "normal"),
        ("200103", "ＮＨＫ ＢＳ ｈｉ", "normal"),
        ("200141", ("4.", "ＢＳ日テレ"), "normal"),
        ("200151", "12.ＢＳ朝日", "normal"),
        ("200161", "ＢＳーｉ", "normal"),
        ("200171", "１７．ＢＳジャパン", "normal"),
    ],
    2: [
        ("200181", "8.ＢＳフジ", "normal"),
        ("200191", "191.ＷＯＷＯＷ", "normal"),
        ("200200", "スター・チャンネル", "normal"),
        ("200211", "11.ＢＳ１１", "normal"),
        ("200222", "ＴｗｅｌｌＶ", "normal"),
        ("200055", "ショップチャンネル", "slots"),
    ],
    3: [
        ("200910", "ウェザーニュース", "slots"),
        ("200231", "放送大学", "normal"),
        ("200234", "グリーンチャンネル", "normal"),
        ("200236", "ＢＳｱﾆﾏｯｸｽ", "normal"),
        ("200238", "ＦＯＸ ｂｓ２３８", "normal"),
    ],
    4: [
        ("200241", "ＢＳスカパー！", "normal"),
        ("200251", "ＢＳ釣りビジョン", "normal"),
        ("200255", "日本映画専科ｃｈ", "normal"),
        ("200256", "ディズニー・チャンネル", "normal"),
        ("200258", "Ｄｌｉｆｅ", "normal"),
        ("200252", "ＱＶＣ", "slots"),
    ],
}

# The thirteen genre classes of the chart, in the order the reader tests them.
GENRES = [
    "genre-101000", "genre-102105", "genre-102000", "genre-103000",
    "genre-104000", "genre-105000", "genre-106000", "genre-107000",
    "genre-108000", "genre-109000", "genre-110108", "genre-110000",
    "genre-100000",
]

# Broadcast symbols: the squared ideographs U+1F211..U+1F22F, the circled
# "secret" and the squared SS; and characters that have no Shift-JIS form.
SQUARED = [chr(c) for c in range(0x1F211, 0x1F230)] + ["\u3299", "\U0001F14D"]
UNMAPPED = ["\U0001F4FA", "\u26BD", "\U0001F3B5"]
MINUS = "\u2212"
WAVE = "\u301C"
BAR = "\u2015"

TITLES = [
    "ニュース", "ＢＳニュース", "世界のニュース", "経済最前線", "ワールドスポーツ",
    "プロ野球中継", "大相撲ダイジェスト", "ソフトボール決勝", "サッカー天皇杯",
    "連続ドラマ「能登の十字路」", "時代劇・暴れん坊", "名作映画劇場", "ゼミナール表参道",
    "ザ・ソウルミュージック", "クラシック倶楽部", "アニメ・ゾウの兄弟", "ドキュメント地球",
    "美の巨人たち", "旅のチカラ", "趣味の園芸", "きょうの料理", "英語で話そう",
    "申込受付中！ショッピング", "予告スペシャル", "構造改革の真相", "噂の東京マガジン",
]
SUMMARIES = [
    "最新のニュースと気象情報をお伝えします。",
    "出演：山田太郎、鈴木花子　語り：佐藤一郎",
    "日本各地の名所を訪ね、その土地の味と人に出会う旅。",
    "今週の話題をわかりやすく解説します。",
    "第３話「再会」　主人公は故郷に戻り、かつての仲間と再会する。",
    "世界の名画をハイビジョン映像で紹介。",
    "ソフトな口当たりの表示価格でお届けします。",
    "[解説]専門家が最新の研究を紹介。",
    "［出演］ゲストを迎えてのトーク。",
    "（二）音声多重放送",
]


def _rng(seed, *parts):
    text = "|".join(str(p) for p in (seed,) + parts)
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return random.Random(int.from_bytes(digest[:8], "big"))


class Programme:
    """One programme: absolute start and end (naive local datetimes), genre
    class, title, summary and how its cell is drawn."""

    def __init__(self, start, end, genre, title, summary, style="height",
                 links="both"):
        self.start = start
        self.end = end
        self.genre = genre        # class text after "cell-schedule", or ""
        self.title = title
        self.summary = summary    # None: no summary span
        self.style = style        # height | noheight | nostyle | nogap
        self.links = links        # both | schedule | clip | none


def _hm(t):
    return t.hour, t.minute


def _ext(end, minutes, form):
    """An extension note ending `minutes` after `end` in one separator form."""
    t = end + datetime.timedelta(minutes=minutes)
    h, m = _hm(t)
    if form == "dot":
        return f"最大延長{h}・{m:02d}まで"
    if form == "fwcolon":
        return f"最大延長{h}：{m:02d}まで"
    if form == "colon12":
        return f"最大延長{h % 12 if h > 12 else h}:{m:02d}まで"
    if form == "colon":
        return f"最大延長{h}:{m:02d}まで"
    if form == "ji":
        return f"最大延長{h}時{m}分まで"
    raise ValueError(form)


# Recipes: each makes the content of one programme and carries some of the
# constructs the reader handles. A "slots" station walks through all of them
# on every page; other stations draw from them now and then.
def _recipes():
    r = []

    def add(fn):
        r.append(fn)
        return fn

    add(lambda p: (GENRES[12], f"{p.start.minute:02d} ニュース", "全国と世界のニュース。"))
    add(lambda p: (GENRES[12], f"{p.start.hour:02d}:{p.start.minute:02d} ニュース",
                   "気象情報" + SQUARED[0]))
    add(lambda p: (GENRES[12], f"{p.start.minute:02d}", "ニュース・気象情報"))
    add(lambda p: (GENRES[12], f"{p.start.hour:02d}:{p.start.minute:02d}", "ニュース"))
    add(lambda p: (GENRES[0], "プロ野球「巨人×阪神」" + SQUARED[0] + SQUARED[1],
                   "試合終了まで中継　" + _ext(p.end, 54, "dot")))
    add(lambda p: (GENRES[0], "大相撲九州場所" + SQUARED[2],
                   "幕内の取組　" + _ext(p.end, 30, "fwcolon")))
    add(lambda p: (GENRES[0], "サッカ―　天皇杯決勝",
                   "延長・ＰＫ戦の場合は" + _ext(p.end, 54, "colon12")))
    add(lambda p: (GENRES[0] + " " + GENRES[12], "ゴルフ中継" + SQUARED[3],
                   "※" + _ext(p.end, 120, "ji") + "　以降の番組繰り下げ"))
    add(lambda p: (GENRES[1], "きょうの料理" + SQUARED[4] + SQUARED[5],
                   "秋の味覚をソフトに煮込む。" + _ext(p.end, 89, "colon")))
    add(lambda p: (GENRES[2], "情報ワイド" + SQUARED[6],
                   "中継の延長の場合あり"))
    add(lambda p: (GENRES[3], "連続ドラマ「能登の十字路」(終)[字]",
                   "最終回。主人公は故郷を離れる。" + SQUARED[7]))
    add(lambda p: (GENRES[3], "【新】刑事ゼミナール" + SQUARED[8],
                   "【新】第１話　表参道の事件"))
    add(lambda p: (GENRES[3], "時代劇［字］（二）" + SQUARED[9],
                   "【再】あらすじ：暴れん坊が江戸を駆ける。"))
    add(lambda p: (GENRES[4], "クラシック倶楽部[解]" + SQUARED[10] + SQUARED[11],
                   "［出演］ピアノ：山田花子　【終】"))
    add(lambda p: (GENRES[4], "ザ・ソウル&amp;ブルース" + SQUARED[12],
                   "R&amp;B の名曲を &lt;ライブ&gt; 映像で。&quot;名盤&quot;&nbsp;特集"))
    add(lambda p: (GENRES[5], "バラエティ" + WAVE + "夜９時" + WAVE + SQUARED[13],
                   "気温" + MINUS + "５度の世界へ。" + SQUARED[14]))
    add(lambda p: (GENRES[5], "サ" + BAR + "ビス満点！" + SQUARED[15],
                   "第１" + BAR + "２話　スコア1" + BAR + "2"))
    add(lambda p: (GENRES[6], "名作映画劇場「カサブランカ」" + SQUARED[16],
                   "１９４２年アメリカ。（字幕スーパー）[二]" + SQUARED[17]))
    add(lambda p: (GENRES[6], BAR + "特集" + BAR + "ア" + BAR + "ト",
                   "漢" + BAR + "字" + BAR + "カ" + BAR + "ナ" + SQUARED[18]))
    add(lambda p: (GENRES[7], "アニメ・ゾウの兄弟" + SQUARED[19] + SQUARED[20],
                   "ハ" + BAR + " ト形の雲を追いかけて。"))
    add(lambda p: (GENRES[8], "ドキュメント&#x41;地球" + SQUARED[21],
                   "地球の&#x2014;今を伝える&#160;&#169;ＢＳ"))
    add(lambda p: (GENRES[9], "劇場中継「十二夜」" + SQUARED[22] + SQUARED[23],
                   "（最大延長）あり　" + UNMAPPED[0]))
    add(lambda p: (GENRES[10], "英語で話そう" + UNMAPPED[1] + SQUARED[24],
                   "(最大延長の可能性あり)"))
    add(lambda p: (GENRES[11], "趣味の園芸" + SQUARED[25] + SQUARED[26],
                   "放送時間は変更の可能性・以降変更あり"))
    add(lambda p: (GENRES[11], "囲碁将棋" + SQUARED[27],
                   "対局終了まで。延長時、以降変更あり"))
    add(lambda p: (GENRES[12], "国会中継" + SQUARED[28],
                   "最大延長あり　延長注意　延長の場合あり"))
    add(lambda p: (GENRES[0], "テニス全豪オープン" + SQUARED[29],
                   _ext(p.end, 180, "colon") + "【延長注意】"))
    add(lambda p: (GENRES[0], "マラソン中継" + SQUARED[30],
                   "最大延長25:30まで"))
    add(lambda p: (GENRES[0], "ボクシング" + SQUARED[31],
                   "最大延長12:00まで"))
    add(lambda p: ("genre-111000", "手話ニュース" + SQUARED[32],
                   "聴覚に障害のある方のために。" + UNMAPPED[2]))
    add(lambda p: ("", "ショッピング" + SQUARED[0],
                   "申込受付中！予告なく変更となる場合があります。"))
    add(lambda p: (GENRES[11] + " " + GENRES[10], "ＢＳ１１ ｲﾌﾞﾆﾝｸﾞﾆｭｰｽ",
                   "ソフトの構造改革を噂の専門家が解説。\n　第２部は　　生放送"))
    # Cells drawn in the other forms the chart uses.
    add(lambda p: (GENRES[5], "天気予報", "各地の天気", "noheight"))
    add(lambda p: (GENRES[5], "お知らせ", "番組のお知らせ", "nostyle"))
    add(lambda p: (GENRES[2], "ステーションブレイク", "局からのお知らせ", "nogap"))
    add(lambda p: (GENRES[9], "クリップ番組", "予約だけの番組", "height", "clip"))
    add(lambda p: (GENRES[9], "詳細番組", "詳細リンクのみ", "height", "schedule"))
    add(lambda p: ("", "放送休止", None, "height", "none"))
    add(lambda p: (GENRES[3], "", "題名のない番組"))
    return r


RECIPES = _recipes()


def _make(p_start, p_end, recipe):
    p = Programme(p_start, p_end, "", "", None)
    out = recipe(p)
    p.genre, p.title, p.summary = out[0], out[1], out[2]
    if len(out) > 3:
        p.style = out[3]
    if len(out) > 4:
        p.links = out[4]
    return p


def _boundary(seed, sid, day):
    """Start of the first programme of a station's broadcast day: between
    03:30 and 05:30, so that the day's first page often begins inside a
    programme."""
    rng = _rng(seed, "boundary", sid, day.isoformat())
    minutes = rng.choice([-90, -60, -30, -15, 0, 0, 0, 15, 30])
    return datetime.datetime.combine(day, datetime.time(5)) + datetime.timedelta(minutes=minutes)


def _day_programmes(seed, sid, kind, day):
    """The programmes of one station's broadcast day, from its boundary to
    the next day's boundary."""
    begin = _boundary(seed, sid, day)
    finish = _boundary(seed, sid, day + datetime.timedelta(days=1))
    if kind == "slots":
        begin = datetime.datetime.combine(day, datetime.time(5))
        finish = begin + datetime.timedelta(days=1)
    rng = _rng(seed, "day", sid, day.isoformat())
    out = []
    t = begin
    n = 0
    while t < finish:
        if kind == "slots":
            length = 15
            # Slot index counted from a fixed origin, so that every run of
            # 48 slots (one page) holds every recipe.
            slot = int((t - datetime.datetime(2000, 1, 1)).total_seconds() // 900)
            recipe = RECIPES[slot % len(RECIPES)]
        else:
            length = rng.choice([10, 15, 30, 30, 30, 45, 54, 60, 60, 90, 114, 120, 150])
            if rng.random() < 0.35:
                recipe = RECIPES[rng.randrange(len(RECIPES))]
            else:
                recipe = None
        end = min(t + datetime.timedelta(minutes=length), finish)
        if finish - end < datetime.timedelta(minutes=5):
            end = finish
        if recipe is None:
            prng = _rng(seed, "prog", sid, t.isoformat())
            title = prng.choice(TITLES)
            if prng.random() < 0.3:
                title += prng.choice(["[字]", "【再】", "(終)", "［字］", "【新】"])
            if prng.random() < 0.2:
                title += prng.choice(SQUARED[:7])
            summary = prng.choice(SUMMARIES)
            if prng.random() < 0.15:
                summary = prng.choice(["【再】", "【新】", "【終】"]) + summary
            p = Programme(t, end, prng.choice(GENRES), title, summary)
        else:
            p = _make(t, end, recipe)
        out.append(p)
        t = end
        n += 1
    return out


def _link_time(page_day, t):
    """Date and hhmm of a link: the page's date and the hours counted from
    its midnight, so that times past midnight are written 24 to 35."""
    hours = int((t - datetime.datetime.combine(page_day, datetime.time(0))).total_seconds() // 3600)
    if hours < 0 or hours > 35:
        # Outside the page's day: the calendar form.
        return t.strftime("%Y%m%d"), t.strftime("%H%M")
    return page_day.strftime("%Y%m%d"), f"{hours:02d}{t.minute:02d}"


WEEKDAYS = "月火水木金土日"


def page_programmes(seed, panel, day, hour):
    """For each station of the panel: the programmes visible on the page."""
    first = datetime.datetime.combine(day, datetime.time(hour))
    last = first + datetime.timedelta(hours=SPAN_HOURS)
    columns = []
    for sid, header, kind in PANELS[panel]:
        progs = []
        d = (first - datetime.timedelta(hours=5)).date() - datetime.timedelta(days=1)
        while datetime.datetime.combine(d, datetime.time(3)) < last:
            for p in _day_programmes(seed, sid, kind, d):
                if p.start < last and p.end > first:
                    progs.append(p)
            d += datetime.timedelta(days=1)
        columns.append((sid, header, progs))
    return first, last, columns


def _header_cell(sid, header):
    if isinstance(header, tuple):
        inner = f'<span class="ch-number">{header[0]}</span>{header[1]}'
    else:
        inner = header
    return (f'<div class="cell-station cell-top" id="cell-station-top-{sid}">'
            f'<a href="/station/{sid}.action">{inner}</a></div>')


def _programme_cell(sid, day, first, last, p, form="plain"):
    vis_start = max(p.start, first)
    vis_end = min(p.end, last)
    minutes = int((vis_end - vis_start).total_seconds() // 60)
    top = int((vis_start - first).total_seconds() // 60) * PX_PER_MINUTE
    height = max(minutes * PX_PER_MINUTE - 3, 0)
    if p.style == "height":
        style = f' style="top: {top}px; height: {height}px;"'
    elif p.style == "nogap":
        style = f' style="top: {top}px;height:{height}px"'
    elif p.style == "noheight":
        style = f' style="top: {top}px;"'
    else:
        style = ""
    cls = "cell-schedule" + (" " + p.genre if p.genre else "")
    date, hhmm = _link_time(day, p.start)
    lines = [f'<div class="{cls}"{style}>']
    if form == "apart":
        return "\n".join(lines + _cell_apart(sid, date, hhmm, p) + ["</div>"])
    head = ""
    if p.links in ("both", "schedule"):
        lines.append(f'<a href="/schedule/{sid}{date}{hhmm}.action" class="schedule-link">')
        head = "</a>"
    lines.append(f'<span class="schedule-title">{p.title}</span>')
    if p.summary is not None:
        lines.append(f'<span class="schedule-summary">{p.summary}</span>')
    if head:
        lines.append(head)
    if p.links in ("both", "clip"):
        lines.append(f'<a href="/m/clipAdding.action?id={sid}{date}{hhmm}&amp;from=chart"'
                     ' class="clip"><img src="/img/clip.png" alt=""></a>')
    lines.append("</div>")
    return "\n".join(lines)


def _cell_apart(sid, date, hhmm, p):
    """A cell's links and its texts in two inner containers of their own."""
    links = []
    if p.links in ("both", "schedule"):
        links.append(f'<a href="/schedule/{sid}{date}{hhmm}.action" class="schedule-link"></a>')
    if p.links in ("both", "clip"):
        links.append(f'<a href="/m/clipAdding.action?id={sid}{date}{hhmm}&amp;from=chart"'
                     ' class="clip"><img src="/img/clip.png" alt=""></a>')
    texts = [f'<span class="schedule-title">{p.title}</span>']
    if p.summary is not None:
        texts.append(f'<span class="schedule-summary">{p.summary}</span>')
    return (['<div class="cell-links">'] + links + ["</div>", '<div class="cell-texts">'] + texts
            + ["</div>"])


def render_page(seed, panel, day, hour, form="plain", filled_until=None):
    """The page as text (UTF-8 when encoded). `form` "apart" puts each
    cell's links and texts in two inner containers; `filled_until` (a
    datetime) leaves out the programmes that start from then on, as on a day
    the site has not filled yet."""
    first, last, columns = page_programmes(seed, panel, day, hour)
    empty = set()
    if filled_until is not None:
        kept = []
        for sid, header, progs in columns:
            shown = [p for p in progs if p.start < filled_until]
            if len(shown) < len(progs):
                empty.add(sid)
            kept.append((sid, header, shown))
        columns = kept
    wd = WEEKDAYS[day.weekday()]
    out = []
    out.append("<!DOCTYPE html>")
    out.append('<html lang="ja">')
    out.append("<head>")
    out.append('<meta charset="UTF-8">')
    out.append(f"<title>{day.month}月{day.day}日（{wd}）ＢＳデジタル番組表 {hour}時～ | TVミモザ</title>")
    out.append('<link rel="stylesheet" href="/css/chart.css">')
    out.append("<script>var chartPanel = %d; var chartHead = \"%s\";</script>"
               % (panel, first.strftime("%Y%m%d%H00")))
    out.append("</head>")
    out.append("<body>")
    out.append("<!-- header -->")
    out.append('<div id="header"><a href="/">TVミモザ</a> &gt; <a href="/chart/bs1.action">BS番組表</a></div>')
    out.append('<div class="nav">')
    for p in range(1, 5):
        out.append(f'<a href="/chart/bs{p}.action?head={first.strftime("%Y%m%d%H00")}&amp;span=12">'
                   f"BS{p}</a>")
    out.append("</div>")
    if empty:
        # The site's notice above a chart it has not filled yet.
        out.append('<div class="chart-notice">')
        for _ in range(8):
            out.append('<p>この日の番組表は準備中です。番組表は放送日の一週間ほど前から順に掲載され、'
                       '掲載後も放送局の都合により内容や放送時間が変更になる場合があります。</p>')
        out.append("</div>")
    out.append('<div class="topcolumn">')
    out.append('<div class="row-top">')
    out.append('<div class="cell-time cell-top">時間</div>')
    for sid, header, _ in columns:
        out.append(_header_cell(sid, header))
    out.append("</div>")
    out.append('<div class="row-body">')
    out.append('<div class="cell-time">')
    for h in range(hour, hour + SPAN_HOURS):
        out.append(f'<span class="time">{h}</span>')
    out.append("</div>")
    for sid, _, progs in columns:
        out.append(f'<div class="column" id="column-{sid}">')
        for p in progs:
            out.append(_programme_cell(sid, day, first, last, p, form))
        if sid in empty:
            out.append('<div class="cell-nodata"><p>この先の番組情報はまだありません。</p>'
                       '<p>番組表は放送日の一週間ほど前から順に掲載されます。掲載までしばらくお待ちください。'
                       '放送局の都合により、番組の内容や放送時間が変更になる場合があります。</p></div>')
        out.append("</div>")
    out.append("</div>")
    out.append("</div>")
    out.append('<div id="footer">&copy; TVミモザ</div>')
    out.append("</body>")
    out.append("</html>")
    return "\n".join(out) + "\n"


def page_bytes(seed, panel, day, hour):
    return render_page(seed, panel, day, hour).encode("utf-8")


# Failure forms of a page body, for the modes of the server and for fixtures.
def short_page(seed, panel, day, hour):
    """A page under 5000 bytes: the start of the real page, cut."""
    return page_bytes(seed, panel, day, hour)[:3000]


def garbage(seed, panel, day, hour, size=20000):
    rng = _rng(seed, "garbage", panel, day.isoformat(), hour)
    return bytes(rng.randrange(256) for _ in range(size))


def bad_utf8_page(seed, panel, day, hour):
    """The page with broken UTF-8 in some lines: stray continuation bytes,
    bytes 0xF5 to 0xFF, sequences cut at the line end, overlong forms."""
    lines = page_bytes(seed, panel, day, hour).split(b"\n")
    breaks = [b"\x80", b"\xff\xfe", b"\xe3\x81", b"\xc0\xaf", b"\xf5\x80\x80\x80",
              b"\xed\xa0\x80", b"\xf0\x9f\x88"]
    rng = _rng(seed, "badutf8", panel, day.isoformat(), hour)
    for i in range(len(lines)):
        if b"schedule-title" in lines[i] and rng.random() < 0.2:
            b = breaks[i % len(breaks)]
            if i % 3 == 0:
                lines[i] = lines[i] + b            # cut at the line end
            else:
                cut = lines[i].index(b">") + 1
                lines[i] = lines[i][:cut] + b + lines[i][cut:]
    return b"\n".join(lines)


def long_line_page(seed, panel, day, hour, length=2 * 1024 * 1024):
    """The page with one line of `length` bytes before the chart."""
    text = page_bytes(seed, panel, day, hour)
    unit = "広告テキスト　ＢＳデジタル　".encode("utf-8")
    filler = (unit * (length // len(unit) + 1))[:length - len(b'<div class="ad"></div>')]
    # Cut at a character boundary.
    while filler and (filler[-1] & 0xC0) == 0x80:
        filler = filler[:-1]
    while filler and filler[-1] >= 0xC0:
        filler = filler[:-1]
    line = b'<div class="ad">' + filler + b"</div>"
    marker = b'<div class="topcolumn">'
    return text.replace(marker, line + b"\n" + marker, 1)


def huge_page(seed, panel, day, hour, size):
    """A whole page of `size` bytes: the real page with repeated
    programme-free filler before its end ("</body>")."""
    text = page_bytes(seed, panel, day, hour)
    if size <= len(text):
        return text[:size]
    unit = "<p>ＢＳデジタル番組表　TVミモザ</p>\n".encode("utf-8")
    rest = size - len(text)
    end = text.rindex(b"</body>")
    filler = (unit * (rest // len(unit) + 1))[:rest - 1] + b"\n"
    return text[:end] + filler + text[end:]


# Pages of another layout, as on the day the site changes its layout: whole
# pages (well over the 5000-byte rule) in which one landmark that the reader
# looks for has moved, and pages changed in ways that must not matter. Each
# change is a list of regular-expression replacements over the page's text,
# or a function of (seed, panel, day, hour, host) giving the page's bytes.
_CELL_DIV = r'<div class="(cell-schedule[^"]*)" style="([^"]*)">'


def _apart_page(seed, panel, day, hour, host):
    return render_page(seed, panel, day, hour, form="apart").encode("utf-8")


def _unfilled_page(seed, panel, day, hour, host):
    """The day as the site shows it before it has filled it: programmes up to
    17:00 of the day only."""
    until = datetime.datetime.combine(day, datetime.time(17))
    return render_page(seed, panel, day, hour, filled_until=until).encode("utf-8")


def shift_jis_text(text):
    """The page's text as the site would serve it in Shift-JIS: the broadcast
    symbols and the two punctuation characters as the plug-in's conversion
    writes them, and "?" for characters without a Shift-JIS form."""
    words = {0x1F211: "【文字】", 0x1F214: "【二】", 0x1F215: "【多】", 0x1F21A: "【無料】",
             0x1F21E: "【再】", 0x1F21F: "【新】", 0x1F220: "【初】"}
    table = {ord(c): words.get(ord(c), "") for c in SQUARED}
    table[ord(MINUS)] = BAR
    table[ord(WAVE)] = "\uFF5E"
    return text.translate(table).encode("cp932", errors="replace")


def _shift_jis_page(seed, panel, day, hour, host):
    text = render_page(seed, panel, day, hour)
    return shift_jis_text(text.replace('<meta charset="UTF-8">', '<meta charset="Shift_JIS">'))


def _mislabelled_page(seed, panel, day, hour, host):
    """A Shift-JIS page that still declares UTF-8."""
    return shift_jis_text(render_page(seed, panel, day, hour))


def _absolute_links(seed, panel, day, hour, host):
    text = render_page(seed, panel, day, hour)
    base = f"http://{host}"
    text = text.replace('href="/schedule/', f'href="{base}/schedule/')
    return text.replace('href="/m/clipAdding', f'href="{base}/m/clipAdding').encode("utf-8")


LAYOUT_CHANGES = {
    # --- changes that move a landmark: the reader's line must come ---
    # the station header cells' class renamed
    "cells": [(re.escape('class="cell-station cell-top"'), 'class="cell-channel cell-top"')],
    # the chart's start renamed
    "chart": [(re.escape('<div class="topcolumn">'), '<div class="chart-grid">')],
    # programme links of another form: station, date and time as path parts
    "links": [(r"/schedule/([0-9]{6})([0-9]{8})([0-9]{4})\.action", r"/program/\1/\2/\3"),
              (r"/m/clipAdding\.action\?id=([0-9]{6})([0-9]{8})([0-9]{4})&amp;from=chart",
               r"/m/clip?station=\1&amp;start=\2\3")],
    # the title spans' class renamed
    "titles": [(re.escape('class="schedule-title"'), 'class="program-title"')],
    # the station codes moved from the header cells' id to another attribute
    "codes": [(r'id="cell-station-top-([0-9]{6})"', r'data-station="\1"')],
    # the links keep the station but write the date another way
    "dates": [(r"(/schedule/|clipAdding\.action\?id=)([0-9]{6})([0-9]{4})([0-9]{2})([0-9]{2})([0-9]{4})",
               r"\1\2\3-\4-\5T\6")],
    # the height written as another CSS property
    "heights": [(r"height: ?([0-9]+)px", r"block-size: \1px")],
    # the description spans' class renamed
    "summaries": [(re.escape('class="schedule-summary"'), 'class="program-summary"')],
    # the genre classes renamed
    "genres": [(r"genre-([0-9]{6})", r"category-\1")],
    # a cell's links and its texts in two inner containers
    "apart": _apart_page,
    # the page served in Shift-JIS, as its meta element declares
    "shiftjis": _shift_jis_page,
    # the page served in Shift-JIS while it declares UTF-8
    "mislabelled": _mislabelled_page,
    # values in single quotes, which the tokenizer keeps as part of them
    "quotes": [(r'class="(schedule-title|schedule-summary)"', r"class='\1'")],
    # --- changes that must not matter: the same rows, no line ---
    # whole programme addresses on the site's own host
    "absolute": _absolute_links,
    # attribute order, letter case of names, values without quotes where
    # they have no blank
    "attributes": [(_CELL_DIV, "<DIV Style=\"\\2\" CLASS=\"\\1\">"),
                   (r'<div class="cell-station cell-top" id="([^"]*)">',
                    r'<DIV ID=\1 Class="cell-station cell-top">'),
                   (r'<a href="([^"]*)" class="schedule-link">', r"<A class=schedule-link HREF=\1>"),
                   (r'<span class="(schedule-title|schedule-summary)">', r"<SPAN CLASS=\1>"),
                   (r"</div>", r"</DIV>")],
    # more classes on the programme cells and their links
    "classes": [(_CELL_DIV, r'<div class="\1 is-listed cell-wide" style="\2">'),
                (r'class="schedule-link"', r'class="schedule-link link-detail"')],
    # wrappers around each cell and inside the title spans
    "wrappers": [(r'(<div class="cell-schedule[^"]*"[^>]*>(?:.|\n)*?</div>)', r'<div class="cell-frame">\1</div>'),
                 (r'<span class="schedule-title">(.*?)</span>',
                  r'<span class="schedule-title"><strong>\1</strong></span>')],
    # a far day the site has not filled yet (programmes up to 17:00 only)
    "unfilled": _unfilled_page,
}


def relaid_page(seed, panel, day, hour, change="cells", host="127.0.0.1"):
    """The page with one layout change (a key of LAYOUT_CHANGES). `host`:
    the site's host and port as the request named them, for whole addresses."""
    made = LAYOUT_CHANGES[change]
    if callable(made):
        return made(seed, panel, day, hour, host)
    text = render_page(seed, panel, day, hour)
    for pattern, replacement in made:
        text = re.sub(pattern, replacement, text)
    return text.encode("utf-8")


def crowded_page(seed, panel, day, hour, size):
    """The real page with its programme columns repeated until the page has
    at least `size` bytes: a large page with many rows."""
    text = page_bytes(seed, panel, day, hour)
    first = text.index(b'<div class="column"')
    last = text.rindex(b'</div>\n</div>\n<div id="footer">')
    columns = text[first:last]
    copies = max(1, -(-(size - len(text)) // len(columns)) + 1)
    return text[:first] + columns * copies + text[last:]


def cache_name(panel, day, hour):
    return f"mimozabs{panel}{day.month:02d}{day.day:02d}{hour:02d}.html"
