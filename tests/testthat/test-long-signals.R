# upfirdn() on signals and filters long enough to cross the kernel's
# chunks, buffers and panels (the paths test-upfirdn.R describes), bit for
# bit against its definition written plainly in R. The plain sums over
# thousands of samples take minutes under valgrind, which leaves this file
# to the sanitizers; the shorter cases of test-upfirdn.R run there too.

test_that("long signals cross the kernel's chunks and buffers", {
  set.seed(22)
  # Deinterleaved chunks of decimation, the stack buffer of each phase's
  # outputs, a decimating filter too long for the buffer, and both at once.
  cases <- list(c(n = 7000, m = 81, up = 1, down = 8),
                c(n = 7000, m = 81, up = 8, down = 1),
                c(n = 9000, m = 40, up = 3, down = 8),
                c(n = 5000, m = 97, up = 8, down = 3),
                c(n = 60, m = 6500, up = 1, down = 3),
                c(n = 3000, m = 7, up = 2, down = 9),
                # Decimations too wide for a strided panel, whose windows
                # are read straight from the signal (taps a multiple of 4
                # and not); interpolations of real signals by multiples
                # of 4 in order (and one with more taps than that path's
                # 4096), the others with their phases' outputs gathered
                # and interleaved, and one with too many phases for that
                # buffer (more than 8192 / 40).
                c(n = 3000, m = 81, up = 1, down = 64),
                c(n = 2000, m = 32, up = 2, down = 97),
                c(n = 600, m = 41, up = 12, down = 1),
                c(n = 300, m = 4500, up = 8, down = 1),
                c(n = 300, m = 50, up = 7, down = 1),
                c(n = 200, m = 500, up = 240, down = 1),
                # The sizes follow the constants of src/core/fir_*.h, for
                # 4 lanes (and 8). Filters of at most kShortTaps (16; 24)
                # taps from registers two vectors of outputs at a time,
                # up to register_taps(E) (128; 32 for real samples on 8
                # lanes) kLongVectors (6; 12) at a time
                # in steps of kTapChunk (4; 2) taps and the rest one by
                # one (phases of 128 taps into every other output too);
                # longer ones by panels of up to
                # kLanes * kSpan (1008; 1920) outputs with every tap,
                # kGroup (2) taps per loaded row and an odd one alone,
                # kTapPass (256) taps per pass; near the ends, panels
                # of kLanes * kEdgeSpan (144; 576) outputs that share at
                # least kPanelTerms (256) terms.
                c(n = 1100, m = 7, up = 1, down = 1),
                c(n = 2100, m = 17, up = 1, down = 1),
                c(n = 2100, m = 24, up = 1, down = 1),
                c(n = 2100, m = 25, up = 1, down = 1),
                c(n = 2100, m = 32, up = 1, down = 1),
                c(n = 2100, m = 33, up = 1, down = 1),
                c(n = 2100, m = 127, up = 1, down = 1),
                c(n = 2100, m = 128, up = 1, down = 1),
                c(n = 2100, m = 129, up = 1, down = 1),
                c(n = 900, m = 256, up = 2, down = 1),
                c(n = 3000, m = 259, up = 1, down = 1),
                c(n = 700, m = 650, up = 1, down = 1),
                c(n = 1400, m = 1300, up = 1, down = 1),
                c(n = 400, m = 2100, up = 3, down = 1))
  for (case in cases) {
    x <- spread_doubles(case[["n"]])
    h <- spread_doubles(case[["m"]])
    expect_same_bits(upfirdn(x, h, case[["up"]], case[["down"]]),
                     upfirdn_plain(x, h, case[["up"]], case[["down"]]))
    xc <- complex(real = x, imaginary = rev(x))
    hc <- complex(real = h, imaginary = -rev(h))
    for (pair in list(list(xc, h), list(x, hc), list(xc, hc))) {
      expect_same_complex(upfirdn(pair[[1]], pair[[2]], case[["up"]], case[["down"]]),
                          upfirdn_plain_complex(pair[[1]], pair[[2]], case[["up"]],
                                                case[["down"]]))
    }
  }
})
