# tolmaven's full convolution of x and h, reached from this package's C++.
client_conv <- function(x, h) .Call(convclient_conv, x, h)
