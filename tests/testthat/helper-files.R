# A new empty folder under the session's temporary folder; the test that
# asks for it removes it.
new_folder <- function() {
  folder <- tempfile("tolmaven-")
  dir.create(folder)
  folder
}
