#!/usr/bin/python3
"""A load run of the demo server, drawn as the panels of docs/grafana-dashboard.json.

Starts Dravel5 on a fresh demo working directory with --http, runs waves of
dravel-client processes against it (fetches, SQL texts, edits, announcements,
some failing calls, some clients that stay a while), samples /metrics every
second, and draws the dashboard's six panels from the samples, computed as
its PromQL expressions compute them (rate over 30 s, histogram_quantile),
into docs/dashboard.png. Grafana itself is not needed.

  scripts/dashboard-load-run.py [--build build/release] [--seconds 120] [--out docs/dashboard.png]

Needs Debian's python3-matplotlib (apt-get install python3-matplotlib), hence
/usr/bin/python3.
"""
import argparse
import os
import random
import re
import subprocess
import tempfile
import threading
import time
import urllib.request

SAMPLE = re.compile(r'^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([^}]*)\})? (\S+)$')
WINDOW_S = 30


def parse_metrics(text):
    samples = {}
    for line in text.splitlines():
        m = SAMPLE.match(line)
        if not m:
            continue
        labels = tuple(sorted(re.findall(r'(\w+)="([^"]*)"', m.group(3) or '')))
        samples[(m.group(1), labels)] = float(m.group(4))
    return samples


def start_server(build, work):
    subprocess.run([os.path.join(build, 'demo', 'dravel-demo'), work], check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(work, 'server.log'), 'w+')
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', LANG='ru_RU.UTF-8')
    server = subprocess.Popen([os.path.abspath(os.path.join(build, 'src', 'host', 'Dravel5')),
                               '-ORBendPoint', 'giop:tcp:127.0.0.1:0', '--http', '127.0.0.1:0'],
                              cwd=work, stdout=log, stderr=log, env=env)
    deadline = time.time() + 120
    while time.time() < deadline:
        log.seek(0)
        m = re.search(r'http://(127\.0\.0\.1:\d+)/', log.read())
        if m and os.path.exists(os.path.join(work, 'Dravel5.ior')):
            return server, m.group(1)
        time.sleep(0.2)
    server.kill()
    raise SystemExit('the server did not start; see ' + log.name)


def client_loop(client, ior, stop, number):
    rng = random.Random(number)
    runs = [
        ['fetch', 'Provider1'],
        ['providers', '--', 'fetch', 'Provider3'],
        ['sql', 'Provider1', 'SELECT * FROM S1 WHERE P0 > 1', '--', 'fetch', 'Provider1'],
        ['fetch', 'ProviderB0'],
        ['announce', '10.0.0.%d' % number],
        ['fetch', 'Provider99'],  # fails: no such provider
        ['fetch', 'Provider2', '--', 'sleep', '5'],  # stays a while
    ]
    while not stop.is_set():
        args = rng.choice(runs)
        subprocess.run([client, '--server', ior] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.05, 0.5))


def rate(series, t, window=WINDOW_S):
    """rate() at sample index t over the window before it."""
    times, values = series
    start = max(0, next(i for i in range(len(times)) if times[i] >= times[t] - window))
    if t == start:
        return 0.0
    return (values[t] - values[start]) / (times[t] - times[start])


def quantile(q, buckets):
    """histogram_quantile over [(le, increase)], sorted by le."""
    total = buckets[-1][1]
    if total <= 0:
        return None
    rank = q * total
    prev_le, prev_count = 0.0, 0.0
    for le, count in buckets:
        if count >= rank:
            if le == float('inf'):
                return prev_le
            return prev_le + (le - prev_le) * (rank - prev_count) / max(count - prev_count, 1e-9)
        prev_le, prev_count = le, count
    return prev_le


def draw(samples, out):
    import matplotlib
    matplotlib.use('Agg')
    import matplotlib.pyplot as plt

    t0 = samples[0][0]
    times = [t - t0 for t, _ in samples]

    def series(name, labels=()):
        return times, [s.get((name, tuple(sorted(labels))), 0.0) for _, s in samples]

    def labelled(name, label):
        keys = sorted({k for _, s in samples for k in s if k[0] == name})
        return {dict(k[1]).get(label, ''): k[1] for k in keys}

    plt.style.use('dark_background')
    fig, axes = plt.subplots(2, 3, figsize=(18, 8.5), facecolor='#181b1f')
    fig.suptitle('Dravel5 (rendering of docs/grafana-dashboard.json over a load run of the demo)',
                 color='#d8d9da', fontsize=13)
    for ax in axes.flat:
        ax.set_facecolor('#111217')
        ax.grid(color='#2c3235', linewidth=0.6)
        ax.tick_params(colors='#9fa7b3', labelsize=8)
        ax.set_xlabel('seconds', color='#9fa7b3', fontsize=8)

    ax = axes[0][0]
    ax.set_title('Server objects', loc='left', color='#d8d9da', fontsize=10)
    ax.plot(*series('dravel_server_objects'), label='live', color='#73bf69')

    calls = {}
    for _, s in samples:
        for (name, labels), _v in s.items():
            if name == 'dravel_calls_total':
                calls.setdefault(dict(labels)['operation'], set()).add(labels)

    def summed_rate(keys):
        out = []
        for t in range(len(samples)):
            out.append(sum(rate(series('dravel_calls_total', k), t) for k in keys))
        return out

    ax = axes[0][1]
    ax.set_title('Calls per second', loc='left', color='#d8d9da', fontsize=10)
    for operation, keys in sorted(calls.items()):
        values = summed_rate(keys)
        if max(values) > 0:
            ax.plot(times, values, label=operation)

    ax = axes[0][2]
    ax.set_title('Failed calls per second', loc='left', color='#d8d9da', fontsize=10)
    for operation, keys in sorted(calls.items()):
        failed = [k for k in keys if dict(k)['outcome'] == 'failed']
        values = summed_rate(failed)
        if max(values) > 0:
            ax.plot(times, values, label=operation, color='#f2495c')

    ax = axes[1][0]
    ax.set_title('Call duration, 95th percentile (s)', loc='left', color='#d8d9da', fontsize=10)
    for operation in sorted(calls):
        les = sorted({dict(k[1])['le'] for _, s in samples for k in s
                      if k[0] == 'dravel_call_duration_seconds_bucket' and dict(k[1])['operation'] == operation},
                     key=lambda le: float(le.replace('+Inf', 'inf')))
        values = []
        for t in range(len(samples)):
            buckets = []
            for le in les:
                key = tuple(sorted([('le', le), ('operation', operation)]))
                buckets.append((float(le.replace('+Inf', 'inf')),
                                rate(series('dravel_call_duration_seconds_bucket', key), t) * WINDOW_S))
            values.append(quantile(0.95, buckets) if buckets else None)
        if any(v for v in values):
            ax.plot(times, [v if v is not None else float('nan') for v in values], label=operation)

    ax = axes[1][1]
    ax.set_title('Delivered', loc='left', color='#d8d9da', fontsize=10)
    rows = series('dravel_delivered_rows_total')
    ax.plot(times, [rate(rows, t) for t in range(len(samples))], label='rows/s', color='#5794f2')
    right = ax.twinx()
    byte = series('dravel_delivered_bytes_total')
    right.plot(times, [rate(byte, t) / 1024 for t in range(len(samples))], label='KiB/s', color='#ff9830')
    right.tick_params(colors='#9fa7b3', labelsize=8)
    right.legend(loc='upper right', fontsize=8, framealpha=0.3)

    ax = axes[1][2]
    ax.set_title('Database', loc='left', color='#d8d9da', fontsize=10)
    for alias, key in labelled('dravel_database_connections', 'alias').items():
        ax.plot(*series('dravel_database_connections', key), label='connections ' + alias)
    waits = series('dravel_database_busy_waits_total')
    ax.plot(times, [rate(waits, t) for t in range(len(samples))], label='busy waits/s', color='#b877d9')

    for ax in axes.flat:
        if ax.get_legend_handles_labels()[0]:
            ax.legend(loc='upper left', fontsize=8, framealpha=0.3)
        ax.set_ylim(bottom=0)
    fig.tight_layout(rect=(0, 0, 1, 0.96))
    fig.savefig(out, dpi=80, facecolor=fig.get_facecolor())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default='build/release')
    parser.add_argument('--seconds', type=int, default=120)
    parser.add_argument('--clients', type=int, default=10)
    parser.add_argument('--out', default='docs/dashboard.png')
    args = parser.parse_args()
    client = os.path.abspath(os.path.join(args.build, 'tools', 'dravel-client'))

    with tempfile.TemporaryDirectory(prefix='dravel-load-') as work:
        server, endpoint = start_server(args.build, work)
        ior = os.path.join(work, 'Dravel5.ior')
        stop = threading.Event()
        threads = []
        samples = []
        try:
            start = time.time()
            while time.time() - start < args.seconds:
                # Clients join one by one over the first half, and leave in the last sixth.
                elapsed = time.time() - start
                wanted = min(args.clients, 1 + int(elapsed / (args.seconds / 2) * args.clients))
                if elapsed > args.seconds * 5 / 6:
                    stop.set()
                while len(threads) < wanted and not stop.is_set():
                    thread = threading.Thread(target=client_loop, args=(client, ior, stop, len(threads) + 1))
                    thread.start()
                    threads.append(thread)
                with urllib.request.urlopen('http://%s/metrics' % endpoint, timeout=10) as answer:
                    samples.append((time.time(), parse_metrics(answer.read().decode())))
                time.sleep(1)
        finally:
            stop.set()
            for thread in threads:
                thread.join()
            server.terminate()
            server.wait(timeout=60)
    draw(samples, args.out)
    print('dashboard-load-run: %d samples drawn into %s' % (len(samples), args.out))


if __name__ == '__main__':
    main()
