# Prints the R packages that DESCRIPTION names in Depends, Imports,
# LinkingTo and Suggests, less R itself and the packages that come with it.
fields <- read.dcf("DESCRIPTION",
                   fields = c("Depends", "Imports", "LinkingTo", "Suggests"))
names <- trimws(sub("\\(.*", "", unlist(strsplit(fields[!is.na(fields)], ","))))
base <- rownames(installed.packages(priority = "base"))
cat(unique(setdiff(names, c("", "R", base))))
