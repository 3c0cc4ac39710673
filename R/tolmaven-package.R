#' @keywords internal
#' @useDynLib tolmaven, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
