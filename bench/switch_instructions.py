#!/usr/bin/python3
"""Instructions per audio call while the sound changes, counted by valgrind's callgrind.

Runs `ZarvoBench --switching` under callgrind (the audio paced 25 times slower than real time, each call written as
a part of its own) and prints, per case, the instructions of
the calls before the first change (their median: the ordinary call), of the calls from the first change on
(median, 99th percentile, largest), the largest call as a multiple of the ordinary one, and where the largest calls fall and
which functions took their instructions. Instruction counts do not depend on what else the machine does.

    /usr/bin/python3 bench/switch_instructions.py [--bench build/bench/ZarvoBench] [--seconds 3.2]
                                                  [--top 3] [--functions 6] [ONLY ...]

Each ONLY is handed to --only (e.g. "state restore 48000 32"); without any, every case runs.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile


def parse(path):
    """Parts of the audio thread: (label fields, instructions, {function: self instructions})."""
    names = {}

    def name_of(text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), text)

    parts = []
    label, total, functions, fn, skip = None, None, None, None, False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("part:"):
                if label is not None:
                    parts.append((label, total, functions))
                label, total, functions, fn, skip = None, None, collections.Counter(), None, False
            elif line.startswith("desc: Trigger: Client Request: switchcall "):
                label = line.split("switchcall ", 1)[1].split("|")
            elif line.startswith("summary:"):
                total = int(line.split()[1])
            elif line.startswith("fn="):
                fn = name_of(line[3:])
            elif line.startswith(("cfn=", "cfi=", "cfl=", "cob=", "fl=", "fi=", "fe=", "ob=")):
                name_of(line.split("=", 1)[1])
            elif line.startswith("calls="):
                skip = True
            elif line and (line[0].isdigit() or line[0] in "+-*"):
                if skip:
                    skip = False
                elif fn is not None and functions is not None:
                    functions[fn] += int(line.split()[-1])
    if label is not None:
        parts.append((label, total, functions))
    return [p for p in parts if p[0] is not None and p[1] is not None]


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]


def short(function):
    """The function's name without its return type and parameter list."""
    function = function.replace("(anonymous namespace)", "{anon}")
    function = re.sub(r"^void ", "", function)
    depth = 0
    for i, ch in enumerate(function):
        depth += ch == "<"
        depth -= ch == ">"
        if ch == "(" and depth == 0:
            function = function[:i]
            break
    return function if len(function) < 90 else function[:87] + "..."


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", default="build/bench/ZarvoBench")
    parser.add_argument("--seconds", type=float, default=3.2, help="audio per case (changes at 0.5, 1.5, 2.5 s ...)")
    parser.add_argument("--top", type=int, default=3, help="largest calls to show per case")
    parser.add_argument("--functions", type=int, default=6, help="functions to show per largest call")
    parser.add_argument("only", nargs="*")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        command = ["valgrind", "--tool=callgrind", "--separate-threads=yes", "--combine-dumps=yes",
                   "--dump-instr=no", "--dump-line=no", "--callgrind-out-file=" + out,
                   args.bench, "--switching", "--runs", "1", "--seconds", str(args.seconds)]
        parts = []
        for only in args.only or [None]:
            run = command + (["--only", only] if only else [])
            subprocess.run(run, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            parts += parse(out)
            os.remove(out)

    cases = collections.OrderedDict()
    for label, total, functions in parts:
        kind, rate, block, call, change, since = label
        cases.setdefault((kind, int(rate), int(block)), []).append((int(call), int(change), float(since), total, functions))

    print("%-30s %12s %9s %9s %9s %9s %10s %8s" % ("case", "rate / block", "ordinary", "changes:med", "99th",
                                                  "largest", "largest/ord", "at ms"))
    details = []
    for (kind, rate, block), calls in cases.items():
        # The ordinary call: before the first change. Then every call from the first change on.
        ordinary = [c[3] for c in calls if c[2] < 0]
        after = [c for c in calls if c[2] >= 0]
        if not ordinary or not after:
            continue
        base = percentile(ordinary, 0.5)
        totals = [c[3] for c in after]
        largest = sorted(after, key=lambda c: -c[3])
        print("%-30s %12s %9d %9d %9d %9d %10.1f %8.1f" % (kind, "%d / %d" % (rate, block), base, percentile(totals, 0.5),
                                                          percentile(totals, 0.99), largest[0][3], largest[0][3] / base,
                                                          largest[0][2]))
        details.append((kind, rate, block, base, largest[:args.top]))

    for kind, rate, block, base, largest in details:
        print("\n%s, %d / %d: the largest calls after a change (ordinary call %d instructions)" % (kind, rate, block, base))
        for call, change, since, total, functions in largest:
            print("  call %d, %.1f ms after change %d: %d instructions (%.1f times)" % (call, since, change + 1, total,
                                                                                       total / base))
            for function, cost in functions.most_common(args.functions):
                print("      %10d  %s" % (cost, short(function)))


if __name__ == "__main__":
    sys.exit(main())
