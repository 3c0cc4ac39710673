# Log-likelihood ratios by brute force in numpy: the distance from every
# sample to every point, then for each bit the points of either side.
# bench/soft-decisions.R writes each case to a file of doubles (M, k, the
# denominator, the points' real and imaginary parts by label, then the
# samples' real and imaginary parts) and starts this once a round:
#
#   python3 bench/llr.py FILE...          one line: seconds of one exact and
#                                         one max-log call for each file
#   python3 bench/llr.py --values FILE    writes FILE.exact and FILE.maxlog,
#                                         the LLRs, for bench/soft-decisions.R
#                                         to check against llr()
#
# Samples go through in chunks of about 2^16 distances, so that the
# matrices stay in the cache (two to four times faster than one matrix of
# all of them). bench/soft-decisions.R runs it with one BLAS thread, as
# llr() runs on one.
import sys
import time

import numpy as np


def read_case(path):
    v = np.fromfile(path, dtype="<f8")
    M, k, den = int(v[0]), int(v[1]), v[2]
    pr, pi = v[3:3 + M], v[3 + M:3 + 2 * M]
    n = (len(v) - 3 - 2 * M) // 2
    xr, xi = v[3 + 2 * M:3 + 2 * M + n], v[3 + 2 * M + n:]
    # Bit j of each label, as a 0/1 matrix (M x k) and as each side's points.
    bits = (np.arange(M)[:, None] >> (k - 1 - np.arange(k))) & 1
    ones = [np.flatnonzero(bits[:, j]) for j in range(k)]
    zeros = [np.flatnonzero(1 - bits[:, j]) for j in range(k)]
    return dict(k=k, den=den, pr=pr, pi=pi, xr=xr, xi=xi, bits=bits.astype(float),
                ones=ones, zeros=zeros)


def llrs(case, exact):
    k, den, pr, pi = case["k"], case["den"], case["pr"], case["pi"]
    bits, ones, zeros = case["bits"], case["ones"], case["zeros"]
    xr, xi = case["xr"], case["xi"]
    n = len(xr)
    out = np.empty((n, k))
    chunk = max(1, (1 << 16) // len(pr))
    for a in range(0, n, chunk):
        b = min(n, a + chunk)
        d = (xr[a:b, None] - pr) ** 2 + (xi[a:b, None] - pi) ** 2
        if exact:
            # Relative to the nearest point, so that its term is 1; each
            # side's sums as one product with the bits.
            e = np.exp(-(d - d.min(axis=1)[:, None]) / den)
            out[a:b] = np.log(e @ (1 - bits)) - np.log(e @ bits)
        else:
            for j in range(k):
                out[a:b, j] = (d[:, ones[j]].min(axis=1) -
                               d[:, zeros[j]].min(axis=1)) / den
    return out.reshape(-1)


def seconds(f):
    f()  # warm
    start = time.perf_counter()
    f()
    return time.perf_counter() - start


if sys.argv[1] == "--values":
    case = read_case(sys.argv[2])
    llrs(case, True).tofile(sys.argv[2] + ".exact")
    llrs(case, False).tofile(sys.argv[2] + ".maxlog")
else:
    times = []
    for path in sys.argv[1:]:
        case = read_case(path)
        times += [seconds(lambda: llrs(case, True)), seconds(lambda: llrs(case, False))]
    print(" ".join("%.9g" % t for t in times))
