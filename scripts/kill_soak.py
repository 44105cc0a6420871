#!/usr/bin/env python3
"""Kills `workshop --autoplay` at random moments, again and again on one data folder, and checks after
every kill that the settings store is intact and that the coin balance never went down.

    python3 scripts/kill_soak.py --workshop build/ci/app/workshop [--kills 10] [--seed N] [--work DIR]

A first run serves one customer uninterrupted: it gives the store its first coins and measures how long
a customer takes, so the kill moments cover a whole customer (payout included) on a fast or a slow
machine. Later runs are killed (SIGKILL) at a random moment within the shortest whole run seen, until
there have been --kills kills; a last run must again finish and be paid. Exit code 0 when every check held.
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import time


def fail(message):
    print("kill_soak: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def read_store(db):
    """Integrity verdict and coin balance of the store, read as the next start would find it."""
    if not os.path.exists(db):
        return "ok", 0
    con = sqlite3.connect("file:" + db + "?mode=ro", uri=True)
    try:
        verdict = con.execute("PRAGMA integrity_check").fetchone()[0]
        row = con.execute("SELECT tvalue FROM settings WHERE key = 'user_data'").fetchone()
    finally:
        con.close()
    money = json.loads(row[0])["money"] if row and row[0] else 0
    return verdict, money


def start(workshop, data, env):
    return subprocess.Popen([workshop, "--autoplay", "1", "--data-dir", data], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)


def finish(proc, what):
    out, _ = proc.communicate(timeout=600)
    try:
        summary = json.loads(out)
    except ValueError:
        fail(what + ": no summary (exit code %d)" % proc.returncode)
    if proc.returncode != 0 or summary.get("ok") is not True:
        fail(what + ": exit code %d, summary %s" % (proc.returncode, json.dumps(summary)[:400]))
    return summary


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--workshop", required=True)
    parser.add_argument("--kills", type=int, default=10)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--work", default=None, help="folder for the data (default: a fresh one under /tmp)")
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    work = args.work or "/tmp/kill_soak_%d" % os.getpid()
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    db = os.path.join(data, "settings.db")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", WORKSHOP_CONFIG_DIR=work)  # no developer deploy.json
    print("kill_soak: seed %d, data %s" % (seed, data))

    start_time = began = time.monotonic()
    first = finish(start(args.workshop, data, env), "first run")
    customer = time.monotonic() - began
    verdict, coins = read_store(db)
    if verdict != "ok" or coins != first["coins"] or coins <= 0:
        fail("after the first run: integrity %r, stored coins %d, summary coins %s" % (verdict, coins, first["coins"]))
    print("kill_soak: first run %.1f s, %d coins" % (customer, coins))

    kills = runs = 0
    while kills < args.kills:
        runs += 1
        if runs > 3 * args.kills:
            fail("only %d of %d runs could be killed before they finished" % (kills, runs - 1))
        # Within the shortest whole run seen, so nearly every run is cut off somewhere, payout included.
        at = rng.uniform(0.2, customer * 0.97)
        began = time.monotonic()
        proc = start(args.workshop, data, env)
        try:
            proc.wait(timeout=at)
            customer = min(customer, time.monotonic() - began)
            ended = "finished first"
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            kills += 1
            ended = "killed"
        verdict, now = read_store(db)
        print("kill_soak: run %d %s at %.2f s: integrity %s, %d coins" % (runs, ended, at, verdict, now))
        if verdict != "ok":
            fail("run %d: the store is damaged: %s" % (runs, verdict))
        if now < coins:
            fail("run %d: coins went down from %d to %d" % (runs, coins, now))
        aside = [f for f in os.listdir(data) if ".corrupt-" in f]
        if aside:
            fail("run %d: the store was moved aside as damaged: %s" % (runs, aside))
        coins = now

    last = finish(start(args.workshop, data, env), "last run")
    verdict, stored = read_store(db)
    earned = last["coinsEarned"]
    if verdict != "ok" or earned <= 0 or stored != coins + earned or last["coins"] != stored:
        fail("last run: integrity %r, stored %d, expected %d + %d, summary %s" % (verdict, stored, coins, earned,
                                                                                  last["coins"]))
    print("kill_soak: ok, %d kills in %d runs, %d coins, %.0f s" % (kills, runs, stored, time.monotonic() - start_time))
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
