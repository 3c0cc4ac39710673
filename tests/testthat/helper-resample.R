# The signal x (a vector, or a matrix of channels) through the resampling
# stream s in blocks cut before the rows `cuts` (from 1; repeats give empty
# blocks): the outputs of every block and of the flush, joined.
resampled_in_blocks <- function(s, x, cuts) {
  bounds <- c(0, cuts - 1, NROW(x))
  pieces <- list()
  for (i in seq_len(length(bounds) - 1)) {
    rows <- seq_len(bounds[[i + 1]] - bounds[[i]]) + bounds[[i]]
    step <- resample_block(s, if (is.matrix(x)) x[rows, , drop = FALSE] else x[rows])
    pieces <- c(pieces, list(step$y))
    s <- step$stream
  }
  pieces <- c(pieces, list(resample_flush(s)$y))
  if (is.matrix(x)) do.call(rbind, pieces) else do.call(c, pieces)
}
