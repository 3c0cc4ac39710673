# Seconds of one scipy.signal.oaconvolve() call of n random samples with m
# random taps ("full" mode), after one call to warm up: python3
# bench/oaconvolve.py n m. bench/run.R calls it once a round.
import sys
import time

import numpy as np
from scipy.signal import oaconvolve

n, m = int(sys.argv[1]), int(sys.argv[2])
rng = np.random.default_rng(1)
x = rng.standard_normal(n)
h = rng.standard_normal(m)
oaconvolve(x, h)
start = time.perf_counter()
oaconvolve(x, h)
print(time.perf_counter() - start)
