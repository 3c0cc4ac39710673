# Seconds per call of scipy.signal's spectrogram(), welch() and freqz() on
# the cases given, after one call of each to warm up, on one line, for one
# round of bench/spectra.R (which starts this once a round, so that the
# rounds of ours and scipy's interleave). Each case is
#   spectrogram:KIND:N:SEGMENT:CALLS   or   welch:KIND:N:SEGMENT:CALLS
# (KIND real or complex: N samples, Hann window, half-overlapping segments,
# no detrending, the defaults' sides), or
#   freqz:TAPS:POINTS:CALLS
# (the one-sided grid of POINTS frequencies of TAPS random real taps).
import sys
import time

import numpy as np
import scipy.signal

rng = np.random.default_rng(1)


def prepare(case):
    fields = case.split(":")
    name, calls = fields[0], int(fields[-1])
    if name == "freqz":
        h = rng.standard_normal(int(fields[1]))
        points = int(fields[2])
        return (lambda: scipy.signal.freqz(h, 1, worN=points)), calls
    n, segment = int(fields[2]), int(fields[3])
    x = rng.standard_normal(n)
    if fields[1] == "complex":
        x = x + 1j * rng.standard_normal(n)
    options = dict(window="hann", nperseg=segment, noverlap=segment // 2,
                   detrend=False, return_onesided=fields[1] == "real")
    function = getattr(scipy.signal, name)
    return (lambda: function(x, **options)), calls


times = []
for case in sys.argv[1:]:
    call, calls = prepare(case)
    call()
    start = time.perf_counter()
    for _ in range(calls):
        call()
    times.append((time.perf_counter() - start) / calls)
print(" ".join("%.9g" % t for t in times))
