# Memory held by R's objects after a full collection, in MiB, counted from
# the cells in use: gc()'s own Mb column is rounded to 0.1.
used_mb <- function() sum(gc()[, "used"] * c(56, 8)) / 2^20
