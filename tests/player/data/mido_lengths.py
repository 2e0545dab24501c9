#!/usr/bin/python3
# Writes mido_lengths.txt: the length of every song here as python3-mido computes it, in whole
# microseconds, as an independent reference for the duration tests. The songs were written by
# `duration_bench --fixtures <this folder>`; run this once after changing them.
import os
import mido

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'mido_lengths.txt'), 'w') as out:
    for name in sorted(n for n in os.listdir(here) if n.endswith('.mid')):
        length = mido.MidiFile(os.path.join(here, name)).length
        out.write('%s %d\n' % (name, round(length * 1e6)))
