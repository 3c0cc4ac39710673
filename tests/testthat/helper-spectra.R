# scipy.signal's welch() and spectrogram() on small signals, from
# tools/scipy-spectra.py (fixtures/scipy-spectra.json): each case's
# function name, signal, arguments (as welch() names them) and scipy's
# result, two-sided ones centred, with its frequencies, and times for a
# spectrogram.
scipy_spectra <- function(function_name) {
  cases <- jsonlite::fromJSON(test_path("fixtures", "scipy-spectra.json"),
                              simplifyVector = FALSE)$cases
  cases <- Filter(function(case) case$`function` == function_name, cases)
  lapply(cases, function(case) {
    x <- unlist(case$x$re)
    if (!is.null(case$x$im)) x <- complex(real = x, imaginary = unlist(case$x$im))
    if (length(case$x$dim) == 2L) dim(x) <- unlist(case$x$dim)
    args <- lapply(case$arguments, function(a) if (is.list(a)) unlist(a) else a)
    result <- case$result
    psd <- unlist(result$psd)
    if (length(result$dim) == 2L) dim(psd) <- unlist(result$dim)
    list(x = x, args = args, f = unlist(result$f), t = unlist(result$t), psd = psd)
  })
}
