# A new empty folder under the session's temporary folder; the test that
# asks for it removes it.
new_folder <- function() {
  folder <- tempfile("tolmaven-")
  dir.create(folder)
  folder
}

# A recording of n samples of the given type and channels in folder, in
# place of any of that name.
make_recording <- function(folder, name, n, type = "cf32_le", channels = 1,
                           meta = NULL) {
  values <- if (grepl("i16", type)) function(k) round(rnorm(k) * 1000) else spread_doubles
  x <- values(n * channels)
  if (startsWith(type, "c")) x <- complex(real = x, imaginary = values(n * channels))
  x <- if (channels > 1) matrix(x, ncol = channels) else x
  path <- file.path(folder, name)
  write_sigmf(x, path, meta = meta, datatype = type, sample_rate = 1e6,
              overwrite = TRUE)
  path
}

# The files of folder (hidden ones too) and their contents' digests: two
# states are identical only where no file was added, removed or changed.
folder_state <- function(folder) {
  files <- list.files(folder, all.files = TRUE, no.. = TRUE, recursive = TRUE)
  stats::setNames(tools::md5sum(file.path(folder, files)), files)
}

# The package's internal function `name` replaced by `value` until the
# calling test ends; replacements made one after another are undone last
# first.
local_package_function <- function(name, value, env = parent.frame()) {
  old <- get(name, envir = asNamespace("tolmaven"))
  utils::assignInNamespace(name, value, "tolmaven")
  restore <- bquote(utils::assignInNamespace(.(name), .(old), "tolmaven"))
  do.call(on.exit, list(restore, add = TRUE, after = FALSE), envir = env)
}

# The lines of R code run by a fresh Rscript (--vanilla) with this
# session's library path, through the shell words `prefix` before it (a
# limit set, a namespace entered); what it printed (stderr dropped), or
# NULL where it did not end within `timeout` seconds, a stop far above
# what the code needs, for code that would otherwise block for ever.
run_guarded_child <- function(lines, args = character(), prefix = character(),
                              timeout = 120) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(lines, script)
  command <- c(prefix, shQuote(file.path(R.home("bin"), "Rscript")), "--vanilla",
               shQuote(script), shQuote(args))
  out <- suppressWarnings(system2("sh", c("-c", shQuote(paste(command, collapse = " "))),
                                  stdout = TRUE, stderr = FALSE, timeout = timeout,
                                  env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))))
  if (identical(attr(out, "status"), 124L)) return(NULL)
  out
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
