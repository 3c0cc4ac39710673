# The lines of R code run by a fresh Rscript (--vanilla) with this
# session's library path, and what it printed: for what must start from a
# new session, or may take the session down.
run_in_child <- function(lines, args = character(), stderr = TRUE) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(lines, script)
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script, args),
          stdout = TRUE, stderr = stderr,
          env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
}
