# Every constellation the package offers, by name.
all_constellations <- function(labels = "gray") {
  c(lapply(setNames(2^(1:6), paste0(2^(1:6), "-PSK")), psk, labels = labels),
    list("QPSK, phase pi/4" = psk(4, pi / 4, labels = labels)),
    lapply(setNames(4^(1:5), paste0(4^(1:5), "-QAM")), qam, labels = labels))
}

# The number of bits in which labels a and b differ.
hamming <- function(a, b) {
  sum(as.integer(intToBits(bitwXor(a, b))))
}

# The label of the nearest point to each sample, by a search over all
# points.
nearest_labels <- function(x, constellation) {
  d <- outer(x, constellation$points, function(a, b) Mod(a - b))
  max.col(-d, ties.method = "first") - 1L
}

# Each label's bits, most significant first, one row per sample.
bits_of <- function(labels, k) {
  matrix(vapply(labels, function(l) as.integer(intToBits(l))[k:1], integer(k)),
         ncol = k, byrow = TRUE)
}
