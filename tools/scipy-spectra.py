# Reference values of scipy.signal.welch and scipy.signal.spectrogram for
# tests/testthat/test-welch.R and test-spectrogram.R: each case's signal,
# arguments and result, written to
# tests/testthat/fixtures/scipy-spectra.json (floats as Python's repr,
# which reads back exactly). Two-sided results are centred (fftshift), in
# the order welch() and spectrogram() give. Run with Debian's python3 and
# python3-scipy from the package root:
#   /usr/bin/python3 tools/scipy-spectra.py
import json

import numpy as np
import scipy
import scipy.signal as signal

rng = np.random.default_rng(20240611)


# Signals of 8 significant digits, which their JSON keeps short; both
# sides read the same doubles from them.
def short(x):
    return np.vectorize(lambda v: float("%.8g" % v))(x)


def real(n):
    t = np.arange(n)
    return short(np.cos(2 * np.pi * 0.11 * t) + 0.5 * rng.standard_normal(n) + 0.01 * t)


def cplx(n):
    t = np.arange(n)
    z = (np.exp(2j * np.pi * -0.23 * t) + 0.3 * rng.standard_normal(n)
         + 0.3j * rng.standard_normal(n) + 0.02 * t)
    return short(z.real) + 1j * short(z.imag)


# (function, signal, arguments): the arguments as welch() names them.
CASES = [
    ("welch", real(256), dict(segment=64, overlap=32, window="hann")),
    ("welch", real(256), dict(segment=64, overlap=16, window="hann", fs=48000,
                              scaling="spectrum")),
    ("welch", real(211), dict(segment=50, overlap=10, window="hamming",
                              detrend="constant", nfft=100)),
    ("welch", real(200), dict(segment=45, overlap=20, window="blackman",
                              detrend="linear", fs=3)),
    ("welch", real(200), dict(segment=40, overlap=20, window="rectangular",
                              onesided=False, average="median")),
    ("welch", real(310), dict(segment=32, overlap=0, window="hann",
                              detrend="constant", scaling="spectrum",
                              average="median", nfft=33)),
    ("welch", cplx(200), dict(segment=64, overlap=48, window="hann",
                              onesided=False, detrend="linear", nfft=80)),
    ("welch", cplx(157), dict(segment=31, overlap=15, window="hamming",
                              onesided=False, scaling="spectrum",
                              average="median")),
    ("welch", np.column_stack([real(120), real(120)]),
     dict(segment=32, overlap=16, window="hann", fs=2)),
    ("welch", real(120), dict(segment=32, overlap=8,
                              window=list(np.kaiser(32, 6.0)))),
    ("welch", real(90), dict(segment=1, overlap=0, window="hann")),
    ("spectrogram", real(200), dict(segment=64, overlap=32, window="hann")),
    ("spectrogram", real(181), dict(segment=37, overlap=5, window="blackman",
                                    detrend="constant", scaling="spectrum",
                                    nfft=64, fs=1000)),
    ("spectrogram", cplx(150), dict(segment=48, overlap=24, window="hann",
                                    onesided=False, detrend="linear")),
    ("spectrogram", real(120), dict(segment=25, overlap=12, window="hamming",
                                    onesided=False, nfft=30)),
]

SCIPY_WINDOWS = {"rectangular": "boxcar"}
SCIPY_DETREND = {"none": False}


def scipy_arguments(args):
    window = args["window"]
    if isinstance(window, str):
        window = SCIPY_WINDOWS.get(window, window)
    else:
        window = np.asarray(window)
    out = dict(fs=args.get("fs", 1), window=window, nperseg=args["segment"],
               noverlap=args["overlap"], nfft=args.get("nfft"),
               detrend=SCIPY_DETREND.get(args.get("detrend", "none"),
                                         args.get("detrend", "none")),
               return_onesided=args.get("onesided", True),
               scaling=args.get("scaling", "density"), axis=0)
    return out


def centred(values, onesided):
    return values if onesided else np.fft.fftshift(values, axes=0)


def floats(a):
    return [float(v) for v in np.ravel(a, order="F")]



cases = []
for function, x, args in CASES:
    kwargs = scipy_arguments(args)
    onesided = kwargs["return_onesided"]
    if function == "welch":
        f, p = signal.welch(x, average=args.get("average", "mean"), **kwargs)
        result = dict(f=floats(centred(f, onesided)), psd=floats(centred(p, onesided)),
                      dim=list(p.shape))
    else:
        f, t, s = signal.spectrogram(x, mode="psd", **kwargs)
        result = dict(f=floats(centred(f, onesided)), t=floats(t),
                      psd=floats(centred(s, onesided)), dim=list(s.shape))
    signal_values = dict(re=floats(np.real(x)), dim=list(np.shape(x)))
    if np.iscomplexobj(x):
        signal_values["im"] = floats(np.imag(x))
    cases.append(dict(function=function, arguments=args, x=signal_values,
                      result=result))

with open("tests/testthat/fixtures/scipy-spectra.json", "w") as out:
    json.dump(dict(scipy=scipy.__version__, cases=cases), out)
    out.write("\n")
