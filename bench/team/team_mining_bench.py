#!/usr/bin/env python3
"""Runs of quorvane-batch mining into one library on a PostgreSQL server at once.

    team_mining_bench.py [--build build/release] [--rounds 3] [--seeds 150] [--depth 2]

Starts its own PostgreSQL server as the tests do (the Linux build's
quorvane_postgres_test_server: initdb in a temporary folder, 127.0.0.1, a
password), and every miner asks a demo service of its own (its own port, its
own --delay and --limit). All figures come from one sitting:

  in step       1, 2, 4 and 8 miners with the same seeds, --jobs 8, services
                --delay 100, into a fresh database each: keywords a second
                (the library's keywords over the time from the first start to
                the last end) and the ratio to linear, k miners' rate over k
                times one miner's (goal >= 0.9 up to 8); medians of rounds, the
                ratio the median of the rounds' own ratios. The requests all
                services received are counted from their logs against the
                keywords whose words the library holds: no keyword asked twice.
                Then 1 and 8 miners again over the full library, where there
                is nothing to ask: what reading the walk alone costs; and 8
                miners that share nothing (each its own eighth of the seeds)
                in one library: what the mining alone costs the server.
  at the limit  4 miners, each against a service with --limit 20 (--delay 50,
                --jobs 16): the requests answered a second together (goal
                >= 0.9 x 80) and the share refused (goal <= 2 %); beside it
                one miner alone against such a service, and 4 miners that
                share nothing (each its own seeds) in one library.
  server/file   one miner into a server library and into a library file:
                keywords/s at --delay 0 --jobs 1 and at --delay 50 --jobs 8,
                the median of the rounds' ratios server/file (goal >= 0.95 at
                --delay 50).

Beside each figure: the CPU time of the miners and the services (wait4) and of
the server (its postmaster and every process under it, from /proc), how
busy the machine's cores were in that time (/proc/stat, everyone's work), and
the server's transactions and rows read and written per keyword asked (its
statistics views).
Exits 1 when a goal is missed.
"""

import argparse
import os
import pathlib
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

URI_VARIABLE = "QUORVANE_TEST_POSTGRES_URI"
TICK = os.sysconf("SC_CLK_TCK")
CORES = os.cpu_count() or 1


def programs(build):
    build = pathlib.Path(build)
    found = {
        "batch": build / "batch" / "quorvane-batch",
        "service": build / "tools" / "demo-service" / "quorvane-demo-service",
        "server": build / "tests" / "support" / "quorvane_postgres_test_server",
    }
    for name, path in found.items():
        if not path.is_file():
            sys.exit(f"team_mining_bench: no {path}; build it first (cmake --build {build} --target {path.name})")
    return found


def rusage_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def stat_fields(pid):
    try:
        text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The name may hold blanks; the fields after it are plain numbers.
    close = text.rindex(")")
    return text[text.index("(") + 1:close], text[close + 2:].split()


def postmaster():
    """The server the test-server program started: our sibling named postgres."""
    parent = os.getppid()
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        fields = stat_fields(entry.name)
        if fields and fields[0] == "postgres" and int(fields[1][1]) == parent:
            return int(entry.name)
    sys.exit("team_mining_bench: cannot find the PostgreSQL server's process")


def server_cpu(master):
    """CPU seconds of the postmaster, its reaped children and its live ones."""
    total = 0
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        fields = stat_fields(entry.name)
        if fields is None:
            continue
        rest = fields[1]
        if int(entry.name) == master or int(rest[1]) == master:
            # utime, stime, cutime, cstime
            total += sum(int(v) for v in rest[11:15])
    return total / TICK


def machine_busy():
    values = [int(v) for v in pathlib.Path("/proc/stat").read_text().split("\n", 1)[0].split()[1:]]
    idle = values[3] + values[4]
    return (sum(values[:8]) - idle) / TICK


def reap(process):
    """Waits for a child and returns its exit status and CPU seconds."""
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, rusage_seconds(usage)


class Service:
    def __init__(self, program, options, log):
        self.log = log
        with open(log, "wb") as errors:
            self.process = subprocess.Popen([str(program), "--port", "0", *options], stdout=subprocess.PIPE,
                                            stderr=errors)
        line = self.process.stdout.readline().decode()
        if not line.startswith("listening on "):
            sys.exit(f"team_mining_bench: the demo service did not start: {line!r}")
        self.host = line[len("listening on "):].strip()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.stdout.close()
        _, cpu = reap(self.process)
        return cpu

    def requests(self):
        """The request lines it received, without their status: a refusal by
        verification page is a 200 too, so only the miners tell refusals."""
        received = []
        for line in pathlib.Path(self.log).read_text(errors="replace").splitlines():
            request, arrow, _ = line.rpartition(" -> ")
            if arrow:
                received.append(request)
        return received


def number(text):
    return int(text.replace(",", ""))


class Bench:
    def __init__(self, args, found, folder):
        self.args = args
        self.found = found
        self.folder = folder
        self.server_uri = os.environ[URI_VARIABLE]
        self.master = postmaster()
        self.databases = 0
        self.kept = None
        self.stats_before = {}
        self.seeds = [f"关键词{i}" for i in range(1, args.seeds + 1)]

    def psql(self, sql, database="postgres"):
        result = subprocess.run(["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d",
                                 self.address(database), "-c", sql],
                                capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"team_mining_bench: psql failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def forget(self):
        """Drops the library of the last run."""
        if self.kept is None:
            return
        library, database = self.kept
        if database is not None:
            self.psql(f"DROP DATABASE {database}")
        else:
            pathlib.Path(library).unlink(missing_ok=True)
        self.kept = None

    def address(self, database):
        parts = urllib.parse.urlsplit(self.server_uri)
        return urllib.parse.urlunsplit(parts._replace(path="/" + database))

    def fresh_library(self, kind):
        self.databases += 1
        if kind == "file":
            path = self.folder / f"library-{self.databases}.qvl"
            path.unlink(missing_ok=True)
            return str(path), None
        database = f"team_{self.databases}"
        self.psql(f"CREATE DATABASE {database}")
        return self.address(database), database

    def run(self, miners, service_options, batch_options, kind="server", again=False, seed_sets=None):
        """k miners at once into a fresh library, or (again) a second time into
        the one the last run filled; each with the same seeds, or each with
        its own of seed_sets."""
        if again:
            library, database = self.kept
            if database is not None:
                self.psql("SELECT pg_stat_reset()", database)
                self.stats_before.pop(database, None)
        else:
            self.forget()
            library, database = self.fresh_library(kind)
        services = [Service(self.found["service"], service_options, self.folder / f"service-{i}.log")
                    for i in range(miners)]
        server_before = server_cpu(self.master)
        busy_before = machine_busy()
        start = time.monotonic()
        runs = []
        for i, service in enumerate(services):
            errors = open(self.folder / f"miner-{i}.txt", "wb")
            command = [str(self.found["batch"]), "--host", service.host, "--library", library, "--pause", "0",
                       "-q", "-d", str(self.args.depth), *batch_options,
                       *(seed_sets[i] if seed_sets else self.seeds)]
            runs.append((subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors), errors))
        miner_cpu = 0.0
        pending = {process.pid: (process, errors) for process, errors in runs}
        ends = []
        while pending:
            pid, status, usage = os.wait4(-1, 0)
            if pid not in pending:
                sys.exit("team_mining_bench: a demo service ended by itself")
            process, errors = pending.pop(pid)
            process.returncode = os.waitstatus_to_exitcode(status)
            ends.append(time.monotonic() - start)
            errors.close()
            miner_cpu += rusage_seconds(usage)
            if process.returncode != 0:
                said = pathlib.Path(errors.name).read_text(errors="replace")
                sys.exit(f"team_mining_bench: quorvane-batch failed ({process.returncode}):\n{said}")
        wall = time.monotonic() - start
        busy = machine_busy() - busy_before
        # The backends of the miners' connections end just after them.
        time.sleep(0.3)
        server = server_cpu(self.master) - server_before
        service_cpu = sum(service.stop() for service in services)

        figures = {"ends": ends, "wall": wall, "miner_cpu": miner_cpu, "service_cpu": service_cpu, "server_cpu": server,
                   "busy": busy, "miner_requests": 0, "refusals": 0}
        for process, errors in runs:
            for line in pathlib.Path(errors.name).read_text(errors="replace").splitlines():
                found = re.match(r"quorvane-batch: ([\d,]+) keywords?, ([\d,]+) requests?", line)
                if found:
                    figures["miner_requests"] += number(found.group(2))
                found = re.match(r"quorvane-batch: the service refused ([\d,]+) request", line)
                if found:
                    figures["refusals"] += number(found.group(1))
        received = []
        figures["per_service"] = []
        for service in services:
            lines = service.requests()
            figures["per_service"].append(len(lines))
            received += lines
        # Each refused request is asked again: what the services answered is
        # what they received less what the miners saw refused, and a keyword
        # asked twice shows as more answers than distinct request lines.
        figures["received"] = len(received)
        figures["refused"] = figures["refusals"]
        figures["answered"] = len(received) - figures["refusals"]
        figures["distinct"] = len(set(received))
        if database is not None:
            counts = self.psql("SELECT count(*), count(fetched_at) FROM quorvane.keyword", database)
            keywords, fetched = (int(v) for v in counts.split("|"))
            # What the miners asked of the server, from its statistics: the
            # database's count from its making (or the last reset), so a run
            # again over it takes off what the runs before it did.
            statements = self.psql("SELECT xact_commit + xact_rollback, tup_returned + tup_fetched, "
                                   "tup_inserted + tup_updated + tup_deleted FROM pg_stat_database "
                                   f"WHERE datname = '{database}'")
            figures["transactions"], figures["rows_read"], figures["rows_written"] = (
                int(v) - self.stats_before.get(database, {}).get(i, 0) for i, v in enumerate(statements.split("|")))
            self.stats_before[database] = dict(enumerate(int(v) for v in statements.split("|")))
            figures["tables"] = self.psql(
                "SELECT string_agg(format('%s %s seq scans (%s rows), %s index scans (%s rows)', relname, "
                "seq_scan, seq_tup_read, coalesce(idx_scan, 0), coalesce(idx_tup_fetch, 0)), '; ' ORDER BY relname) "
                "FROM pg_stat_user_tables WHERE schemaname = 'quorvane'", database)
        else:
            with sqlite3.connect(library) as connection:
                keywords, fetched = connection.execute(
                    "SELECT count(*), count(fetched_at) FROM keyword").fetchone()
        self.kept = (library, database)
        figures["keywords"] = keywords
        figures["fetched"] = fetched
        figures["rate"] = keywords / wall
        return figures


def cpu_text(f):
    return (f"CPU s: miners {f['miner_cpu']:.1f}, services {f['service_cpu']:.1f}, server {f['server_cpu']:.1f}; "
            f"machine busy {f['busy'] / (f['wall'] * CORES) * 100:.0f} % of {CORES} cores")


def server_text(f):
    return (f"server: {f['transactions'] / f['fetched']:.0f} transactions, {f['rows_read'] / f['fetched']:.0f} rows "
            f"read, {f['rows_written'] / f['fetched']:.0f} written per keyword asked")


def in_step(bench, rounds):
    counts = [1, 2, 4, 8]
    rates = {k: [] for k in counts}
    ratios = {k: [] for k in counts}
    last = {}
    twice = 0
    for _ in range(rounds):
        for k in counts:
            f = bench.run(k, ["--delay", "100"], ["--jobs", "8"])
            rates[k].append(f["rate"])
            ratios[k].append(f["rate"] / (k * rates[1][-1]))
            # A keyword asked twice shows as a request line answered twice, or
            # as more answers than keywords whose words the library holds.
            twice += max(f["answered"] - f["distinct"], f["answered"] - f["fetched"])
            last[k] = f
    print(f"in step: k miners, the same {len(bench.seeds)} seeds, depth {bench.args.depth}, --jobs 8, "
          f"each its own demo service --delay 100, one fresh server database each; medians of {rounds} rounds")
    met = True
    for k in counts:
        f = last[k]
        ratio = statistics.median(ratios[k])
        print(f"  {k} miner{'s' if k > 1 else ' '}  {statistics.median(rates[k]):6.0f} keywords/s  "
              f"ratio to linear {ratio:.2f}")
        print(f"      last round: {f['keywords']} keywords ({f['fetched']} asked) in {f['wall']:.1f} s; the services "
              f"answered {f['answered']} ({f['distinct']} distinct), the miners sent {f['miner_requests']}")
        print(f"      {cpu_text(f)}; {server_text(f)}")
        met = met and (k == 1 or ratio >= 0.9)
    print(f"  goal ratio >= 0.9 up to 8: {'met' if met else 'NOT met'}; keywords asked twice: {twice}")
    one = statistics.median(rates[1])
    # What a miner costs that only reads: the same seeds over the library the
    # 8 miners filled, where every answer is in already.
    for k in (1, 8):
        f = bench.run(k, ["--delay", "100"], ["--jobs", "8"], again=True)
        print(f"  {k} miner{'s' if k > 1 else ''} again over the full library (nothing to ask): {f['wall']:.1f} s, "
              f"{f['answered']} asked; {cpu_text(f)}; server: {f['transactions']} transactions, "
              f"{f['rows_read']} rows read")
        print(f"      tables: {f['tables']}")
    # The same number of requests with nothing shared: each of 8 miners its
    # own eighth of the seeds, into one library.
    share = len(bench.seeds) // 8
    f = bench.run(8, ["--delay", "100"], ["--jobs", "8"],
                  seed_sets=[bench.seeds[i * share:(i + 1) * share] for i in range(8)])
    print(f"  8 miners, each its own {share} seeds, into one library: {f['rate']:.0f} keywords/s "
          f"({f['keywords']} keywords, {f['answered']} asked, in {f['wall']:.1f} s; {f['rate'] / (8 * one):.2f} x "
          f"linear to the median 1 miner)")
    print(f"      {cpu_text(f)}; {server_text(f)}")
    return met and twice == 0


def at_limit(bench):
    miners = 4
    f = bench.run(miners, ["--delay", "50", "--limit", "20"], ["--jobs", "16"])
    rate = f["answered"] / f["wall"]
    share = f["refused"] / f["received"] if f["received"] else 0
    print(f"at the limit: {miners} miners, each against a demo service --limit 20 --delay 50, --jobs 16, "
          f"{len(bench.seeds)} seeds, depth {bench.args.depth}")
    print(f"  {f['answered']} answered, {f['refused']} refused in {f['wall']:.1f} s: {rate:.1f} answered/s together "
          f"= {rate / (20 * miners):.2f} x the limits (goal >= 0.9); refused {share * 100:.1f} % (goal <= 2 %); "
          f"{max(f['answered'] - f['distinct'], f['answered'] - f['fetched'])} asked twice")
    print(f"  each service received {', '.join(str(n) for n in f['per_service'])} requests; the miners ended after "
          f"{', '.join(f'{end:.1f}' for end in f['ends'])} s")
    print(f"  {cpu_text(f)}; {server_text(f)}")
    met = rate >= 0.9 * 20 * miners and share <= 0.02 and f["answered"] == f["distinct"] == f["fetched"]
    # What one miner alone draws from such a service, beside the team's share
    # of each: the first 40 seeds keep it to half a minute.
    seeds = bench.seeds
    bench.seeds = seeds[:40]
    lone = bench.run(1, ["--delay", "50", "--limit", "20"], ["--jobs", "16"])
    bench.seeds = seeds
    print(f"  a lone miner against the same service, {len(seeds[:40])} seeds: {lone['answered'] / lone['wall']:.1f} "
          f"answered/s, refused {lone['refused'] / lone['received'] * 100:.1f} %")
    # Nothing shared: each miner its own part of the seeds, into one library.
    share = len(seeds) // miners
    apart = bench.run(miners, ["--delay", "50", "--limit", "20"], ["--jobs", "16"],
                      seed_sets=[seeds[i * share:(i + 1) * share] for i in range(miners)])
    print(f"  {miners} miners, each its own {share} seeds, into one library: {apart['answered'] / apart['wall']:.1f} answered/s "
          f"together = {apart['answered'] / apart['wall'] / (20 * miners):.2f} x the limits, refused "
          f"{apart['refused'] / apart['received'] * 100:.1f} %; {cpu_text(apart)}")
    return met


def server_against_file(bench, rounds, delay, jobs, goal):
    rates = {"server": [], "file": []}
    ratios = []
    last = {}
    for _ in range(rounds):
        for kind in ("file", "server"):
            f = bench.run(1, ["--delay", str(delay)], ["--jobs", str(jobs)], kind)
            rates[kind].append(f["rate"])
            last[kind] = f
        ratios.append(rates["server"][-1] / rates["file"][-1])
    ratio = statistics.median(ratios)
    print(f"one miner, server library against file library: --delay {delay} --jobs {jobs}, {len(bench.seeds)} seeds, "
          f"depth {bench.args.depth}; medians of {rounds} rounds")
    for kind in ("file", "server"):
        f = last[kind]
        print(f"  {kind:6}  {statistics.median(rates[kind]):6.0f} keywords/s  (last: {f['keywords']} keywords in "
              f"{f['wall']:.1f} s; {cpu_text(f)})")
    print(f"  server/file, median of the rounds' ratios: {ratio:.2f}"
          + (f" (goal >= {goal})" if goal else ""))
    return goal is None or ratio >= goal


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/release", help="the Release build tree (default build/release)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the repeated measurements")
    parser.add_argument("--seeds", type=int, default=150, help="seeds 关键词1 ... 关键词N (default 150)")
    parser.add_argument("--depth", type=int, default=2, help="the miners' --depth (default 2)")
    parser.add_argument("--only", choices=["step", "limit", "file"], help="one measurement alone")
    args = parser.parse_args()
    found = programs(args.build)

    if URI_VARIABLE not in os.environ:
        # Under the test server's program, which stops the server afterwards.
        os.execv(found["server"], [str(found["server"]), sys.executable, os.path.abspath(__file__), *sys.argv[1:]])
    if shutil.which("psql") is None:
        sys.exit("team_mining_bench: needs psql to make a database per measurement")

    with open("/proc/loadavg") as load:
        print(f"load average at the start: {' '.join(load.read().split()[:3])} ({CORES} cores)")
    folder = pathlib.Path(tempfile.mkdtemp(prefix="quorvane-team-bench-"))
    met = True
    try:
        bench = Bench(args, found, folder)
        if args.only in (None, "step"):
            met = in_step(bench, args.rounds) and met
        if args.only in (None, "limit"):
            met = at_limit(bench) and met
        if args.only in (None, "file"):
            met = server_against_file(bench, args.rounds, 0, 1, None) and met
            met = server_against_file(bench, args.rounds, 50, 8, 0.95) and met
        bench.forget()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    with open("/proc/loadavg") as load:
        print(f"load average at the end: {' '.join(load.read().split()[:3])}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
