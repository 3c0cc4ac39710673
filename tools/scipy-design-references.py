#!/usr/bin/python3
# Writes tests/testthat/fixtures/scipy-designs.json: scipy.signal.remez()
# and firls() taps for the designs test-fir-design.R compares with, the
# designs of scipy's own tests among them. Run with Debian's
# python3 and python3-scipy, from the package root:
#   /usr/bin/python3 tools/scipy-design-references.py
# Each remez case also carries the ripple of scipy's taps: their largest
# weighted error on the dense grid of the Parks-McClellan algorithm (the
# grid as ?remez describes it), which remez()'s "ripple" attribute is held
# to.
import json
import numpy as np
import scipy
import scipy.signal as ss

remez_cases = [
    # scipy's own tests
    dict(n=11, bands=[0.1, 0.4], desired=[1], type="hilbert"),
    dict(n=12, bands=[0, 0.3, 0.5, 1], desired=[1, 0], fs=2.0),
    dict(n=21, bands=[0, 0.8, 0.9, 1], desired=[0, 1], fs=2.0),
    # low-, high-, band-pass, band-stop and multiband filters, weighted
    dict(n=101, bands=[0, 0.2, 0.25, 0.5], desired=[1, 0]),
    dict(n=32, bands=[0, 0.2, 0.3, 0.5], desired=[1, 0]),
    dict(n=41, bands=[0, 1600, 2000, 4000], desired=[1, 0], weight=[1, 10], fs=8000),
    dict(n=101, bands=[0, 0.1, 0.15, 0.3, 0.35, 0.5], desired=[0, 1, 0]),
    dict(n=61, bands=[0, 0.1, 0.15, 0.3, 0.35, 0.5], desired=[1, 0, 1], weight=[1, 10, 1]),
    dict(n=73, bands=[0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.35, 0.5],
         desired=[1, 0, 0.5, 0], weight=[1, 2, 1, 4]),
    dict(n=201, bands=[0, 0.1, 0.12, 0.5], desired=[1, 0]),
    dict(n=501, bands=[0, 0.2, 0.21, 0.5], desired=[1, 0]),
    # differentiators and Hilbert transformers of both parities
    dict(n=31, bands=[0, 0.4], desired=[1], type="differentiator"),
    dict(n=30, bands=[0, 0.4], desired=[1], type="differentiator"),
    dict(n=40, bands=[0, 0.3, 0.35, 0.5], desired=[2 * np.pi, 0], weight=[1, 5],
         type="differentiator"),
    dict(n=40, bands=[0.05, 0.45], desired=[1], type="hilbert"),
    dict(n=41, bands=[0.05, 0.45], desired=[1], type="hilbert"),
]

firls_cases = [
    # scipy's own tests (its default fs is 2)
    dict(n=11, bands=[0, 0.1, 0.4, 0.5], desired=[1, 1, 0, 0], fs=1.0),
    dict(n=9, bands=[0, 0.5, 0.55, 1], desired=[1, 1, 0, 0], weight=[1, 2], fs=2.0),
    dict(n=11, bands=[0, 0.5, 0.5, 1], desired=[1, 1, 0, 0], weight=[1, 2], fs=2.0),
    dict(n=7, bands=[0, 1, 2, 3, 4, 5], desired=[1, 0, 0, 1, 1, 0], fs=20.0),
    dict(n=1, bands=[0, 1], desired=[0, 0], fs=20.0),
    # and more
    dict(n=41, bands=[0, 0.2, 0.25, 0.5], desired=[1, 1, 0, 0], fs=1.0),
    dict(n=101, bands=[0, 0.1, 0.15, 0.3, 0.35, 0.5], desired=[0, 0, 1, 1, 0, 0],
         weight=[10, 1, 10], fs=1.0),
    dict(n=201, bands=[0, 0.05, 0.06, 0.5], desired=[1, 1, 0, 0], fs=1.0),
    dict(n=51, bands=[0, 0.3, 0.35, 0.5], desired=[0, 0.9, 0, 0], fs=1.0),
]


def remez_grid_ripple(c, taps):
    """The largest weighted error of taps on the algorithm's dense grid."""
    n = c["n"]
    fs = c.get("fs", 1.0)
    kind = c.get("type", "bandpass")
    anti = kind != "bandpass"
    odd = n % 2 == 1
    r = (n + 1) // 2 if odd and not anti else ((n - 1) // 2 if odd else n // 2)
    step = 0.5 / (16 * r)
    edges = np.array(c["bands"], dtype=float) / fs
    weight = c.get("weight", [1] * (len(edges) // 2))
    f, d, w = [], [], []
    for b in range(len(edges) // 2):
        lo, hi = edges[2 * b], edges[2 * b + 1]
        x = lo
        if b == 0 and anti and x < step:
            x = step
        band = []
        while True:
            band.append(x)
            nxt = x + step
            if nxt > hi:
                break
            x = nxt
        band[-1] = hi
        for x in band:
            value = c["desired"][b]
            dd, ww = value, weight[b]
            if kind == "differentiator":
                dd = value * x
                if value != 0:
                    ww = weight[b] / x
            f.append(x)
            d.append(dd)
            w.append(ww)
    if odd == anti and f[-1] > 0.5 - step:
        f, d, w = f[:-1], d[:-1], w[:-1]
    f, d, w = np.array(f), np.array(d), np.array(w)
    k = np.arange(n)
    middle = (n - 1) / 2
    phase = np.exp(-2j * np.pi * np.outer(f, k - middle))
    response = phase @ np.asarray(taps)  # the amplitude, or i times it
    amplitude = response.imag if anti else response.real
    return float(np.max(w * np.abs(d - amplitude)))


def run(cases, design):
    out = []
    for c in cases:
        kw = {k: v for k, v in c.items() if k not in ("n", "bands", "desired")}
        taps = design(c["n"], c["bands"], c["desired"], **kw)
        entry = dict(c, taps=[float(t) for t in taps])
        if design is ss.remez:
            entry["ripple"] = remez_grid_ripple(c, taps)
        out.append(entry)
    return out


fixture = {
    "scipy": scipy.__version__,
    "remez": run(remez_cases, ss.remez),
    "firls": run(firls_cases, ss.firls),
}
with open("tests/testthat/fixtures/scipy-designs.json", "w") as f:
    json.dump(fixture, f, indent=1)
