# Every output the documentation shows is what the code prints. The R code
# of the help pages' examples (\donttest included), of the README's ```r
# blocks and of the vignettes' chunks is run, one environment per
# document, and each expression followed by "#>" lines must print exactly
# those lines. Run from the package's root against the installed package:
#   Rscript tools/check-documented-output.R
# Then it checks itself: one "#>" line changed by hand must be found.

# The code blocks of a document: for each, its lines and the line of the
# document where the block starts.
blocks_of <- function(path) {
  if (grepl("\\.Rd$", path)) {
    code <- tempfile(fileext = ".R")
    on.exit(unlink(code))
    tools::Rd2ex(path, code, commentDonttest = FALSE)
    lines <- if (file.exists(code)) readLines(code) else character()
    return(list(list(lines = lines, first = 1L, name = paste(path, "examples"))))
  }
  lines <- readLines(path)
  opening <- "^(\\s*)```(r|\\{r\\b.*\\})\\s*$"
  starts <- grep(opening, lines)
  blocks <- list()
  for (start in starts) {
    indent <- nchar(sub(opening, "\\1", lines[start]))
    end <- start + match(TRUE, grepl("^\\s*```\\s*$", lines[-seq_len(start)]))
    header <- lines[start]
    if (grepl("eval\\s*=\\s*FALSE", header)) next
    body <- lines[seq.int(start + 1L, length.out = end - start - 1L)]
    blocks[[length(blocks) + 1L]] <- list(lines = substring(body, indent + 1L),
                                          first = start + 1L, name = path)
  }
  blocks
}

# The mismatches of one block run in env: for each expression followed by
# "#>" lines, where what it printed differs, a message naming the line.
block_mismatches <- function(block, env) {
  exprs <- parse(text = block$lines, keep.source = TRUE)
  refs <- attr(exprs, "srcref")
  shown <- function(last) {
    following <- block$lines[-seq_len(last)]
    n <- match(FALSE, startsWith(following, "#>"), nomatch = length(following) + 1L) - 1L
    sub("^#> ?", "", following[seq_len(n)])
  }
  found <- character()
  for (i in seq_along(exprs)) {
    last <- refs[[i]][3L]
    expected <- shown(last)
    printed <- utils::capture.output({
      value <- withVisible(eval(exprs[[i]], env))
      if (value$visible) print(value$value)
    })
    if (length(expected) > 0L && !identical(printed, expected)) {
      found <- c(found, sprintf(
        "%s:%d: %s\n  documented:\n%s\n  printed:\n%s", block$name,
        block$first + refs[[i]][1L] - 1L, block$lines[refs[[i]][1L]],
        paste0("    ", expected, collapse = "\n"),
        paste0("    ", printed, collapse = "\n")))
    }
  }
  found
}

# The mismatches of a document's blocks, run in order in one environment
# with the package attached, in the document's folder (as knitr runs a
# vignette), the plots going to a null device.
document_mismatches <- function(blocks, dir) {
  force(blocks)
  owd <- setwd(dir)
  on.exit(setwd(owd))
  env <- new.env(parent = globalenv())
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  old <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(old), add = TRUE, after = FALSE)
  set.seed(1)
  unlist(lapply(blocks, block_mismatches, env = env))
}

documents <- c(Sys.glob("man/*.Rd"), "README.md", Sys.glob("vignettes/*.Rmd"))
suppressPackageStartupMessages(library(tolmaven))

mismatches <- unlist(lapply(documents, function(path) {
  document_mismatches(blocks_of(path), dirname(path))
}))
if (length(mismatches) > 0L) {
  cat(mismatches, sep = "\n", file = stderr())
  stop(length(mismatches), " documented outputs differ from what the code prints")
}
cat("every documented output in", length(documents), "documents is what the code prints\n")

# Self-check: with the first "#>" line of the documents changed by hand,
# the check must find that line.
for (path in documents) {
  blocks <- blocks_of(path)
  at <- vapply(blocks, function(b) match(TRUE, startsWith(b$lines, "#>")), 1L)
  if (any(!is.na(at))) break
}
b <- which(!is.na(at))[1L]
blocks[[b]]$lines[at[b]] <- paste(blocks[[b]]$lines[at[b]], "changed")
if (length(document_mismatches(blocks, dirname(path))) != 1L) {
  stop("the check missed a documented output changed by hand in ", path)
}
cat("self-check: a documented output changed by hand in", path, "is found\n")
