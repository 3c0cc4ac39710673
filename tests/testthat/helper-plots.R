# The character strings of everything drawn by `expr` on a null device:
# titles, axis labels, legends and other text, from the device's display
# list (each entry holds the arguments of one graphics call).
drawn_text <- function(expr) {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  force(expr)
  calls <- grDevices::recordPlot()[[1]]
  unique(unlist(lapply(calls, function(call) {
    rapply(as.list(call[[2]]), identity, classes = "character", how = "unlist")
  }), use.names = FALSE))
}
