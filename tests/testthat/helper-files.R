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
