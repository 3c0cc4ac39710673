# Benchmarks of the tolmaven kernels: against the same formulas in plain R,
# against their libm floors, and conv against stats::filter and
# stats::convolve. Run from the package root with the package installed
# (make bench). Prints one markdown table and the machine it ran on.
#
# Every figure is a median over rounds; each round times ours and then
# each of the others, so drift of the machine over the run affects them
# alike. A ratio is the median of the per-round ratios.

suppressPackageStartupMessages(library(tolmaven))
source("bench/plain.R")

rounds <- as.integer(Sys.getenv("BENCH_ROUNDS", "15"))

# bench/native.cpp, built against the installed package's header and
# shared library, so that conv is reached as any native caller reaches it;
# the package's sources are on its include path too, for the one piece of
# the core it compiles in (the page advice of the result floors).
compile_native <- function() {
  pkg <- normalizePath(find.package("tolmaven"))
  old <- Sys.getenv(c("PKG_CPPFLAGS", "PKG_LIBS"), unset = NA)
  on.exit(for (v in names(old)) {
    if (is.na(old[[v]])) Sys.unsetenv(v) else do.call(Sys.setenv, as.list(old[v]))
  })
  Sys.setenv(PKG_CPPFLAGS = paste0("-I", shQuote(c(file.path(pkg, "include"),
                                                    normalizePath("src"))),
                                    collapse = " "),
             PKG_LIBS = shQuote(file.path(pkg, "libs", "tolmaven.so")))
  native <- new.env()
  Rcpp::sourceCpp("bench/native.cpp", env = native, showOutput = FALSE)
  native
}

# Seconds per call of f(), over `calls` calls in a row.
seconds <- function(f, calls) {
  start <- bench::hires_time()
  for (i in seq_len(calls)) f()
  as.numeric(bench::hires_time() - start) / calls
}

# Times ours and then each of the others in every round (of `times`,
# fewer for the long ones). Returns the median seconds of ours and of each
# other, and the median per-round ratio of ours to each other.
race <- function(ours, others, calls = 1L, times = rounds) {
  contenders <- c(list(ours), others)
  for (f in contenders) f()
  times <- vapply(seq_len(times), function(r) {
    vapply(contenders, seconds, 0, calls = calls)
  }, numeric(length(contenders)))
  list(ours = median(times[1, ]),
       others = apply(times[-1, , drop = FALSE], 1, median),
       ratios = apply(times[-1, , drop = FALSE], 1,
                      function(other) median(times[1, ] / other)),
       per_round = times[1, ] / times[2, ])
}

same_bits <- function(a, b, what) {
  if (!identical(a, b)) stop(what, " do not give the same bits", call. = FALSE)
}

format_time <- function(s) format(bench::as_bench_time(s))
format_bytes <- function(b) formatC(as.numeric(b), format = "d", big.mark = ",")
format_rate <- function(macs, s) sprintf("%.2f G/s", macs / s / 1e9)
# A ratio's median over rounds with its spread, the rounds' lowest and
# highest: "0.42x the time (0.40-0.45)".
format_spread <- function(ratios, unit, digits = 2) {
  f <- function(v) formatC(v, format = "f", digits = digits)
  sprintf("%s%s (%s-%s)", f(median(ratios)), unit, f(min(ratios)), f(max(ratios)))
}

rows <- list()
add_row <- function(case, ours, against, other, ratio, target = "", met = NA) {
  rows[[length(rows) + 1L]] <<- c(
    case = case, ours = ours, against = against, other = other,
    ratio = ratio, target = target,
    met = if (is.na(met)) "" else if (met) "met" else "**missed**")
}

# A kernel on 2e6 samples against plain R, against its libm floor, and
# against the floor that also allocates and writes a result of the
# kernel's size (what is left between that one and ours is the kernel's
# own arithmetic and rules). Plain R races apart from the floors: the
# garbage of its temporaries decides whether the next new result comes
# from memory R's allocator already holds or from fresh pages, and on a
# virtual machine the page faults of 16 MB of fresh pages can cost a fifth
# of the kernel's time, charged to whoever allocates next.
pulse_rows <- function(name, ours, plain, floor, floor_fresh, max_over_floor) {
  case <- sprintf("%s, 2e6 samples", name)
  same_bits(ours(), plain(), paste(name, "and its plain-R formula"))
  r <- race(ours, list(plain))
  add_row(case, format_time(r$ours), "plain R", format_time(r$others),
          sprintf("%.1fx faster", 1 / r$ratios))
  r <- race(ours, list(floor, floor_fresh))
  add_row(case, format_time(r$ours), "libm floor", format_time(r$others[1]),
          sprintf("%.2fx floor", r$ratios[1]),
          sprintf("<= %.2fx floor", max_over_floor), r$ratios[1] <= max_over_floor)
  add_row(case, format_time(r$ours), "libm floor + new result",
          format_time(r$others[2]), sprintf("%.2fx", r$ratios[2]))
}

cpuinfo <- readLines("/proc/cpuinfo")
cpu_field <- function(name) {
  sub(".*:\\s*", "", grep(paste0("^", name, "\\s*:"), cpuinfo, value = TRUE)[1])
}
has_flag <- function(flag) grepl(paste0("\\b", flag, "\\b"), cpu_field("flags"))
# The vector width of the peak loop: the widest of the kernels' builds
# that the processor runs, 8 lanes with AVX-512, else 4.
peak_lanes <- if (has_flag("avx512f") && has_flag("avx512dq")) 8L else 4L

# The rate of a kernel (the buffer function, into a result allocated once)
# as a fraction of the machine's peak for separate multiplies and adds,
# timed in the same rounds: the peak loop does the same number of
# multiply-adds. Adds the row (with a target unless min_fraction is NA) and
# returns the fraction.
peak_row <- function(native, case, macs, kernel, min_fraction) {
  r <- race(kernel, list(function() native$peak(macs, peak_lanes)))
  fraction <- 1 / r$ratios
  add_row(case, sprintf("%s (%s)", format_time(r$ours), format_rate(macs, r$ours)),
          sprintf("peak loop, %d lanes", peak_lanes),
          sprintf("%s (%s)", format_time(r$others), format_rate(macs, r$others)),
          sprintf("%.2f of peak (%.2f-%.2f)", fraction, min(1 / r$per_round), max(1 / r$per_round)),
          if (is.na(min_fraction)) "" else sprintf(">= %.2f of peak", min_fraction),
          if (is.na(min_fraction)) NA else fraction >= min_fraction)
  invisible(fraction)
}

# The peak loop against itself with one more chain of multiplies and one
# of adds: where the chains already keep every unit busy, the rate no
# longer rises.
peak_chain_row <- function(native) {
  macs <- 2e8
  r <- race(function() native$peak(macs, peak_lanes),
            list(function() native$peak(macs, peak_lanes, TRUE)))
  add_row(sprintf("peak loop, %d lanes, %s G multiply-adds/s", peak_lanes,
                  formatC(macs / r$ours / 1e9, format = "f", digits = 1)),
          format_time(r$ours), "one chain more", format_time(r$others),
          format_spread(1 / r$per_round, "x the rate"), "<= 1.03x the rate",
          1 / r$ratios <= 1.03)
}

# The largest prime factor of k: stats::convolve()'s FFT of length k
# takes time that grows with it.
largest_prime_factor <- function(k) {
  p <- 2
  while (p * p <= k) {
    if (k %% p == 0) k <- k / p else p <- p + 1
  }
  k
}

conv_rows <- function(native, n, m, min_fraction) {
  set.seed(1)
  x <- rnorm(n)
  h <- rnorm(m)
  macs <- n * m
  case <- sprintf("conv, %s x %s", format(n, scientific = n >= 1e5), m)
  ours <- function() native$conv_native(x, h)
  # With m - 1 leading zeros, sides = 1 gives NA for the first m - 1
  # outputs (skipped at no cost) and then the first n outputs of the same
  # convolution, summed in the same order: n * m multiply-adds, as conv.
  padded <- c(numeric(m - 1), x)
  direct <- function() stats::filter(padded, h, method = "convolution", sides = 1)
  fft <- function() stats::convolve(x, rev(h), type = "open")
  same_bits(ours()[seq_len(n)], as.vector(direct())[m - 1 + seq_len(n)],
            "conv and stats::filter")
  # An FFT length with a large prime factor takes minutes (1e6 + 7 is
  # 29 * 34483): that race is left out.
  with_fft <- largest_prime_factor(n + m - 1) <= 1000
  if (with_fft) stopifnot(isTRUE(all.equal(ours(), fft())))
  r <- race(ours, if (with_fft) list(direct, fft) else list(direct))
  ours_cell <- sprintf("%s (%s)", format_time(r$ours), format_rate(macs, r$ours))
  add_row(case, ours_cell, "stats::filter",
          sprintf("%s (%s)", format_time(r$others[1]), format_rate(macs, r$others[1])),
          sprintf("%.1fx faster", 1 / r$ratios[1]), ">= 15x faster",
          1 / r$ratios[1] >= 15)
  if (with_fft) {
    add_row(case, ours_cell, "stats::convolve (FFT)",
            sprintf("%s (%s equivalent)", format_time(r$others[2]),
                    format_rate(macs, r$others[2])),
            sprintf("%.1fx faster", 1 / r$ratios[2]))
  }

  out <- numeric(n + m - 1)
  kernel <- function() native$conv_kernel(x, h, out)
  peak_row(native, paste(case, "(kernel)"), macs, kernel, min_fraction)
  r <- race(ours, list(function() native$result_floor(n + m - 1)))
  add_row(case, ours_cell, "new result alone", format_time(r$others),
          sprintf("%.2fx", r$ratios))

  # upfirdn() from R with up = down = 1 is the same convolution.
  same_bits(upfirdn(x, h), ours(), "upfirdn(x, h) and conv")
  r <- race(function() upfirdn(x, h), list(ours))
  add_row(sprintf("upfirdn(), up = down = 1, %s x %s",
                  format(n, scientific = n >= 1e5), m),
          format_time(r$ours), "conv", format_time(r$others),
          sprintf("%.2fx conv's speed", 1 / r$ratios), ">= 0.9x conv's speed",
          1 / r$ratios >= 0.9)
}

# upfirdn() on pulse shaping (interpolation) and on decimation.
upfirdn_rows <- function(native) {
  set.seed(2)
  h <- rnorm(81)
  symbols <- sample(c(-1, 1), 1e6, TRUE)
  up <- 8
  case <- "upfirdn(), 1e6 symbols, 81 taps, up = 8"
  ours <- function() upfirdn(symbols, h, up = up)
  len <- length(ours())
  # The zero-stuffed signal through stats::filter, as conv_rows does: the
  # same sums over every product, the zeros' included.
  stuffed <- numeric(length(symbols) * up)
  stuffed[seq(1, by = up, length.out = length(symbols))] <- symbols
  padded <- c(numeric(length(h) - 1), stuffed)
  direct <- function() stats::filter(padded, h, method = "convolution", sides = 1)
  same_bits(ours()[seq_along(stuffed)],
            as.vector(direct())[length(h) - 1 + seq_along(stuffed)],
            "upfirdn and stats::filter on the zero-stuffed signal")
  r <- race(ours, list(direct))
  add_row(case, format_time(r$ours), "stats::filter, zero-stuffed",
          format_time(r$others), sprintf("%.0fx faster", 1 / r$ratios),
          ">= 100x faster", 1 / r$ratios >= 100)
  r <- race(ours, list(function() native$result_floor(len)))
  add_row(case, format_time(r$ours), "new result alone", format_time(r$others),
          sprintf("%.2fx floor", r$ratios), "<= 1.5x floor", r$ratios <= 1.5)
  # The call against its kernel into a result allocated once: what the
  # call adds is its fresh 64 MB result, whose pages are advised huge.
  out <- numeric(len)
  kernel <- function() native$upfirdn_kernel(symbols, h, up, 1L, out)
  kernel()
  same_bits(out, ours(), "upfirdn() and its kernel")
  # What a fresh result costs is the system's: it maps and zeroes each
  # huge page as the kernel first writes it. The floor is a fresh advised
  # result with one element of each page written, and the last row holds
  # the call to the kernel plus that floor.
  fresh <- function() native$result_pages_advised(len)
  r <- race(ours, list(kernel, fresh))
  big_case <- sprintf("%s, %d MB result", case, round(8 * len / 1e6))
  add_row(big_case, format_time(r$ours), "its kernel, result allocated once",
          format_time(r$others[[1]]), sprintf("%.2fx the kernel", r$ratios[[1]]),
          "<= 1.3x the kernel", r$ratios[[1]] <= 1.3)
  add_row(big_case, format_time(r$ours), "its pages alone, advised and touched",
          format_time(r$others[[2]]), sprintf("%.2fx floor", r$ratios[[2]]))
  add_row(big_case, format_time(r$ours), "its kernel + its pages",
          format_time(sum(r$others)), sprintf("%.2fx the sum", r$ours / sum(r$others)))
  gsignal_rows(case, ours, function() gsignal::upfirdn(symbols, h, up, 1))

  # Complex against real symbols on a tenth of the signal: at 1e6 symbols
  # the fresh pages of the 128 MB complex result, against the real one's
  # 64 MB, decide the ratio, whichever contender R's allocator favours in
  # a round; at 1e5 both results come from memory R already holds.
  few <- symbols[1:1e5]
  complex_symbols <- complex(real = few, imaginary = rev(few))
  r <- race(function() upfirdn(complex_symbols, h, up = up),
            list(function() upfirdn(few, h, up = up)))
  add_row("upfirdn(), 1e5 complex symbols, 81 taps, up = 8", format_time(r$ours),
          "real symbols", format_time(r$others), sprintf("%.2fx the time", r$ratios),
          "<= 2.2x the time", r$ratios <= 2.2)

  x <- rnorm(8e6)
  down <- 8
  ours <- function() upfirdn(x, h, down = down)
  full <- function() {
    y <- native$conv_native(x, h)
    y[seq(1, length(y), by = down)]
  }
  same_bits(ours(), full(), "upfirdn and every 8th output of conv")
  r <- race(ours, list(full))
  case <- "upfirdn(), 8e6 samples, 81 taps, down = 8"
  add_row(case, format_time(r$ours),
          "conv, then every 8th", format_time(r$others),
          sprintf("%.1fx faster", 1 / r$ratios), ">= 6x faster", 1 / r$ratios >= 6)
  gsignal_rows(case, ours, function() gsignal::upfirdn(x, h, 1, down))
}

# gsignal::upfirdn (CRAN), where it is installed: the same shape, checked
# to agree with ours first (its sums are its own, so to rounding).
gsignal_rows <- function(case, ours, theirs) {
  if (!requireNamespace("gsignal", quietly = TRUE)) return(invisible())
  stopifnot(isTRUE(all.equal(as.vector(theirs())[seq_along(ours())], ours())))
  r <- race(ours, list(theirs), times = min(rounds, 7L))
  add_row(case, format_time(r$ours), "gsignal::upfirdn", format_time(r$others),
          sprintf("%.1fx faster", 1 / r$ratios))
}

# The builds of conv's kernel side by side in one process (bench/variants.cpp,
# built by make bench from the package's core sources): the AVX-512 build
# against the AVX2 one, on a machine that has both.
variant_rows <- function(shapes, min_ratio) {
  program <- file.path("build", "bench", "variants")
  if (!(8L %in% peak_lanes) || !file.exists(program)) return(invisible())
  sizes <- format(c(rbind(shapes[, 1], shapes[, 2])), scientific = FALSE, trim = TRUE)
  lines <- system2(program, c(rounds, sizes), stdout = TRUE)
  times <- utils::read.table(text = lines, col.names = c("n", "m", "build", "seconds"))
  for (k in seq_len(nrow(shapes))) {
    shape <- times[times$n == shapes[k, 1] & times$m == shapes[k, 2], ]
    at <- function(build) shape$seconds[shape$build == build]
    macs <- shapes[k, 1] * shapes[k, 2]
    ratio <- at("avx2") / at("avx512")
    add_row(sprintf("conv kernel, %s x %s, AVX-512 build", format(shapes[k, 1], scientific = TRUE),
                    shapes[k, 2]),
            sprintf("%s (%s)", format_time(at("avx512")), format_rate(macs, at("avx512"))),
            "the AVX2 build", sprintf("%s (%s)", format_time(at("avx2")),
                                      format_rate(macs, at("avx2"))),
            sprintf("%.2fx the rate", ratio), sprintf(">= %gx the rate", min_ratio),
            ratio >= min_ratio)
  }
}

native <- compile_native()
alpha <- 0.35
T <- 8
t <- as.double(seq(-1e6, 1e6 - 1))  # whole sample times, as filter taps are
x <- t / 1e4                          # -100 to 100, one exact zero

# rcosine and sqrtrcosine: their floors make one sin and one cos for each
# sample that takes the formula.
pulse_kernel_rows <- function(name, kernel, plain, args) {
  a <- args(t, alpha, T)
  sin_out <- numeric(length(a$sin))
  cos_out <- numeric(length(a$cos))
  pulse_rows(name, function() kernel(t, alpha, T), function() plain(t, alpha, T),
             function() native$sin_cos_floor(a$sin, a$cos, sin_out, cos_out),
             function() native$sin_cos_floor_fresh(length(t), a$sin, a$cos, cos_out),
             1.25)
}
pulse_kernel_rows("rcosine", rcosine, rcosine_plain, rcosine_args)
pulse_kernel_rows("sqrtrcosine", sqrtrcosine, sqrtrcosine_plain, sqrtrcosine_args)

# pulse(), the true pulse, against the reference kernel of its shape.
for (shape in c("normal", "sqrt")) {
  reference <- if (shape == "normal") rcosine else sqrtrcosine
  r <- race(function() pulse(t, alpha, T, shape), list(function() reference(t, alpha, T)))
  add_row(sprintf("pulse(shape = \"%s\"), 2e6 samples", shape), format_time(r$ours),
          if (shape == "normal") "rcosine()" else "sqrtrcosine()",
          format_time(r$others), sprintf("%.2fx the time", r$ratios),
          "<= 1.3x the time", r$ratios <= 1.3)
}
# On a large input, against the kernel of the same shape into a result
# allocated once: what the call adds is its fresh 64 MB result, whose
# pages are advised huge.
long_t <- as.double(seq(-4e6, 4e6 - 1))
long_out <- numeric(length(long_t))
r <- race(function() pulse(long_t, alpha, T),
          list(function() native$sqrtrcosine_kernel(long_t, alpha, T, long_out)))
add_row("pulse(), 8e6 samples, 64 MB result", format_time(r$ours),
        "sqrtrcosine kernel, result allocated once", format_time(r$others),
        sprintf("%.2fx the time", r$ratios))
rm(long_t, long_out)

nonzero <- x[x != 0]
sin_out <- numeric(length(nonzero))
pulse_rows("sinc", function() sinc(x), function() sinc_plain(x),
           function() native$sin_floor(nonzero, sin_out),
           function() native$sin_floor_fresh(length(x), nonzero), 1.10)

# Short calls, where what a call costs besides its work shows: the
# exported functions against the formulas a user would write for them
# (checked against the reference first), and against the floor of any R
# function: one that takes the same arguments and returns the first.
short_call_rows <- function(name, n, ours, theirs, floor, reference, at_least) {
  stopifnot(isTRUE(all.equal(theirs(), reference, tolerance = 1e-14)))
  same_bits(ours(), reference, paste(name, "and its reference"))
  r <- race(ours, list(theirs, floor), calls = 2000L)
  case <- sprintf("%s from R, %d element%s", name, n, if (n == 1) "" else "s")
  add_row(case, format_time(r$ours), "the formula in R", format_time(r$others[1]),
          sprintf("%.2fx faster", 1 / r$ratios[1]),
          sprintf(">= %gx faster", at_least), 1 / r$ratios[1] >= at_least)
  add_row(case, format_time(r$ours), "an R function's call", format_time(r$others[2]),
          sprintf("%s more", format_time(r$ours - r$others[2])))
}
three_arguments <- compiler::cmpfun(function(t, alpha, T) t)
one_argument <- compiler::cmpfun(function(x) x)
taps <- as.double(-32:32)
for (input in list(3, taps)) {
  short_call_rows("rcosine()", length(input),
                  function() rcosine(input, alpha, T),
                  function() rcosine_as_user_writes(input, alpha, T),
                  function() three_arguments(input, alpha, T),
                  rcosine_plain(input, alpha, T), if (length(input) == 1) 3 else 2)
}
# pulse() on one element against rcosine() on one: what pulse()'s own
# arguments cost.
for (shape in list(NULL, "normal")) {
  ours <- if (is.null(shape)) function() pulse(3, alpha, T) else function() pulse(3, alpha, T, shape)
  r <- race(ours, list(function() rcosine(3, alpha, T)), calls = 2000L)
  add_row(sprintf("pulse(%s) from R, 1 element", if (is.null(shape)) "" else 'shape = "normal"'),
          format_time(r$ours), "rcosine(), 1 element", format_time(r$others),
          sprintf("%.2fx the time", r$ratios), "<= 1.3x the time", r$ratios <= 1.3)
}
for (input in list(3, taps / 8)) {
  short_call_rows("sinc()", length(input), function() sinc(input),
                  function() sinc_as_user_writes(input),
                  function() one_argument(input), sinc_plain(input), 1.5)
}

peak_chain_row(native)
conv_rows(native, 262081, 64, 0.60)
conv_rows(native, 4000, 4000, 0.55)
conv_rows(native, 1e5, 1001, 0.85)
conv_rows(native, 1e6, 64, 0.60)
conv_rows(native, 1e6, 8, 0.20)
variant_rows(rbind(c(1e5, 1001), c(1e6, 4097)), 1.6)
upfirdn_rows(native)
source("bench/fresh-pages.R")
source("bench/complex-signals.R")
source("bench/multirate.R")
source("bench/stream.R")
source("bench/long-signals.R")
source("bench/file-copy.R")
source("bench/channel.R")
source("bench/receiver.R")

# Mapping and hard decisions of 1e6 symbols against plain R.
link_decision_rows <- function(M) {
  set.seed(3)
  cs <- qam(M)
  bits <- rbinom(1e6 * cs$bits_per_symbol, 1, 0.5)
  symbols <- modulate(bits, cs)
  noisy <- symbols + complex(real = rnorm(1e6), imaginary = rnorm(1e6)) * 0.3 * cs$spacing
  same_bits(Re(symbols), Re(modulate_as_user_writes(bits, cs)), "modulate() and plain R")
  stopifnot(identical(demodulate(noisy, cs), as.integer(demodulate_as_user_writes(noisy, cs))))
  for (step in list(list("modulate()", function() modulate(bits, cs),
                         function() modulate_as_user_writes(bits, cs)),
                    list("demodulate()", function() demodulate(noisy, cs),
                         function() demodulate_as_user_writes(noisy, cs)))) {
    r <- race(step[[2]], list(step[[3]]))
    add_row(sprintf("%s, 1e6 symbols of %d-QAM", step[[1]], M), format_time(r$ours),
            "plain R (per-axis rounding)", format_time(r$others),
            sprintf("%.1fx faster", 1 / r$ratios), ">= 10x faster", 1 / r$ratios >= 10)
  }
  # The floor of any call that returns the symbols: their new complex
  # vector, its pages touched once.
  r <- race(function() modulate(bits, cs), list(function() complex(1e6)))
  add_row(sprintf("modulate(), 1e6 symbols of %d-QAM", M), format_time(r$ours),
          "new result alone", format_time(r$others), sprintf("%.2fx floor", r$ratios))
}
link_decision_rows(16)
link_decision_rows(256)
source("bench/soft-decisions.R")

# One batch of the error-rate simulation, QPSK through RRC filters (sps 8,
# span 10), against drawing its noise alone; whole simulations on worker
# processes are in bench/ber-workers.R.
ber_rows <- function() {
  taps <- pulse_taps(0.35, span = 10, sps = 8)
  n <- 1e5
  link <- list(constellation = psk(4, pi / 4), taps = taps, sps = 8L, n_symbols = as.integer(n))
  samples <- (n - 1) * 8 + length(taps)
  r <- race(function() tolmaven:::ber_batch(link, 6), list(function() rnorm(2 * samples)))
  add_row("simulate_ber() batch, 1e5 QPSK symbols, RRC sps 8 span 10",
          format_time(r$ours), "rnorm() of its noise", format_time(r$others),
          sprintf("%.2fx the noise", r$ratios), "<= 1.5x the noise", r$ratios <= 1.5)
}
ber_rows()
source("bench/ber-workers.R")

# The frequency-domain functions against the one call that does their
# work: resample() against its upfirdn() call, welch() against mvfft() of
# its segments stacked as a matrix, freq_response() against one fft() of
# the grid's length.
frequency_rows <- function() {
  set.seed(3)
  x <- rnorm(1e6)
  h <- 3 * tolmaven:::resampling_filter(3, 2)
  lead <- -((length(h) - 1) %/% 2) %% 2
  padded <- c(numeric(lead), h)
  r <- race(function() resample(x, 3, 2), list(function() upfirdn(x, padded, 3, 2)))
  add_row(sprintf("resample(), 1e6 samples by 3/2 (%d taps)", length(h)),
          format_time(r$ours), "its upfirdn() call", format_time(r$others),
          sprintf("%.2fx the time", r$ratios), "<= 1.3x the time", r$ratios <= 1.3)

  z <- complex(real = rnorm(1e6), imaginary = rnorm(1e6))
  starts <- seq(0, by = 512, length.out = (length(z) - 1024) %/% 512 + 1)
  segments <- matrix(z[outer(seq_len(1024), starts, `+`)], nrow = 1024)
  r <- race(function() welch(z, 1024), list(function() stats::mvfft(segments)))
  add_row("welch(), 1e6 complex samples, 1024-sample segments, half overlap",
          format_time(r$ours), "mvfft() of the segments", format_time(r$others),
          sprintf("%.2fx the time", r$ratios), "<= 1.5x the time", r$ratios <= 1.5)

  taps <- rnorm(1001)
  grid <- complex(real = rnorm(4096), imaginary = rnorm(4096))
  # The one-sided grid of 4096 points is the DTFT at k / 8192: the second
  # contender is that transform of the zero-padded taps alone.
  padded_taps <- c(taps, numeric(8192 - length(taps)))
  r <- race(function() freq_response(taps, 4096),
            list(function() stats::fft(grid), function() stats::fft(padded_taps)),
            calls = 20L)
  case <- "freq_response(), 1001 taps, 4096-point grid"
  add_row(case, format_time(r$ours), "fft() of length 4096", format_time(r$others[1]),
          sprintf("%.2fx the time", r$ratios[1]), "<= 2x the time", r$ratios[1] <= 2)
  add_row(case, format_time(r$ours), "fft() of the taps padded to 8192",
          format_time(r$others[2]), sprintf("%.2fx the time", r$ratios[2]))
}
frequency_rows()

# The FFT path at n = 1e6: against scipy's oaconvolve() (Debian's python3
# with python3-scipy, timed inside python once a round, so the process's
# start-up is not counted) where it is installed, else against 3x the
# direct sum; "auto" against the better of the two methods; and the tap
# counts where the FFTs overtake the direct sum.
scipy_python <- function() {
  for (python in c("/usr/bin/python3", Sys.which("python3"))) {
    if (nzchar(python) && file.exists(python) &&
        identical(suppressWarnings(system2(python, c("-c", shQuote("import scipy.signal")),
                                           stdout = FALSE, stderr = FALSE)), 0L)) {
      return(python)
    }
  }
  ""
}

# Medians of seconds of each contender over rounds in which the contenders
# take turns at going first: calls that allocate 16 MB results time
# differently first in a round (the garbage of the round before is
# collected then), which would otherwise fall on one of them.
rotating_race <- function(contenders, times) {
  k <- length(contenders)
  for (f in contenders) f()
  seconds_by_round <- vapply(seq_len(times), function(r) {
    order <- (seq_len(k) + r - 2L) %% k + 1L
    s <- numeric(k)
    for (i in order) s[i] <- seconds(contenders[[i]], 1)
    s
  }, numeric(k))
  apply(seconds_by_round, 1, median)
}

fft_rows <- function() {
  set.seed(7)
  x <- rnorm(1e6)
  python <- scipy_python()
  long_rounds <- max(5L, rounds %/% 2L)
  for (m in c(2048, 4097, 16385)) {
    h <- rnorm(m)
    ours <- function() upfirdn(x, h, method = "fft")
    case <- sprintf("upfirdn(method = \"fft\"), 1e6 x %d taps", m)
    if (nzchar(python)) {
      times <- vapply(seq_len(long_rounds), function(r) {
        c(seconds(ours, 1),
          as.numeric(system2(python, c("bench/oaconvolve.py", "1000000", m), stdout = TRUE)))
      }, numeric(2))
      ratio <- median(times[2, ] / times[1, ])
      add_row(case, format_time(median(times[1, ])), "scipy oaconvolve()",
              format_time(median(times[2, ])), sprintf("%.2fx its speed", ratio),
              ">= 1.0x its speed", ratio >= 1)
    } else {
      r <- race(ours, list(function() upfirdn(x, h)), times = long_rounds)
      add_row(case, format_time(r$ours), "the direct sum", format_time(r$others),
              sprintf("%.2fx its speed", 1 / r$ratios), ">= 3x its speed",
              1 / r$ratios >= 3)
    }
  }
  z <- complex(real = x, imaginary = rev(x))
  shapes <- list(list("", x, c(64, 128, 512, 4097)), list(" complex", z, c(48, 96)))
  for (shape in shapes) {
    signal <- shape[[2]]
    for (m in shape[[3]]) {
      h <- rnorm(m)
      s <- rotating_race(list(function() upfirdn(signal, h, method = "auto"),
                              function() upfirdn(signal, h),
                              function() upfirdn(signal, h, method = "fft")),
                         times = rounds)
      ratio <- s[1] / min(s[-1])
      add_row(sprintf("upfirdn(method = \"auto\"), 1e6%s x %d taps", shape[[1]], m),
              format_time(s[1]), "the faster of direct and fft",
              format_time(min(s[-1])), sprintf("%.2fx the time", ratio),
              "<= 1.1x the time", ratio <= 1.1)
    }
  }
  # The crossover: the fewest taps of the grid from which the FFTs are
  # faster than the direct sum, for real and complex signals.
  grid <- c(16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512)
  for (complex_signal in c(FALSE, TRUE)) {
    signal <- if (complex_signal) z else x
    faster <- vapply(grid, function(m) {
      h <- rnorm(m)
      r <- race(function() upfirdn(signal, h, method = "fft"),
                list(function() upfirdn(signal, h)), times = long_rounds)
      r$ratios < 1
    }, NA)
    from <- grid[which(faster & rev(cumprod(rev(faster))) == 1)[1]]
    add_row(sprintf("crossover, 1e6 %s samples: FFT faster from", if (complex_signal) "complex" else "real"),
            sprintf("%s taps", if (is.na(from)) "> 512" else from), "taps tried",
            paste(range(grid), collapse = " .. "), "")
  }
}
fft_rows()
source("bench/design.R")
source("bench/spectra.R")
source("bench/resample.R")

# Every allocation of one call, as R's memory profiler sees it.
allocs <- bench::bench_memory(rcosine(t, alpha, T))$memory[[1]]
input_bytes <- 8 * length(t)
large <- sum(allocs$bytes >= input_bytes)
add_row("rcosine, bytes allocated by one call, 2e6 samples",
        paste(format_bytes(allocs$bytes), collapse = " + "),
        "input's size", format_bytes(input_bytes),
        sprintf("%d of the input's size", large),
        "<= 1 of the input's size", large <= 1)
# R's profiler sees vectors of more than 128 bytes; 65 elements are 520.
for (call in list(quote(rcosine(taps, alpha, T)), quote(sinc(taps)))) {
  allocs <- bench::bench_memory(eval(call))$memory[[1]]
  add_row(sprintf("%s, 65 elements, allocations", deparse(call)),
          paste(format_bytes(allocs$bytes), "bytes", collapse = " + "),
          "its result", "1 vector", sprintf("%d allocations", nrow(allocs)),
          "1 allocation", nrow(allocs) == 1)
}

table <- do.call(rbind, rows)
cat("|", paste(colnames(table), collapse = " | "), "|\n")
cat("|", paste(rep("---", ncol(table)), collapse = " | "), "|\n")
for (i in seq_len(nrow(table))) cat("|", paste(table[i, ], collapse = " | "), "|\n")

cat(sprintf("\nMachine: %s (family %s, model %s), %d cores, %s; %s; median of %d rounds.\n",
            cpu_field("model name"), cpu_field("cpu family"), cpu_field("model"),
            parallel::detectCores(),
            if (8L %in% peak_lanes) "AVX2 and AVX-512" else if (has_flag("avx2")) "AVX2" else "no AVX2",
            R.version.string, rounds))
