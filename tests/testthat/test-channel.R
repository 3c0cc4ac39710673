# channel(), multipath() and their streams: the impairments against their
# definitions written in R, the fading's statistics on long runs, and the
# bits of any cutting of a signal against one call.

# The complex tones sum(a[k] exp(2i pi f[k] t)) at the times t.
tones <- function(a, f, t) as.vector(exp(2i * pi * outer(t, f)) %*% a)

# x through the channel in blocks cut at the sample numbers `cuts`, and
# the channel's state after the flush.
in_blocks <- function(channel, x, cuts) {
  bounds <- c(0, sort(cuts), length(x))
  pieces <- list()
  for (i in seq_len(length(bounds) - 1)) {
    step <- channel_block(channel, x[seq.int(bounds[[i]] + 1, length.out = bounds[[i + 1]] - bounds[[i]])])
    pieces[[i]] <- step$y
    channel <- step$channel
  }
  last <- channel_flush(channel)
  list(y = unlist(c(pieces, list(last$y))), channel = last$channel)
}

test_that("a delay and a sample-rate offset take every sample at its time within the stated accuracy", {
  set.seed(2)
  n <- 4001
  # (delay, ppm, bandwidth, attenuation)
  cases <- rbind(c(0.37, 0, 0.4, 80), c(12.8, 0, 0.25, 60), c(0.37, 100, 0.4, 80),
                 c(3.2, -250, 0.45, 100), c(0, 5000, 0.3, 120), c(5.5, 1e5, 0.2, 40))
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    bandwidth <- case[[3]]
    delta <- 10^(-case[[4]] / 20)
    # Tones across the band, its edges included, of total amplitude 1.
    f <- c(-bandwidth, bandwidth, runif(6, -bandwidth, bandwidth))
    a <- complex(modulus = runif(8), argument = runif(8, 0, 2 * pi))
    a <- a / sum(Mod(a))
    ch <- channel(delay = case[[1]], ppm = case[[2]], bandwidth = bandwidth,
                  attenuation = case[[4]])
    y <- apply_channel(tones(a, f, seq_len(n) - 1), ch)
    epsilon <- case[[2]] * 1e-6
    m <- seq_along(y) - 1
    expect_length(y, ceiling(n * (1 + epsilon)))
    t <- m / (1 + epsilon) - case[[1]]
    # Away from the ends, where the interpolators meet the zeros outside.
    inside <- t > 100 & t < n - 100
    expect_lte(max(Mod(y - tones(a, f, t))[inside]), delta,
               label = paste("the error of case", i))
    # A tone alone at the band's edge, where the error is largest.
    edge <- apply_channel(exp(2i * pi * bandwidth * (seq_len(n) - 1)), ch)
    expect_lte(max(Mod(edge - exp(2i * pi * bandwidth * t))[inside]), delta,
               label = paste("the error at the band's edge of case", i))
  }
})

test_that("paths add their gains times the signal at their delays, and real channels keep a real signal real", {
  set.seed(3)
  n <- 3000
  f <- runif(5, -0.2, 0.2)
  a <- complex(modulus = runif(5), argument = runif(5, 0, 2 * pi)) / 5
  x <- tones(a, f, seq_len(n) - 1)
  inside <- 100:(n - 100)
  delays <- c(0, 1.3, 2.75, 7)
  expected <- function(gains) {
    Reduce(`+`, lapply(seq_along(delays), function(p) gains[, p] * tones(a, f, seq_len(n) - 1 - delays[[p]])))
  }
  # Fixed gains, and fading ones read back with channel_gains().
  fixed <- channel(multipath(delays, gains = c(1, 0.5i, -0.25, 0.1)), bandwidth = 0.25,
                   attenuation = 60)
  fading <- channel(multipath(delays, c(0, -2, -4, -9), doppler = 0.003, k_factor = 1),
                    bandwidth = 0.25, attenuation = 60)
  for (ch in list(fixed, fading)) {
    gains <- channel_gains(ch, n)
    expect_identical(dim(gains), as.integer(c(n, length(delays))))
    y <- apply_channel(x, ch)
    bound <- 1e-3 * max(rowSums(Mod(gains))) * sum(Mod(a))
    expect_lte(max(Mod(y - expected(gains))[inside]), bound)
  }
  # Whole delays are exact shifts; real gains and real signals stay real.
  r <- rnorm(50)
  expect_identical(apply_channel(r, channel(delay = 3)), c(0, 0, 0, r[1:47]))
  expect_identical(apply_channel(r, channel(multipath(c(0, 2), gains = c(2, -1)))),
                   2 * r - c(0, 0, r[1:48]))
  real_channels <- list(channel(delay = 0.5), channel(ppm = 300),
                        channel(multipath(c(0, 0.4), gains = c(1, 0.5))))
  for (ch in real_channels) expect_type(apply_channel(r, ch), "double")
  complex_channels <- list(channel(phase = 0.1), channel(multipath(0, doppler = 0.01)),
                           channel(multipath(0)), channel(multipath(0, gains = 1i)))
  for (ch in complex_channels) expect_type(apply_channel(r, ch), "complex")
  # With neither paths nor offsets a channel passes the signal as it is.
  expect_identical(apply_channel(r, channel()), r)
})

test_that("a carrier offset rotates each sample by its exact phase, within 1e-12", {
  set.seed(4)
  n <- 1e5
  x <- complex(real = rnorm(n), imaginary = rnorm(n))
  # Frequencies of 30 fractional bits, so that the reference's products
  # f * k are exact.
  for (case in list(c(1e-3, 0), c(-0.123456789, 2.5), c(0.5, -1), c(2^-20, pi))) {
    case[[1]] <- round(case[[1]] * 2^30) / 2^30
    y <- apply_channel(x, channel(frequency = case[[1]], phase = case[[2]]))
    k <- seq_len(n) - 1
    exact <- x * exp(1i * (2 * pi * ((case[[1]] * k) %% 1) + case[[2]]))
    expect_lte(max(Mod(y - exact) / Mod(x)), 1e-12)
  }
})

test_that("fading gains have Jakes' autocorrelation and the K-factor asked for over a long run", {
  set.seed(5)
  doppler <- 0.01
  lags <- 0:(1 / doppler)
  n <- 2^20
  # The autocorrelation at the lags, as a time average over the run.
  autocorrelation <- function(g) {
    spectrum <- stats::fft(c(g, complex(length(g))))
    r <- stats::fft(Mod(spectrum)^2, inverse = TRUE)[lags + 1] / (2 * length(g))
    r / (length(g) - lags)
  }
  for (k in c(0, 1, 4, 10)) {
    g <- channel_gains(channel(multipath(0, doppler = doppler, k_factor = k)), n)[, 1]
    direct <- mean(g)
    scattered <- g - direct
    expect_equal(mean(Mod(g)^2), 1, tolerance = 0.02)
    measured_k <- Mod(direct)^2 / mean(Mod(scattered)^2)
    if (k == 0) expect_lt(measured_k, 1e-3) else expect_equal(measured_k, k, tolerance = 0.05)
    if (k %in% c(0, 4)) {
      r <- autocorrelation(scattered)
      expect_lte(max(Mod(r / r[[1]] - besselJ(2 * pi * doppler * lags, 0))), 0.05,
                 label = paste("the autocorrelation's distance from J0 at K =", k))
    }
  }
  # A moving line of sight: the K-factor from the envelope's moments.
  g <- channel_gains(channel(multipath(0, doppler = doppler, k_factor = 5,
                                       los_doppler = 0.7 * doppler)), n)[, 1]
  power <- Mod(g)^2
  root <- sqrt(1 - stats::var(power) / mean(power)^2)
  expect_equal(root / (1 - root), 5, tolerance = 0.05)
  # Paths of their own powers, fading independently of each other.
  powers <- c(0.5, 0.3, 0.2)
  g <- channel_gains(channel(multipath(c(0, 1, 3), 10 * log10(powers), doppler = doppler)), n)
  expect_equal(colMeans(Mod(g)^2), powers, tolerance = 0.03)
  correlation <- Mod(crossprod(Conj(g), g)) / n / sqrt(outer(powers, powers))
  expect_lt(max(correlation[upper.tri(correlation)]), 0.05)
})

test_that("static paths draw complex Gaussian gains of the power and K-factor asked for", {
  set.seed(6)
  paths <- multipath(c(0, 2), c(0, -3), k_factor = 3, los_phase = 1)
  gains <- t(vapply(seq_len(2000), function(i) channel_gains(channel(paths), 1)[1, ], 0i * 1:2))
  powers <- paths$powers
  expect_equal(colMeans(Mod(gains)^2), powers, tolerance = 0.05)
  # The first path's mean is its line of sight; the second path's is 0.
  los <- sqrt(powers[[1]] * 3 / 4) * exp(1i)
  expect_lt(Mod(mean(gains[, 1]) - los), 4 * sqrt(powers[[1]] / 4 / 2000))
  expect_lt(Mod(mean(gains[, 2])), 4 * sqrt(powers[[2]] / 2000))
  # The scattered parts' real and imaginary parts are independent normals.
  scattered <- gains[, 2] / sqrt(powers[[2]] / 2)
  expect_gt(stats::ks.test(c(Re(scattered), Im(scattered)), "pnorm")$p.value, 1e-3)
})

test_that("a signal cut into any blocks gives the bits of one call, and the channel resumes from saveRDS()", {
  set.seed(7)
  n <- 3000
  complex_signal <- complex(real = rnorm(n), imaginary = rnorm(n))
  real_signal <- rnorm(n)
  channels <- list(
    everything = channel(multipath(c(0, 1.5, 4), c(0, -3, -6), doppler = 0.004, k_factor = 2),
                         delay = 2.3, ppm = 150, frequency = 1e-3, phase = 0.4),
    clock = channel(delay = 0.8, ppm = -80),
    fractional_paths = channel(multipath(c(0.2, 3.9), gains = c(1, -0.3))),
    static_rician = channel(multipath(c(0, 1, 2), k_factor = c(5, 0, 1))),
    carrier = channel(frequency = -0.02))
  for (name in names(channels)) {
    ch <- channels[[name]]
    for (x in list(complex_signal, real_signal)) {
      whole <- apply_channel(x, ch)
      # Random cuts, empty and one-sample blocks among them.
      for (trial in 1:3) {
        cuts <- c(sample(0:n, 6), 17, 17, 18)
        expect_identical(in_blocks(ch, x, cuts)$y, whole, info = name)
      }
      # Halfway, saved, read back and resumed.
      first <- channel_block(ch, x[1:1234])
      path <- tempfile(fileext = ".rds")
      saveRDS(first$channel, path)
      resumed <- channel_block(readRDS(path), x[-(1:1234)])
      unlink(path)
      expect_identical(c(first$y, resumed$y, channel_flush(resumed$channel)$y), whole, info = name)
      # The flush leaves the channel ready for the next signal, fading alike.
      again <- in_blocks(ch, x, 1000)
      expect_identical(apply_channel(x, again$channel), whole, info = name)
    }
  }
})

test_that("set.seed() makes a channel reproducible, and the channel passed in is left as it was", {
  paths <- multipath(c(0, 1), doppler = 0.01)
  set.seed(8)
  a <- channel(paths, ppm = 20)
  after <- runif(1)
  set.seed(8)
  b <- channel(paths, ppm = 20)
  expect_identical(a, b)
  expect_identical(runif(1), after)
  x <- rnorm(500)
  step <- channel_block(a, x)
  expect_identical(a, b)
  expect_false(identical(step$channel, a))
  expect_identical(apply_channel(x, a), apply_channel(x, b))
  # A third channel from another seed fades differently.
  set.seed(9)
  expect_false(identical(apply_channel(x, channel(paths, ppm = 20)), apply_channel(x, a)))
})

test_that("a complex block after real ones is refused, a real one after complex ones taken as complex", {
  ch <- channel(delay = 1.5)
  real_first <- channel_block(ch, rnorm(20))
  expect_error(channel_block(real_first$channel, 1i), "`x` is complex but the earlier blocks were real",
               fixed = TRUE)
  complex_first <- channel_block(ch, c(1i, 2))
  later <- channel_block(complex_first$channel, c(3, 4, TRUE))
  expect_identical(c(complex_first$y, later$y, channel_flush(later$channel)$y),
                   apply_channel(c(1i, 2, 3, 4, 1), ch))
  expect_identical(apply_channel(integer(0), ch), numeric(0))
})

test_that("bad channel arguments stop with a message naming them", {
  ch <- channel(delay = 1)
  cases <- list(
    list(quote(channel(delay = -1)), "`delay` must be a single finite number of samples, 0 or more, not -1."),
    list(quote(channel(ppm = 2e5)), "`ppm` must be a single number of parts per million from -1e5 to 1e5, not 2e+05."),
    list(quote(channel(frequency = 0.6)), "`frequency` must be a single number of cycles per sample from -1/2 to 1/2, not 0.6."),
    list(quote(channel(phase = NA)), "`phase` must be a single finite number, not NA."),
    list(quote(channel(paths = 1)), "`paths` must be NULL or paths from multipath(), not a double vector."),
    list(quote(channel(delay = 0.5, bandwidth = 0.7)), "`bandwidth` must be a single number between 0 and 1/2, not 0.7."),
    list(quote(multipath(delays = c(0, -1))), "`delays` must be a numeric vector of at least one finite delay, 0 or more, not -1."),
    list(quote(multipath(delays = numeric(0))), "`delays` must be a numeric vector of at least one finite delay, 0 or more, not of length 0."),
    list(quote(multipath(c(0, 1), powers_db = c(0, -1, -2))), "`powers_db` must be a numeric vector of finite numbers of dB, one per path or one for all, not of length 3."),
    list(quote(multipath(0, doppler = 0.7)), "`doppler` must be a single number of cycles per sample from 0 to 1/2, not 0.7."),
    list(quote(multipath(0, k_factor = -1)), "`k_factor` must be a numeric vector of finite numbers, 0 or more, one for the first path or one per path, not -1."),
    list(quote(multipath(c(0, 1), gains = 1)), "`gains` must be NULL or a numeric or complex vector of one finite gain per path, not of length 1."),
    list(quote(multipath(0, gains = "a")), "`gains` must be NULL or a numeric or complex vector of one finite gain per path, not a character vector."),
    list(quote(multipath(0, doppler = 0.1, gains = 1)), "Give either `gains` or the fading of the paths (`doppler`), not both."),
    list(quote(apply_channel(1:3)), "`channel` is missing."),
    list(quote(apply_channel("a", ch)), "`x` must be a numeric or complex vector, not a character vector."),
    list(quote(apply_channel(matrix(1:4, 2), ch)), "`x` must be a vector, one signal, not a matrix."),
    list(quote(channel_block(list(), 1)), "`channel` must be a channel made by channel(), not a list."),
    list(quote(channel_gains(ch, 10)), "`channel` has no paths: make it with `paths = multipath(...)`."),
    list(quote(channel_gains(channel(multipath(0)), -1)), "`n` must be a single whole number, 0 or more, not -1.")
  )
  expect_errors(cases)
})

test_that("a long channel call stops at a time limit, holding nothing, and the next call works", {
  skip_on_cran()
  # Fading paths and a clock offset: the core's sums of sinusoids and its
  # interpolation, sample by sample, on signals that grow until a call is
  # still running when the limit comes.
  set.seed(10)
  heavy <- channel(multipath(numeric(16), doppler = 0.01), delay = 0.5, ppm = 10)
  call_of <- function(n) {
    x <- rnorm(n)
    function() apply_channel(x, heavy)
  }
  expect_stops_at_time_limit(call_of, 2^12, "apply_channel", most = 2^26)
  expect_length(apply_channel(rnorm(100), heavy), 101)
})

test_that("an interrupt stops a channel soon, for every input type, and leaves nothing held", {
  skip_on_cran()
  skip_on_os("windows")
  got <- interrupt_trials(1e5, trials = 4, calls = "^apply_channel$")
  expect_setequal(paste(got$call, got$type), paste("apply_channel", c("double", "integer")))
  expect_true(all(got$interrupted == 4), label = paste(got$type, got$interrupted, collapse = ", "))
  expect_true(all(got$latency < 0.5), label = paste(got$latency, collapse = " "))
  expect_true(all(got$held < 5), label = paste(got$held, collapse = " "))
})
