# A new empty folder under the session's temporary folder; the test that
# asks for it removes it.
new_folder <- function() {
  folder <- tempfile("tolmaven-")
  dir.create(folder)
  folder
}

# A recording of n samples of the given type and channels in folder.
make_recording <- function(folder, name, n, type = "cf32_le", channels = 1,
                           meta = NULL) {
  values <- if (grepl("i16", type)) function(k) round(rnorm(k) * 1000) else spread_doubles
  x <- values(n * channels)
  if (startsWith(type, "c")) x <- complex(real = x, imaginary = values(n * channels))
  x <- if (channels > 1) matrix(x, ncol = channels) else x
  path <- file.path(folder, name)
  write_sigmf(x, path, meta = meta, datatype = type, sample_rate = 1e6)
  path
}

# The bytes of the data file that write_sigmf() makes of y as `type`.
expected_bytes <- function(y, type, folder) {
  path <- file.path(folder, "expected")
  write_sigmf(y, path, datatype = type)
  on.exit(unlink(paste0(path, c(".sigmf-meta", ".sigmf-data"))))
  data_bytes(path)
}

# The bytes of the data file of the recording at path.
data_bytes <- function(path) {
  file <- paste0(path, ".sigmf-data")
  readBin(file, "raw", file.size(file))
}
