# The filter that keeps its state: its outputs joined must be upfirdn() of
# the joined input, to the bit, however the input is cut.

# x (a vector or a matrix of channels) cut into blocks of the given
# lengths, through filter f; the outputs joined and the filter after them.
run_blocks <- function(f, x, lengths) {
  rows <- split(seq_len(NROW(x)), rep(seq_along(lengths), lengths))
  rows <- rows[as.character(seq_along(lengths))]
  outputs <- list()
  for (r in rows) {
    r <- as.integer(r)
    step <- filter_block(f, if (is.matrix(x)) x[r, , drop = FALSE] else x[r])
    outputs[[length(outputs) + 1L]] <- step$y
    f <- step$filter
  }
  join <- if (is.matrix(x)) function(a) do.call(rbind, a) else function(a) do.call(c, a)
  list(y = join(outputs), filter = f)
}

with_tail <- function(run) {
  tail <- filter_flush(run$filter)
  if (is.matrix(run$y)) rbind(run$y, tail$y) else c(run$y, tail$y)
}

# Block lengths adding up to n: empty, single samples, blocks shorter than
# the filter, random ones and one very long block, in random order.
random_cuts <- function(n, m) {
  pool <- c(0, 0, 1, 1, max(1, m %/% 3), m - 1, sample(2 * m, 4, TRUE), 10 * m)
  cuts <- integer()
  left <- n
  while (left > 0) {
    take <- min(left, sample(pool, 1))
    cuts <- c(cuts, take)
    left <- left - take
  }
  c(0, cuts, 0)
}

test_that("outputs joined are upfirdn() of the joined input for any cuts", {
  set.seed(23)
  for (case in seq_len(60)) {
    up <- sample(1:7, 1)
    down <- sample(1:7, 1)
    m <- sample(c(1:5, 17, 40), 1)
    h <- spread_doubles(m)
    if (case %% 3 == 0) h <- complex(real = h, imaginary = spread_doubles(m))
    n <- sample(c(1, m, 5 * m + 13, 400), 1)
    x <- spread_doubles(n)
    if (case %% 2 == 0) x <- complex(real = x, imaginary = spread_doubles(n))
    f <- upfirdn_filter(h, up, down)
    run <- run_blocks(f, x, random_cuts(n, m))
    info <- sprintf("case %d: up %d, down %d, %d taps, %d samples", case, up,
                    down, m, n)
    expect_identical_bits(with_tail(run), upfirdn(x, h, up, down), info)
    # It holds only the samples that outputs to come may take.
    expect_lte(length(run$filter$history), m / up + down + 1)
  }
})

test_that("a block returns the outputs its samples complete, the flush the tail", {
  h <- c(1, 2, 3, 4, 5)
  cases <- list(
    # up, down, first block, outputs it completes
    list(up = 1, down = 1, n = 3, ready = 3),
    list(up = 4, down = 1, n = 1, ready = 4),
    list(up = 8, down = 1, n = 1, ready = 5),  # upfirdn(x[1], h, 8) has 5
    list(up = 1, down = 3, n = 7, ready = 3),
    list(up = 3, down = 2, n = 2, ready = 3)
  )
  for (case in cases) {
    x <- seq_len(case$n) + 0
    step <- filter_block(upfirdn_filter(h, case$up, case$down), x)
    expect_length(step$y, case$ready)
    tail <- filter_flush(step$filter)
    expect_identical_bits(c(step$y, tail$y), upfirdn(x, h, case$up, case$down))
  }
})

test_that("a copied state and one resumed in another session continue alike", {
  set.seed(5)
  h <- complex(real = rnorm(31), imaginary = rnorm(31))
  x <- complex(real = rnorm(500), imaginary = rnorm(500))
  f <- run_blocks(upfirdn_filter(h, up = 3, down = 5), x[1:123], c(50, 73))
  copy <- f$filter
  a <- with_tail(run_blocks(f$filter, x[124:500], 377))
  b <- with_tail(run_blocks(copy, -x[124:500], c(1, 376)))
  expect_identical_bits(c(f$y, a), upfirdn(x, h, 3, 5))
  expect_identical_bits(c(f$y, b), upfirdn(c(x[1:123], -x[124:500]), h, 3, 5))

  state <- tempfile(fileext = ".rds")
  rest <- tempfile(fileext = ".rds")
  resumed <- tempfile(fileext = ".rds")
  on.exit(unlink(c(state, rest, resumed)))
  saveRDS(f$filter, state)
  saveRDS(x[124:500], rest)
  run_in_child(c(
    "args <- commandArgs(TRUE)",
    "f <- readRDS(args[[1]])",
    "step <- tolmaven::filter_block(f, readRDS(args[[2]]))",
    "saveRDS(c(step$y, tolmaven::filter_flush(step$filter)$y), args[[3]])"),
    args = c(state, rest, resumed))
  expect_identical_bits(c(f$y, readRDS(resumed)), upfirdn(x, h, 3, 5))
})

test_that("a matrix of channels is filtered alike, column by column", {
  set.seed(7)
  real <- matrix(spread_doubles(600), ncol = 3, dimnames = list(NULL, c("a", "b", "c")))
  signals <- list(real, real + 1i * spread_doubles(600))
  h <- spread_doubles(12)
  for (x in signals) {
    for (rates in list(c(1, 1), c(4, 1), c(2, 3))) {
      f <- upfirdn_filter(h, rates[[1]], rates[[2]])
      y <- with_tail(run_blocks(f, x, c(0, 7, 1, 150, 42)))
      expect_identical_bits(y, upfirdn(x, h, rates[[1]], rates[[2]]))
    }
  }
})

test_that("flush and reset start the filter anew; blocks of other types", {
  h <- c(0.5, 1, 0.5)
  f <- upfirdn_filter(h, up = 2)
  done <- filter_flush(filter_block(f, c(1, 2, 3))$filter)
  expect_identical(done$filter, f)
  expect_identical(filter_reset(filter_block(f, 1:5)$filter), f)
  # Integer and logical samples are doubles; real blocks after complex ones
  # join as c() joins them.
  y <- with_tail(run_blocks(f, c(1i, 2, 3 + 1i, 4), c(1, 2, 1)))
  expect_identical_bits(y, upfirdn(c(1i, 2, 3 + 1i, 4), h, up = 2))
  expect_identical_bits(with_tail(run_blocks(f, 1:4, c(2, 2))),
                        upfirdn(c(1, 2, 3, 4), h, up = 2))
  expect_identical_bits(filter_block(f, numeric())$y, numeric())
  expect_identical_bits(filter_block(f, matrix(0i, 0, 2))$y, matrix(0i, 0, 2))
  expect_identical_bits(filter_flush(f)$y, numeric())
})

test_that("bad arguments and blocks that do not fit are refused", {
  f <- filter_block(upfirdn_filter(1:3), c(1, 2))$filter
  cases <- list(
    list(quote(upfirdn_filter()), "`h` is missing."),
    list(quote(upfirdn_filter(numeric())), "`h` must be .* not of length 0."),
    list(quote(upfirdn_filter(1, up = 0)), "`up` must be .* not 0."),
    list(quote(upfirdn_filter(1, down = 1.5)), "`down` must be .* not 1.5."),
    list(quote(filter_block(list(), 1)), "`filter` must be a filter made by upfirdn_filter\\(\\), not a list."),
    list(quote(filter_block(f)), "`x` is missing."),
    list(quote(filter_block(f, "a")), "`x` must be .* not a character vector."),
    list(quote(filter_block(f, matrix(1, 2, 2))),
         "`x` must be a vector like the earlier blocks, not a matrix of 2 columns."),
    list(quote(filter_block(f, 1i)), "`x` is complex but the earlier blocks were real"),
    list(quote(filter_flush(1)), "`filter` must be .* not a double vector.")
  )
  expect_errors(cases, exact = FALSE, fixed = FALSE)
})

test_that("a state saved by tolmaven 0.2.0 resumes to the same bits", {
  cases <- readRDS(test_path("fixtures", "stream-states", "states.rds"))
  for (name in names(cases)) {
    case <- cases[[name]]
    x <- case$x
    rest <- seq.int(case$taken + 1, length.out = NROW(x) - case$taken)
    run <- run_blocks(case$state, if (is.matrix(x)) x[rest, , drop = FALSE] else x[rest],
                      c(1, length(rest) - 1))
    joined <- if (is.matrix(x)) rbind(case$y, with_tail(run)) else c(case$y, with_tail(run))
    expect_identical_bits(joined, upfirdn(x, case$h, case$up, case$down), name)
  }
})

test_that("a state edited by hand is refused, saying what is wrong", {
  f <- filter_block(upfirdn_filter(c(1, 2, 3, 4), up = 2, down = 3), 1:10)$filter
  edited <- function(...) {
    state <- f
    changes <- list(...)
    state[names(changes)] <- changes
    state
  }
  # Each case: the state, and what the message says is wrong with it.
  cases <- list(
    list(edited(history = c(f$history, 1)),
         "its `history` holds 2 samples, where its place (`origin` 9, `seen` 10) needs 1."),
    list(edited(history = f$history[-1]),
         "its `history` holds 0 samples, where its place (`origin` 9, `seen` 10) needs 1."),
    list(edited(history = NULL),
         "its `history` is NULL, which a filter holds only before its first samples, but `seen` is 10."),
    list(edited(history = "a"), paste(
      "its `history` must be NULL, or a double or complex vector or matrix of at least",
      "one column, not a character vector.")),
    list(edited(history = matrix(0, 1, 0)), paste(
      "its `history` must be NULL, or a double or complex vector or matrix of at least",
      "one column, not of length 0.")),
    list(edited(seen = -1), "its `seen` must be a single whole double from 0 to 2^53, not -1."),
    list(edited(origin = c(9, 9)),
         "its `origin` must be a single whole double from 0 to 2^53, not of length 2."),
    list(edited(emitted = f$emitted - 1),
         "its `emitted` is 6, where a filter that has taken 10 samples has returned 7."),
    list(edited(origin = f$origin + 1),
         "its `origin` is 10, where the window of the outputs still to come starts at sample 9."),
    list(edited(up = 2.5), "its `up` must be a single whole double from 1 to 2^31 - 1, not 2.5."),
    list(edited(down = 3L),
         "its `down` must be a single whole double from 1 to 2^31 - 1, not an integer vector."),
    list(edited(h = numeric()),
         "its `h` must be a double or complex vector of at least one tap, not of length 0."),
    list(edited(h = c("1", "2")),
         "its `h` must be a double or complex vector of at least one tap, not a character vector."),
    list(edited(check = NULL), "its `check` must be a single double, not NULL."),
    # Fields changed into those of another filter, one whose place blocks
    # would reach: other taps, other held samples.
    list(edited(h = c(1, 2, 3, 5)),
         "its taps, rates, held samples or place in the signal were changed."),
    list(edited(history = f$history + 1),
         "its taps, rates, held samples or place in the signal were changed."),
    list(f[setdiff(names(f), "seen")], "it has no field `seen`."),
    list(f[setdiff(names(f), "check")], "it has no field `check`.")
  )
  for (case in cases) {
    state <- structure(case[[1]], class = class(f))
    message <- paste("`filter` holds a state that upfirdn_filter() does not make:", case[[2]])
    for (run in list(function() filter_block(state, 1), function() filter_flush(state),
                     function() filter_reset(state))) {
      err <- expect_error(run(), class = "tolmaven_error_argument")
      expect_identical(conditionMessage(err), message)
      expect_identical(err$arg, "filter")
    }
  }
  # The filter's own states pass, the fresh one and the flushed one included,
  # and so does one saved and read back.
  expect_identical(filter_reset(f), upfirdn_filter(c(1, 2, 3, 4), up = 2, down = 3))
  expect_identical(filter_flush(f)$filter, filter_reset(f))
  saved <- tempfile(fileext = ".rds")
  on.exit(unlink(saved))
  saveRDS(f, saved)
  expect_identical(filter_block(readRDS(saved), 11:12), filter_block(f, 11:12))
})

test_that("other arguments beyond the filter's limits are refused", {
  f <- filter_block(upfirdn_filter(c(1, 2, 3, 4), up = 2, down = 3), 1:10)$filter
  cases <- list(
    list(quote(filter_block(f[c("h", "up", "down")], 1)),
         "`filter` must be a filter made by upfirdn_filter(), not a list."),
    list(quote(upfirdn_filter(1, up = 2^31)),
         "`up` must be a single whole number from 1 to 2^31 - 1, not 2147483648."),
    list(quote(filter_block(f, array(1, c(2, 2, 2)))),
         "`x` must be a numeric, logical or complex vector or matrix, not a 2 x 2 x 2 array.")
  )
  expect_errors(cases, exact = FALSE)
})

test_that("the filter is of the package's class, and 0.2.0's filters print as its do", {
  f <- upfirdn_filter(c(1, 2, 1), up = 2)
  expect_s3_class(f, "tolmaven_upfirdn_filter", exact = TRUE)
  old <- readRDS(test_path("fixtures", "stream-states", "states.rds"))$real$state
  expect_s3_class(old, "upfirdn_filter", exact = TRUE)
  expect_output(print(old), "<upfirdn_filter> 7 real taps, up = 3, down = 2")
  expect_output(print(old), "17 samples in, 26 outputs out, 1 samples held")
  expect_s3_class(filter_block(old, 1)$filter, "tolmaven_upfirdn_filter", exact = TRUE)
})

test_that("a long block stops at a time limit, holding nothing afterwards", {
  skip_on_cran()
  # A block of n samples through 4096 taps, n grown until one is still
  # running when the limit comes: the filter lets R check for an
  # interrupt about every millisecond of work, however long the block.
  f <- upfirdn_filter(rep(1 / 4096, 4096))
  block <- function(n) {
    x <- numeric(n)
    function() filter_block(f, x)
  }
  expect_stops_at_time_limit(block, 2^12, "filter_block()", most = 2^24)
})
