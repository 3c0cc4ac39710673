# What the receiver's loops (timing_sync(), carrier_sync(), equalizer())
# share: a constellation's decisions as the core takes them, the checks of
# a block and of a state, and a state updated by a block's routine. Their
# codes (codes$detector, codes$algorithm) come from the core's table.

# A constellation's decisions as the loops' routines take them: c(family,
# M, phase), the family's code as the decisions'; NULL for none.
loop_decisions <- function(constellation) {
  if (is.null(constellation)) return(NULL)
  c(family = as.double(codes$family[[constellation$family]]),
    M = as.double(constellation$M),
    phase = if (constellation$family == "psk") constellation$phase else 0)
}

# A block of a loop's signal as the routines take it: a complex vector.
loop_samples <- function(x, arg, call) {
  check_signal_vector(x, arg, call)
  if (is.complex(x)) as.vector(x) else as.complex(as.double(x))
}

# Stops unless `value` is a numeric, logical or complex vector (not a
# matrix): a signal, or symbols.
check_signal_vector <- function(value, arg, call) {
  problem <- .Call(tolmaven_check_argument, value, codes$kind[["signal"]])
  if (problem != codes$problem[["fine"]]) {
    stop_bad_argument(arg, argument_phrases[["vector"]], value, problem, call)
  }
  if (is.matrix(value)) {
    stop_argument(arg, sprintf("`%s` must be a vector, one signal, not a matrix.", arg),
                  call)
  }
}

# Stops unless `state` is of the loop's class, made by `maker`.
check_loop_state <- function(state, arg, class, maker, call) {
  if (!inherits(state, class)) {
    stop_bad_argument(arg, sprintf(argument_phrases[["state"]], maker), state,
                      codes$problem[["type"]], call)
  }
}

# The loops' bandwidth and damping.
check_loop_filter <- function(bandwidth, damping, call) {
  check_number(bandwidth, "bandwidth", argument_phrases[["open_unit"]],
               function(v) v > 0 && v < 1, call)
  check_positive(damping, "damping", call)
}

# The state with the `fields` a block's routine returned, or an error
# where the routine found that the state's parts do not fit together.
updated_state <- function(state, result, fields, arg, maker, call) {
  if (is.null(result)) {
    stop_argument(arg, sprintf(
      "`%s` is not a state that %s made: its parts do not fit together.", arg, maker),
      call)
  }
  state[fields] <- result[fields]
  state
}

# "1,234" for counts kept as doubles.
format_count <- function(n) format(n, big.mark = ",", scientific = FALSE)
