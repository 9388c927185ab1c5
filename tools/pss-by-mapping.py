#!/usr/bin/env python3
# What a process holds, by mapping: Pss, Rss and private memory (MiB) of
# each file mapped and of the heap and other anonymous memory, from
# /proc/PID/smaps, largest Pss first. With --groups, summed into the heap,
# other anonymous memory, the CJK and other font files, the libraries under
# PREFIX (the build's), Qt's and the other files.
#   pss-by-mapping.py PID [--min MIB] [--groups PREFIX]
import argparse
import collections
import re

parser = argparse.ArgumentParser()
parser.add_argument('pid')
parser.add_argument('--min', type=float, default=0.05, help='leave out mappings under this Pss (MiB)')
parser.add_argument('--groups', metavar='PREFIX', help='sum into groups; PREFIX marks our own files')
args = parser.parse_args()


def group_of(name):
    if name == '[heap]':
        return 'heap'
    if name.startswith('['):
        return 'anonymous'
    if '/fonts/' in name and 'CJK' in name:
        return 'CJK font files'
    if '/fonts/' in name or 'fontconfig' in name:
        return 'other fonts'
    if name.startswith(args.groups):
        return 'our files'
    if 'libQt6' in name:
        return 'Qt'
    return 'other files'


sums = collections.defaultdict(lambda: [0, 0, 0])  # Pss, Rss, private, KiB
name = None
with open(f'/proc/{args.pid}/smaps') as smaps:
    for line in smaps:
        head = re.match(r'^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$', line)
        if head:
            name = head.group(1) or '[anonymous]'
            if args.groups:
                name = group_of(name)
            continue
        key, _, value = line.partition(':')
        if key in ('Pss', 'Rss', 'Private_Clean', 'Private_Dirty'):
            kib = int(value.split()[0])
            sums[name][{'Pss': 0, 'Rss': 1}.get(key, 2)] += kib

total = [sum(s[i] for s in sums.values()) for i in range(3)]
print(f'{"":60} {"Pss":>7} {"Rss":>7} {"private":>7}')
print(f'{"total":60} {total[0] / 1024:7.2f} {total[1] / 1024:7.2f} {total[2] / 1024:7.2f}')
for name, (pss, rss, private) in sorted(sums.items(), key=lambda item: -item[1][0]):
    if pss / 1024 >= args.min:
        print(f'{name[-60:]:60} {pss / 1024:7.2f} {rss / 1024:7.2f} {private / 1024:7.2f}')
