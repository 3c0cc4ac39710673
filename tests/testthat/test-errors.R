# Every error the package raises is a condition a caller can catch by its
# kind: the classes tolmaven_error_<kind> and tolmaven_error, and the
# argument or the file it concerns as a field.

test_that("each kind of error carries its class and the argument or file it concerns", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  missing_recording <- file.path(folder, "none")
  f <- filter_block(upfirdn_filter(1:3), c(1, 2))$filter
  cases <- list(
    # call, kind, field, its value
    list(quote(upfirdn(1, "a")), "argument", "arg", "h"),
    list(quote(upfirdn(h = 1)), "argument", "arg", "x"),
    list(quote(upfirdn(1, 1, method = "fast")), "argument", "arg", "method"),
    list(quote(pulse(1, 0.35, 8, "root")), "argument", "arg", "shape"),
    list(quote(pulse_taps(0.35, 3, 3)), "argument", "arg", c("span", "sps")),
    list(quote(filter_block(f, matrix(1, 2, 2))), "argument", "arg", "x"),
    list(quote(psk(3)), "argument", "arg", "M"),
    list(quote(read_sigmf(missing_recording)), "file", "file",
         paste0(missing_recording, ".sigmf-meta")),
    list(quote(pulse_taps(0.35, span = 2, sps = 1, shape = "normal", offset = 2)),
         "design", NULL, NULL),
    list(quote(upfirdn(1:3, c(1, 1), up = 2^51)), "size", NULL, NULL)
  )
  for (case in cases) {
    info <- deparse1(case[[1]])
    caught <- tryCatch(eval(case[[1]]),
                       tolmaven_error = function(e) e, error = function(e) NULL)
    expect_s3_class(caught, c(paste0("tolmaven_error_", case[[2]]), "tolmaven_error",
                              "error", "condition"), exact = TRUE)
    if (!is.null(case[[3]])) expect_identical(caught[[case[[3]]]], case[[4]], info = info)
  }
})

test_that("a caller catches one kind and lets the others pass", {
  only_arguments <- function(expr) {
    tryCatch(expr, tolmaven_error_argument = function(e) conditionMessage(e))
  }
  expect_identical(only_arguments(sinc("a")),
                   "`x` must be a numeric vector, not a character vector.")
  expect_error(only_arguments(read_sigmf(tempfile())), class = "tolmaven_error_file")
})
