# Shared by the tests of the receiver's loops (test-timing.R,
# test-carrier.R, test-equalizer.R, test-receiver.R).

# Block lengths adding up to n: empty, single samples, a few, and long
# ones, in random order.
loop_cuts <- function(n) {
  pool <- c(0, 1, 2, 3, 7, 40, 333, 4096, 5000)
  cuts <- integer()
  while (sum(cuts) < n) cuts <- c(cuts, min(n - sum(cuts), sample(pool, 1)))
  c(0, cuts, 0)
}

# The loop's outputs over x cut into blocks of the given lengths: each
# output field joined, and the state after the last block. `step` runs one
# block, `fields` names its outputs and `state` the element of its result
# that is the new state.
run_cut <- function(step, loop, x, lengths, fields, state) {
  ends <- cumsum(lengths)
  pieces <- list()
  for (i in seq_along(lengths)) {
    out <- step(loop, x[seq_len(lengths[[i]]) + ends[[i]] - lengths[[i]]])
    pieces[[i]] <- out[fields]
    loop <- out[[state]]
  }
  joined <- lapply(stats::setNames(fields, fields),
                   function(f) do.call(c, lapply(pieces, `[[`, f)))
  c(joined, stats::setNames(list(loop), state))
}
