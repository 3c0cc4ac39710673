# scipy.signal.resample_poly for bench/resample.R, in Debian's python3:
#   python3 bench/scipy-resample.py taps UP DOWN
#     resample_poly's taps for UP / DOWN with its default window, times UP
#     (the gain resample() takes them with), one per line; it fails unless
#     resample_poly with these taps given is its default call, to the bit;
#   python3 bench/scipy-resample.py values UP DOWN N
#     resample_poly of the N samples sin(0.37 n) + cos(1e-5 n^2), one per
#     line, for resample() to be held to;
#   python3 bench/scipy-resample.py time N CASE...
#     seconds of one call for each CASE, UP:DOWN:real or UP:DOWN:complex,
#     on N random samples, after one call to warm up: one round of the
#     bench, which starts it once a round.
import sys
import time
from math import gcd

import numpy as np
from scipy.signal import firwin, resample_poly


def scipy_taps(up, down):
    # resample_poly's own design, as its documentation gives it: a Kaiser
    # window of beta 5, 10 * max(up, down) taps either side of the middle,
    # cut off at the lower Nyquist rate.
    g = gcd(up, down)
    up, down = up // g, down // g
    most = max(up, down)
    return firwin(2 * 10 * most + 1, 1.0 / most, window=("kaiser", 5.0)), up


def signal(n):
    k = np.arange(n, dtype=float)
    return np.sin(0.37 * k) + np.cos(1e-5 * k * k)


command = sys.argv[1]
if command == "taps":
    up, down = int(sys.argv[2]), int(sys.argv[3])
    h, reduced_up = scipy_taps(up, down)
    x = np.random.default_rng(1).normal(size=5000)
    if not np.array_equal(resample_poly(x, up, down), resample_poly(x, up, down, window=h)):
        sys.exit("resample_poly's default taps are not the ones designed here")
    np.savetxt(sys.stdout, h * reduced_up, fmt="%.17g")
elif command == "values":
    up, down, n = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    np.savetxt(sys.stdout, resample_poly(signal(n), up, down), fmt="%.17g")
elif command == "time":
    n = int(sys.argv[2])
    rng = np.random.default_rng(1)
    real = rng.normal(size=n)
    signals = {"real": real, "complex": real + 1j * rng.normal(size=n)}
    times = []
    for case in sys.argv[3:]:
        up, down, kind = case.split(":")
        x = signals[kind]
        resample_poly(x, int(up), int(down))
        start = time.perf_counter()
        resample_poly(x, int(up), int(down))
        times.append(time.perf_counter() - start)
    print(" ".join("%.9g" % t for t in times))
