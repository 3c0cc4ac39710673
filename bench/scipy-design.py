# Seconds per call of scipy's filter designs, each the median of a few
# batches after one call to warm up: python3 bench/scipy-design.py NAME...
# with NAME "remez101" (101 taps, passband to 0.2, stopband from 0.25
# cycles per sample) or "kaiser:CUTOFF:TRANSITION:ATTENUATION" (kaiserord()
# then firwin(), as lowpass() designs). bench/design.R calls it once a
# round and reads one time per name.
import sys
import time

from scipy.signal import firwin, kaiserord, remez


def design(name):
    if name == "remez101":
        return lambda: remez(101, [0, 0.2, 0.25, 0.5], [1, 0])
    _, cutoff, transition, attenuation = name.split(":")
    cutoff, transition, attenuation = float(cutoff), float(transition), float(attenuation)

    def kaiser():
        numtaps, beta = kaiserord(attenuation, 2 * transition)
        numtaps += numtaps % 2 == 0
        return firwin(numtaps, 2 * cutoff, window=("kaiser", beta))
    return kaiser


def seconds(f):
    f()
    calls = 1
    while True:
        start = time.perf_counter()
        for _ in range(calls):
            f()
        elapsed = time.perf_counter() - start
        if elapsed > 0.02:
            return elapsed / calls
        calls *= 4


print(" ".join(str(seconds(design(name))) for name in sys.argv[1:]))
