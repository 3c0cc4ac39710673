# Bit-for-bit comparison of double vectors: unlike identical(), it tells
# +0 from -0 and one NaN payload (NA among them) from another.
expect_same_bits <- function(object, expected) {
  label <- deparse1(substitute(object))
  same_length <- length(object) == length(expected)
  differ <- if (same_length) {
    bits <- function(x) matrix(writeBin(as.double(x), raw()), nrow = 8L)
    which(colSums(bits(object) != bits(expected)) > 0L)
  }
  expect(
    is.double(object) && same_length && length(differ) == 0L,
    if (!is.double(object) || !same_length) {
      sprintf("%s is not a double vector of length %d.", label, length(expected))
    } else {
      i <- head(differ, 5L)
      sprintf("%s differs in %d elements; first at %s: %s, expected %s.",
              label, length(differ), paste(i, collapse = ", "),
              paste(sprintf("%a", object[i]), collapse = ", "),
              paste(sprintf("%a", expected[i]), collapse = ", "))
    }
  )
  invisible(object)
}

# Each entry point's registered routine, for calls that bypass the checks
# of the R functions.
call_rcosine <- function(t, alpha, T) .Call(tolmaven_rcosine, t, alpha, T)
call_sqrtrcosine <- function(t, alpha, T) .Call(tolmaven_sqrtrcosine, t, alpha, T)
call_sinc <- function(x) .Call(tolmaven_sinc, x)

# The same type, shape, names and bits, for double and complex vectors and
# matrices alike.
expect_identical_bits <- function(object, expected, info = NULL) {
  label <- deparse1(substitute(object))
  values <- function(x) writeBin(as.vector(x), raw())
  expect(identical(typeof(object), typeof(expected)) &&
           identical(attributes(object), attributes(expected)) &&
           identical(values(object), values(expected)),
         paste(sprintf("%s is not the same %s as expected, to the bit.", label,
                       typeof(expected)), info))
  invisible(object)
}
