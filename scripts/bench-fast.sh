#!/usr/bin/env bash
# Fast-time benchmark: how fast the headless host runs the controller's time
# forward (`advance`) on a commissioned plant (article 1, the solar scheme
# 1-1-1, commissioning completed, S1 at 60 °C and S2 at 30 °C, so the solar
# pump runs and the control works every second), in three set-ups:
#
#   card in       the memory card in and ready (the default)
#   card pulled   `card pull` before the advance
#   time set      a time set with --set Systemzeit (the clock keeps an offset
#                 to the PC's), card pulled
#
# For each it prints the simulated time's rate (times real time) and the
# thread switches of the whole host per simulated second (voluntary and
# involuntary switches of all its threads, from /proc, counted over the
# advance alone), and the processor time the whole host used per simulated
# hour (user and system time of all its threads: unlike the rate, hardly
# changed by what else the machine runs). A minute of controller time is run before the measured
# advance, so that the first run's save of the new plant and the JIT
# compiler's first work lie behind it. The set-ups run in turns, each host
# once in each round, so that the machine's load meets all alike; each
# figure is the median of the rounds.
#
#   scripts/bench-fast.sh [TIME] [ROUNDS]          # default 2h, 1 round
#   BASE=/other/checkout/build scripts/bench-fast.sh 6h   # also that build's host, side by side
#   BASE="/one/build /another/build" scripts/bench-fast.sh  # several beside it
#
# A host without --no-frames (an older build) prints its frames as they
# come. Builds build/ first (JDK 17). Not part of the tests; see
# docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
time=${1:-2h}
rounds=${2:-1}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm zorvovm_host zorvovm_host_archive >/dev/null

hosts=("$PWD/build")
for base in ${BASE:-}; do
  hosts+=("$(cd "$base" && pwd)")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec python3 - "$work" "$time" "$rounds" "${hosts[@]}" <<'EOF'
import os, re, statistics, subprocess, sys, threading, time

work, advance, rounds, hosts = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
SETUPS = [("card in", [], []), ("card pulled", [], ["card pull"]),
          ("time set, card pulled", ["--set", "Systemzeit=12:00"], ["card pull"])]


def seconds(text):
    total = 0
    for number, unit in re.findall(r"(\d+)(ms|s|m|h|d)", text):
        total += int(number) * {"ms": 0.001, "s": 1, "m": 60, "h": 3600, "d": 86400}[unit]
    return total


def switches(pid):
    """Voluntary and involuntary switches of all threads of the process so far."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass  # the thread ended meanwhile
    return total


def cpu(pid):
    """Processor time (user and system) of the whole process so far, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run(host, data, commands):
    launcher = os.path.join(host, "host", "run-host")
    options = ["--headless", "--article", "1", "--data", data]
    help_text = subprocess.run([launcher, "--help"], capture_output=True, text=True).stdout
    if "--no-frames" in help_text:
        options.append("--no-frames")
    process = subprocess.Popen([launcher] + options, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, bufsize=1)
    lines = []
    seen = threading.Condition()

    def read():
        for line in process.stdout:
            with seen:
                lines.append(line)
                seen.notify_all()
        with seen:
            lines.append(None)
            seen.notify_all()

    threading.Thread(target=read, daemon=True).start()

    def await_line(pattern):
        with seen:
            while True:
                for line in lines:
                    if line is None:
                        sys.exit("the host ended early:\n" + "".join(l for l in lines if l))
                    if re.search(pattern, line):
                        lines.clear()
                        return line
                lines.clear()
                seen.wait()

    def send(command):
        process.stdin.write(command + "\n")
        process.stdin.flush()

    for command in ["input S1 60C", "input S2 30C"] + commands + ["advance 1m", "echo measuring"]:
        send(command)
    await_line(r"^measuring")
    before, cpu_before = switches(process.pid), cpu(process.pid)
    send("advance " + advance)
    done = await_line(r"^Advanced ")
    after, cpu_after = switches(process.pid), cpu(process.pid)
    process.stdin.close()
    process.wait()
    match = re.search(r" in ([\d.]+) s ", done)
    simulated = seconds(advance)
    return simulated / float(match.group(1)), (after - before) / simulated, \
        (cpu_after - cpu_before) * 1000 * 3600 / simulated


results = {}
for number, host in enumerate(hosts):
    for name, setup, _ in SETUPS:
        data = os.path.join(work, f"{number}-{name.replace(' ', '_').replace(',', '')}")
        subprocess.run([os.path.join(host, "host", "run-host"), "--data", data, "--article", "1",
                        "--set", "Solar_SystemId=1-1-1", "--set", "InbetriebnahmeAbgeschlossen=Ja"] + setup,
                       check=True, stdout=subprocess.DEVNULL)
for _ in range(rounds):
    for name, _, commands in SETUPS:
        for number, host in enumerate(hosts):
            data = os.path.join(work, f"{number}-{name.replace(' ', '_').replace(',', '')}")
            results.setdefault((number, name), []).append(run(host, data, commands))

with open("/proc/loadavg") as load:
    print(f"advance {advance} on article 1, scheme 1-1-1; load average {' '.join(load.read().split()[:3])}; "
          f"{len(os.sched_getaffinity(0))} cores; median of {rounds} round(s)")
print(f"{'':24}" + "".join(f"{'rate':>9}{'switches/s':>12}{'CPU ms/h':>10}" for _ in hosts))
for name, _, _ in SETUPS:
    row = f"{name:24}"
    for number, _ in enumerate(hosts):
        rate, switch, used = (statistics.median(column) for column in zip(*results[(number, name)]))
        row += f"{rate:8.0f}x{switch:12.1f}{used:10.0f}"
    print(row)
for number, host in enumerate(hosts):
    print(f"host {number + 1}: {host}")
EOF
