# The codes that R and C++ share, read when the package is loaded from the
# one table the C++ side keeps (src/core/codes.h): each a named integer
# vector, as codes$method[["fft"]] or codes$problem[["type"]]. R writes no
# code of its own.
codes <- new.env(parent = emptyenv())

# Run by .onLoad (tolmaven-package.R).
load_codes <- function() {
  list2env(.Call(tolmaven_codes), codes)
}

# The elements of the named list `values` in the order of the codes of
# `table` (0, 1, ...), for a routine that reads them by position: the
# fields of a vector, or the columns of a matrix.
in_code_order <- function(values, table) {
  values[names(table)[order(table)]]
}
