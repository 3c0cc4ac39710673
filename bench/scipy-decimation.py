# scipy.signal.upfirdn's decimation of n samples with m taps by each of the
# given factors: one call of each, in seconds on one line, for one round
# of bench/multirate.R (which starts this once a round, so that the
# rounds of ours and scipy's interleave).
import sys
import time

import numpy as np
import scipy.signal

n, m = int(sys.argv[1]), int(sys.argv[2])
downs = [int(d) for d in sys.argv[3].split(",")]
rng = np.random.default_rng(1)
x = rng.normal(size=n)
h = rng.normal(size=m)
times = []
for down in downs:
    scipy.signal.upfirdn(h, x, 1, down)  # warm
    start = time.perf_counter()
    scipy.signal.upfirdn(h, x, 1, down)
    times.append(time.perf_counter() - start)
print(" ".join("%.9g" % t for t in times))
