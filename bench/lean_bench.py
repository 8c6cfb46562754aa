#!/usr/bin/env python3
"""How lean the dock is, set against peers, from one run.

    python3 bench/lean_bench.py [--settled] [BUILD_DIR]   (default: $BUILD_DIR, else build)

Prints four lines, each a figure, its peer, their ratio (or difference) and
the target:

    idle-rss     the dock's resident set once its first update has ended,
                 against bench/bare_window's once it has painted
    startup      exec to the first icon drawn and exit, against the bare
                 window's exec to its first paint and exit (medians)
    feed-peak    the dock's peak resident set for one update of a
                 5,000-item feed against one of a one-item feed
    feed-update  feed_bench's BM_RetrieveFeedStrips against
                 BM_Libxml2BareParse (medians)

and, beside the first two, the same bare window drawing one line of
caption text (bare_window ... caption): the part of the dock's figures that
any program showing text pays (fonts found, read and shaped). With
--settled, also the idle figures 65 s after the update (a minute more per
run), once the threads that wait for work after it have ended.

Everything runs on the offscreen platform with its own config and cache
folders; the feeds and their pictures are served here on 127.0.0.1, and
every other address goes to a dead proxy port on 127.0.0.1.
bench/README.md tells what each figure means.
"""

import concurrent.futures
import http.server
import json
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

STARTUP_RUNS = 15  # the machine's load moves single runs by a third
STARTUP_ATTEMPTS = 3  # tries of a dock run until its icon is drawn
IDLE_RUNS = 3
PEAK_RUNS = 3
SETTLE_MS = 500  # both programs idle this long before their resident set is read
# ... and, for the settled figure, this long: past the minute a finished
# thread waits for the next routine and Qt's pool threads' half minute.
SETTLED_MS = 65000
FEED_ITEMS = 5000


def fail(message):
    print("lean_bench: " + message, file=sys.stderr)
    sys.exit(1)


def png(width, height, rgb):
    """A plain one-colour PNG, the strip picture every item links to."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\0" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def feed(base, items):
    """An RSS 2.0 feed of the shape bench/feed_bench.cpp's Feed() has, its
    pictures on our own server."""
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel>'
             '<title>Benchmark strips</title><link>%s/</link>\n' % base]
    for i in range(items):
        n = str(i)
        parts.append(
            "<item><title>Strip number " + n + "</title><link>" + base + "/strips/" + n + "</link><guid>" + base +
            "/strips/" + n + "</guid><pubDate>Fri, 15 Mar 2024 00:00:00 GMT</pubDate><description><![CDATA["
            "<p>Today's strip:</p><p><img src=\"" + base + "/strips/2024/strip" + n + ".png?w=900&amp;h=300\" "
            "alt=\"Strip " + n + "\" /></p><p>Share it with friends.</p>]]></description></item>\n")
    parts.append("</channel></rss>\n")
    return "".join(parts).encode("utf-8")


class Site:
    """The feeds and their one picture, on a free port of 127.0.0.1."""

    def __init__(self):
        self.pages = {}
        pages = self.pages

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                page = pages.get(path) or (pages.get("/picture") if path.startswith("/strips/") else None)
                if page is None:
                    self.send_error(404)
                    return
                kind, body = page
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        pages["/picture"] = ("image/png", png(900, 300, (200, 120, 60)))
        pages["/feed1"] = ("application/rss+xml; charset=UTF-8", feed(self.base, 1))
        pages["/feed%d" % FEED_ITEMS] = ("application/rss+xml; charset=UTF-8", feed(self.base, FEED_ITEMS))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


class Bench:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.dock = os.path.join(self.build, "zandelle-dock")
        self.bare = os.path.join(self.build, "bench", "bare_window")
        self.probe = os.path.join(self.build, "bench", "lean_bench_paint_probe.so")
        self.feed_bench = os.path.join(self.build, "bench", "feed_bench")
        for program in (self.dock, self.bare, self.probe, self.feed_bench):
            if not os.path.exists(program):
                fail("%s is missing: build first (BUILD_DIR=%s scripts/build)" % (program, build))
        self.root = tempfile.mkdtemp(prefix="lean-bench-")
        # Bound and never listening: a connection to it is refused at once.
        self.dead = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.dead.bind(("127.0.0.1", 0))
        self.dead_proxy = "http://127.0.0.1:%d" % self.dead.getsockname()[1]
        self.site = Site()
        self.homes = 0

    def close(self):
        self.site.server.shutdown()
        self.dead.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def home(self, items):
        """A fresh folder with its own config, cache and runtime homes and an
        INI file of one docklet whose one profile is the feed of ITEMS items."""
        self.homes += 1
        home = os.path.join(self.root, "home%d" % self.homes)
        for sub in ("config", "cache", "runtime"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        with open(os.path.join(home, "dock.ini"), "w") as ini:
            ini.write("[Docklet1]\nProfiles=1\nCurrentProfile=0\nA0-ProfileType=1\nA0-ProfileTitle=Bench\n"
                      "A0-RssFeed=%s/feed%d\nA0-RegExImageURL=http://[^\"]*\\.png\n" % (self.site.base, items))
        return home

    def env(self, home, probe=False):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_PRELOAD") and not k.lower().endswith("_proxy")}
        env.update(QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                   http_proxy=self.dead_proxy, https_proxy=self.dead_proxy, HTTP_PROXY=self.dead_proxy,
                   HTTPS_PROXY=self.dead_proxy, ALL_PROXY=self.dead_proxy, no_proxy="127.0.0.1",
                   NO_PROXY="127.0.0.1")
        if probe:
            env["LD_PRELOAD"] = self.probe
        return env

    def start_dock(self, home, script, probe=False):
        proc = subprocess.Popen([self.dock, "--offscreen", "--no-launch", "--ini", os.path.join(home, "dock.ini"),
                                 "--script", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env(home, probe), cwd=home, text=True)
        proc.stdin.write(script)
        proc.stdin.close()
        proc.stdin = None  # communicate() would flush it
        return proc

    @staticmethod
    def finish(proc, what, lines=()):
        out, err = proc.communicate(timeout=300)
        if proc.returncode != 0:
            fail("%s ended with code %d\n%s%s%s" % (what, proc.returncode, "".join(lines), out, err))
        return out, err

    # 1. Idle resident set.
    def idle_dock(self, settle_ms=SETTLE_MS):
        proc = self.start_dock(self.home(1), "wait-idle 60\nsleep %d\nprint health\nprint memory\nquit-nosave\n"
                               % settle_ms)
        out, _ = self.finish(proc, "the dock (idle)")
        if " result=ok " not in out:
            fail("the dock's update of the one-item feed did not succeed:\n" + out)
        return int(out.split("memory: rss=", 1)[1].split()[0])

    def idle_bare(self, caption=False, settle_ms=SETTLE_MS):
        home = self.home(1)
        proc = subprocess.Popen([self.bare, "idle"] + (["caption"] if caption else []), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env(home), cwd=home, text=True)
        if proc.stdout.readline().strip() != "painted":
            fail("bare_window idle did not paint")
        time.sleep(settle_ms / 1000)
        proc.stdin.write("report\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
        proc.stdin.write("quit\n")
        proc.stdin.close()
        proc.stdin = None
        self.finish(proc, "bare_window idle")
        return int(line.split("memory: rss=", 1)[1])

    # 2. Start-up.
    def startup_dock(self, home):
        # The dock shows its window before it reads the script; its first
        # line then ends it. The probe says whether the icon was drawn first.
        begin = time.perf_counter()
        proc = self.start_dock(home, "quit-nosave\n", probe=True)
        _, err = self.finish(proc, "the dock (start-up)")
        elapsed = time.perf_counter() - begin
        return elapsed, "paint-probe: icon drawn" in err

    def startup_bare(self, home, caption=False):
        begin = time.perf_counter()
        proc = subprocess.Popen([self.bare, "once"] + (["caption"] if caption else []), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env(home, probe=True), cwd=home, text=True)
        self.finish(proc, "bare_window once")
        return time.perf_counter() - begin

    # 3. Peak resident set of one update.
    def peak(self, items):
        proc = self.start_dock(self.home(items), "wait-idle 120\nprint health\nsleep 3000\nquit-nosave\n")
        lines = []
        for line in proc.stdout:
            lines.append(line)
            if line.startswith("health: "):
                break
        else:
            self.finish(proc, "the dock (%d items)" % items, lines)
            fail("the dock printed no health line:\n" + "".join(lines))
        # Read while the dock sleeps, from outside: the dock prints only its
        # current resident set, not its peak.
        with open("/proc/%d/status" % proc.pid) as status:
            hwm = next(int(l.split()[1]) for l in status if l.startswith("VmHWM:"))
        self.finish(proc, "the dock (%d items)" % items, lines)
        if " result=ok " not in lines[-1]:
            fail("the dock's update of the %d-item feed did not succeed:\n%s" % (items, "".join(lines)))
        return hwm

    # 4. The update of the 5,000-item feed, in feed_bench.
    def feed_update(self):
        home = self.home(1)
        out = subprocess.run([self.feed_bench, "--benchmark_filter=BM_RetrieveFeedStrips|BM_Libxml2BareParse",
                              "--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
                              "--benchmark_format=json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=self.env(home), cwd=home, text=True, timeout=600)
        if out.returncode != 0:
            fail("feed_bench ended with code %d\n%s" % (out.returncode, out.stderr))
        medians = {}
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
        for b in json.loads(out.stdout)["benchmarks"]:
            if b.get("error_occurred"):
                fail("feed_bench: %s: %s" % (b["name"], b.get("error_message", "")))
            if b.get("aggregate_name") == "median":
                # "BM_RetrieveFeedStrips/real_time": the name and how it is timed.
                medians[b["run_name"].split("/")[0]] = b["real_time"] * scale[b["time_unit"]]
        if set(medians) != {"BM_RetrieveFeedStrips", "BM_Libxml2BareParse"}:
            fail("feed_bench gave no medians of both benchmarks:\n" + out.stdout)
        return medians["BM_RetrieveFeedStrips"], medians["BM_Libxml2BareParse"]


def mb(kb):
    return kb / 1024


def main():
    args = [a for a in sys.argv[1:] if a != "--settled"]
    settled = len(args) != len(sys.argv) - 1
    build = args[0] if args else os.environ.get("BUILD_DIR", "build")
    if build in ("-h", "--help"):
        print(__doc__.strip())
        return
    bench = Bench(build)
    try:
        dock = statistics.median(bench.idle_dock() for _ in range(IDLE_RUNS))
        bare = statistics.median(bench.idle_bare() for _ in range(IDLE_RUNS))
        print("idle-rss: dock=%.1f MB bare=%.1f MB ratio=%.2f (target 1.30)" % (mb(dock), mb(bare), dock / bare),
              flush=True)
        captioned = statistics.median(bench.idle_bare(caption=True) for _ in range(IDLE_RUNS))
        print("idle-rss-with-caption: dock=%.1f MB bare+caption=%.1f MB ratio=%.2f (text alone: %.1f MB)"
              % (mb(dock), mb(captioned), dock / captioned, mb(captioned - bare)), flush=True)
        if settled:
            # Once each, side by side: a minute apiece is long enough.
            with concurrent.futures.ThreadPoolExecutor(3) as pool:
                runs = [pool.submit(bench.idle_dock, SETTLED_MS), pool.submit(bench.idle_bare, False, SETTLED_MS),
                        pool.submit(bench.idle_bare, True, SETTLED_MS)]
                dock_s, bare_s, captioned_s = (r.result() for r in runs)
            print("idle-rss-settled: dock=%.1f MB bare=%.1f MB ratio=%.2f bare+caption=%.1f MB ratio=%.2f "
                  "(%d s after the update)" % (mb(dock_s), mb(bare_s), dock_s / bare_s, mb(captioned_s),
                                               dock_s / captioned_s, SETTLED_MS // 1000), flush=True)

        # One home each, kept over the runs: the first runs of each fill the
        # disk cache and are not counted; the rest alternate which goes first.
        dock_home, bare_home = bench.home(1), bench.home(1)
        bench.startup_dock(dock_home)
        bench.startup_bare(bare_home)
        bench.startup_bare(bare_home, caption=True)
        dock_times, bare_times, captioned_times, drawn, repeated = [], [], [], 0, 0

        def dock_run():
            # A run that quit before its icon was drawn measured less than
            # the start-up: it is run again (twice at most).
            nonlocal repeated
            for attempt in range(STARTUP_ATTEMPTS):
                elapsed, was_drawn = bench.startup_dock(dock_home)
                if was_drawn:
                    break
                if attempt + 1 < STARTUP_ATTEMPTS:
                    repeated += 1
            return elapsed, was_drawn

        for i in range(STARTUP_RUNS):
            if i % 2 == 0:
                elapsed, was_drawn = dock_run()
                bare_times.append(bench.startup_bare(bare_home))
                captioned_times.append(bench.startup_bare(bare_home, caption=True))
            else:
                captioned_times.append(bench.startup_bare(bare_home, caption=True))
                bare_times.append(bench.startup_bare(bare_home))
                elapsed, was_drawn = dock_run()
            dock_times.append(elapsed)
            drawn += was_drawn
        dock_ms, bare_ms = statistics.median(dock_times) * 1000, statistics.median(bare_times) * 1000
        note = "" if drawn == STARTUP_RUNS else " (icon drawn before exit in only %d of %d runs)" % (
            drawn, STARTUP_RUNS)
        if repeated:
            note += " (%d runs that quit before the icon was drawn run again)" % repeated
        print("startup: dock=%.1f ms bare=%.1f ms ratio=%.2f (target 1.50)%s" % (dock_ms, bare_ms, dock_ms / bare_ms,
                                                                                  note), flush=True)
        captioned_ms = statistics.median(captioned_times) * 1000
        print("startup-with-caption: dock=%.1f ms bare+caption=%.1f ms ratio=%.2f (text alone: %.1f ms)"
              % (dock_ms, captioned_ms, dock_ms / captioned_ms, captioned_ms - bare_ms), flush=True)

        big, small = [], []
        for _ in range(PEAK_RUNS):
            big.append(bench.peak(FEED_ITEMS))
            small.append(bench.peak(1))
        big_kb, small_kb = statistics.median(big), statistics.median(small)
        print("feed-peak: %d-items=%.1f MB 1-item=%.1f MB difference=%.1f MB (target 20)"
              % (FEED_ITEMS, mb(big_kb), mb(small_kb), mb(big_kb - small_kb)), flush=True)

        retrieve, parse = bench.feed_update()
        print("feed-update: retrieve=%.1f ms bare-parse=%.1f ms ratio=%.2f (target 2.0)"
              % (retrieve, parse, retrieve / parse), flush=True)
    finally:
        bench.close()


if __name__ == "__main__":
    main()
