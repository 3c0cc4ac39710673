# The kernels take their input in chunks and in SIMD lanes; the samples
# that a rule decides, and the last few of the input, go one by one. Any
# length, and a rule's sample in any position, must give the reference bits.

test_that("each kernel gives the reference bits at every length and position", {
  alpha <- 0.35
  T <- 8
  kernels <- list(
    rcosine = list(
      ours = function(t) rcosine(t, alpha, T),
      plain = function(t) rcosine_plain(t, alpha, T),
      # zero, zero crossings, both singular times, times past 32 bits
      # (one a multiple), a subnormal whose quotient underflows to zero
      ruled = c(0, -0, 8, -16, T / 0.7, -T / 0.7, 2^31 + 8, 3e9 + 1, 5e-324)
    ),
    sqrtrcosine = list(
      ours = function(t) sqrtrcosine(t, alpha, T),
      plain = function(t) sqrtrcosine_plain(t, alpha, T),
      ruled = c(0, -0, T / 1.4, -T / 1.4)
    ),
    sinc = list(ours = sinc, plain = sinc_plain, ruled = c(0, -0))
  )
  set.seed(11)
  lengths <- c(1:9, 255:258, 511:513, 1031)
  for (name in names(kernels)) {
    k <- kernels[[name]]
    pool <- c(k$ruled, NA, NaN, Inf, -Inf)
    for (n in lengths) {
      t <- round(rnorm(n, sd = 40), sample(0:2, n, TRUE))
      ruled <- runif(n) < 0.2
      t[ruled] <- sample(pool, sum(ruled), TRUE)
      expect_same_bits(k$ours(t), k$plain(t))
    }
    # A rule's sample alone in the last chunk's lanes, and in the tail.
    for (n in c(259, 260, 263)) {
      for (at in c(1, 256, 257, n)) {
        t <- seq_len(n) + 0.5
        t[at] <- k$ruled[1]
        expect_same_bits(k$ours(t), k$plain(t))
      }
    }
  }
})
