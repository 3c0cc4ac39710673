# The package's parallel work as jobs of a real Slurm cluster, through
# future.batchtools and the package's own template: the same bits as in
# this process, and the file job's promises about its output. make
# check-cluster starts a cluster of its own and names its slurm.conf in
# TOLMAVEN_TEST_SLURM_CONF; without it these tests skip.

slurm_conf <- function() Sys.getenv("TOLMAVEN_TEST_SLURM_CONF")

skip_without_slurm <- function() {
  skip_if(!nzchar(slurm_conf()), "no Slurm cluster (make check-cluster starts one)")
  skip_if_not_installed("future.batchtools")
}

# A setting of the cluster's slurm.conf: the first word after "key=".
slurm_setting <- function(key) {
  line <- grep(paste0("^", key, "="), readLines(slurm_conf()), value = TRUE)[[1]]
  sub(" .*", "", substring(line, nchar(key) + 2))
}

# The fields `keys` of lines of "key=value" words, as a data frame.
key_values <- function(lines, keys) {
  fields <- lapply(keys, function(key) {
    pattern <- paste0("(^|.* )", key, "=([^ ]*).*")
    ifelse(grepl(pattern, lines), sub(pattern, "\\2", lines), NA)
  })
  as.data.frame(stats::setNames(fields, keys))
}

# The jobs that the cluster has finished, from its log of them.
finished_jobs <- function() {
  log <- slurm_setting("JobCompLoc")
  lines <- if (file.exists(log)) readLines(log) else character()
  jobs <- key_values(lines, c("JobId", "JobState", "NodeList"))
  jobs$JobId <- as.integer(jobs$JobId)
  jobs
}

# The jobs in the cluster's queue: their ids, states and the reasons they
# wait.
queued_jobs <- function() {
  lines <- system2("squeue", c("-h", "-o", shQuote("%i %T %r")), stdout = TRUE,
                   env = paste0("SLURM_CONF=", shQuote(slurm_conf())))
  parts <- strsplit(lines, " ", fixed = TRUE)
  data.frame(id = vapply(parts, `[[`, "", 1), state = vapply(parts, `[[`, "", 2),
             reason = vapply(parts, `[[`, "", 3))
}

# Waits until condition() is true, failing the test after `limit` seconds:
# the limit only stops a test that would otherwise hang; the jobs it
# waits for take a second or two.
wait_for <- function(condition, what, limit = 120) {
  waited <- Sys.time()
  while (!isTRUE(condition())) {
    if (difftime(Sys.time(), waited, units = "secs") > limit) {
      stop("waited ", limit, " s for ", what, call. = FALSE)
    }
    Sys.sleep(0.1)
  }
}

# The jobs finished since the one numbered `after`, once the log lists
# at least n of them.
jobs_finished_after <- function(after, n) {
  new <- function() {
    jobs <- finished_jobs()
    jobs[jobs$JobId > after, , drop = FALSE]
  }
  wait_for(function() nrow(new()) >= n, sprintf("%d finished jobs in the log", n))
  new()
}

# The newest job sent so far. Slurm numbers jobs in order, and logs a job
# as finished while it is still in the queue, completing.
last_job <- function() max(0L, finished_jobs()$JobId, as.integer(queued_jobs()$id))

# The plan a cluster user writes: the package's template, a short time
# limit, and a tenth of a second's wait after each submission instead of
# batchtools' second, which keeps small jobs quick. `template` may be
# another file of the same form. future's tweak() looks for the arguments
# batchtools_slurm() passes on on the search path, so that without
# future.batchtools attached it warns of the latency setting.
slurm_strategy <- function(workers = 4, template = shipped_template()) {
  withCallingHandlers(
    future::tweak(future.batchtools::batchtools_slurm, template = template,
                  workers = workers, resources = list(walltime = 600),
                  scheduler.latency = 0.1),
    warning = function(w) {
      if (grepl("unknown future arguments", conditionMessage(w))) {
        invokeRestart("muffleWarning")
      }
    })
}

shipped_template <- function() system.file("templates", "slurm.tmpl", package = "tolmaven")

# The value of `code` under `strategy` (a plan, or a list of nested ones)
# on the cluster: the jobs' registries in a folder of their own, removed
# after failed jobs too, and no job left behind. It starts once the queue
# is empty, so that no job of an earlier test still runs beside the code's.
on_slurm <- function(code, strategy = slurm_strategy()) {
  skip_without_slurm()
  folder <- new_folder()
  old_env <- Sys.getenv(c("SLURM_CONF", "USER", "R_LIBS"), unset = NA)
  old_options <- options(future.cache.path = file.path(folder, ".future"),
                         future.delete = TRUE)
  old_plan <- future::plan()
  on.exit({
    system2("scancel", c("--quiet", paste0("--user=", Sys.info()[["user"]])))
    # Futures left unresolved (by a failed job, say) remove their jobs'
    # registries when they are collected, which asks squeue: while it
    # still finds the cluster, and before the plan changes.
    gc()
    future::plan(old_plan)
    options(old_options)
    for (name in names(old_env)) {
      if (is.na(old_env[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old_env[name]))
    }
    unlink(folder, recursive = TRUE)
  })
  # batchtools finds its jobs with squeue --user=$USER, which CI may leave
  # empty. sbatch passes the caller's environment to the jobs: without
  # R_LIBS in it, they find the caller's libraries through the template
  # alone.
  Sys.setenv(SLURM_CONF = slurm_conf(),
             USER = if (nzchar(Sys.getenv("USER"))) Sys.getenv("USER") else Sys.info()[["user"]])
  Sys.unsetenv("R_LIBS")
  wait_for(function() nrow(queued_jobs()) == 0, "an empty queue")
  future::plan(strategy)
  code
}

test_that("each future is a Slurm job of its own, with the caller's library paths", {
  skip_without_slurm()
  after <- last_job()
  seen <- on_slurm(future.apply::future_lapply(1:4, function(i) {
    list(job = Sys.getenv("SLURM_JOB_ID"), node = Sys.getenv("SLURMD_NODENAME"),
         libraries = .libPaths(), tolmaven = find.package("tolmaven"))
  }))
  ids <- vapply(seen, `[[`, "", "job")
  expect_true(all(nzchar(ids)))
  expect_identical(anyDuplicated(ids), 0L)
  node <- slurm_setting("NodeName")
  expect_identical(vapply(seen, `[[`, "", "node"), rep(node, 4))
  for (s in seen) {
    expect_identical(head(s$libraries, length(.libPaths())), .libPaths())
    expect_identical(s$tolmaven, find.package("tolmaven"))
  }
  jobs <- jobs_finished_after(after, 4)
  expect_setequal(jobs$JobId, as.integer(ids))
  expect_identical(unique(jobs$JobState), "COMPLETED")
  expect_identical(unique(jobs$NodeList), node)
})

test_that("simulate_ber() on Slurm jobs gives the sequential table, bit for bit", {
  skip_without_slurm()
  cases <- list(
    list(constellation = qam(16), ebn0_db = c(2, 5, 8),
         taps = pulse_taps(0.25, span = 6, sps = 4), sps = 4),
    list(constellation = psk(8), ebn0_db = c(3, 6, 9, 12), taps = NULL, sps = 1)
  )
  run <- function(case) {
    simulate_ber(case$constellation, case$ebn0_db, case$taps, sps = case$sps,
                 min_errors = 100, max_bits = 2e5, batch_symbols = 2000, seed = 7)
  }
  future::plan(future::sequential)
  expected <- lapply(cases, run)
  after <- last_job()
  on_slurm(for (i in seq_along(cases)) {
    expect_identical(run(cases[[i]]), expected[[i]], info = cases[[i]]$constellation$name)
  })
  # At least a job for each simulation, all of them done on the node.
  jobs <- jobs_finished_after(after, length(cases))
  expect_identical(unique(jobs$JobState), "COMPLETED")
  expect_identical(unique(jobs$NodeList), slurm_setting("NodeName"))
})

test_that("file and split jobs on Slurm give upfirdn() in memory, a job a range", {
  skip_without_slurm()
  set.seed(5)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  cases <- list(
    # input type, taps, up, down, block, ranges
    list("cf32_le", 41, 3, 4, 500, 3),
    list("ci16_le", 31, 1, 4, 300, 4),
    list("rf32_le", 12, 5, 2, 1000, 2)
  )
  on_slurm(for (case in cases) {
    info <- paste(unlist(case), collapse = " ")
    input <- make_recording(folder, "in", 4000, case[[1]])
    x <- read_sigmf(input)
    h <- spread_doubles(case[[2]])
    whole <- upfirdn(x, h, case[[3]], case[[4]])
    output <- file.path(folder, "out")
    after <- last_job()
    upfirdn_sigmf(input, output, h, case[[3]], case[[4]],
                  datatype = sub("..._", "f64_", case[[1]]), block = case[[5]],
                  ranges = case[[6]], overwrite = TRUE)
    expect_identical_bits(read_sigmf(output), whole, info = info)
    expect_identical_bits(upfirdn_split(x, h, case[[3]], case[[4]], ranges = case[[6]]),
                          whole, info = info)
    # A job for each range of each call.
    expect_equal(nrow(jobs_finished_after(after, 2 * case[[6]])), 2 * case[[6]],
                 info = info)
  })
  expect_setequal(list.files(folder, all.files = TRUE, no.. = TRUE),
                  paste0(c("in", "out"), rep(c(".sigmf-meta", ".sigmf-data"), each = 2)))
})

test_that("a file job puts its output in place only after every range's job returned", {
  skip_without_slurm()
  set.seed(6)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  # The jobs are held when they are sent, and released by the test: two
  # first, the last once the output is seen not to be in place.
  held <- file.path(folder, "held.tmpl")
  lines <- readLines(shipped_template())
  writeLines(c(lines[1], "#SBATCH --hold", lines[-1]), held)
  input <- make_recording(folder, "in", 3000)
  output <- file.path(folder, "out")
  h <- spread_doubles(21)
  listed <- function() list.files(folder, all.files = TRUE, no.. = TRUE)
  release <- function(ids) system2("scontrol", c("release", paste(ids, collapse = ",")))
  # The file job runs in a worker of its own, whose futures are the
  # cluster's jobs, while this process watches.
  strategy <- list(future::tweak(future::cluster, workers = 1),
                   slurm_strategy(template = held))
  on_slurm(strategy = strategy, {
    cache <- getOption("future.cache.path")
    job <- future::future(seed = TRUE, {
      options(future.cache.path = cache)
      tolmaven::upfirdn_sigmf(input, output, h, up = 3, down = 2, datatype = "cf64_le",
                              block = 400, ranges = 3)
    })
    wait_for(function() sum(queued_jobs()$reason == "JobHeldUser") == 3,
             "three held jobs")
    ids <- as.integer(queued_jobs()$id)
    release(ids[1:2])
    wait_for(function() all(ids[1:2] %in% finished_jobs()$JobId), "two released jobs")
    expect_false(future::resolved(job))
    expect_false(any(startsWith(listed(), "out.")))
    expect_identical(sum(grepl("^\\.out\\.sigmf-meta-.*\\.data$", listed())), 1L)
    release(ids[3])
    future::value(job)
  })
  expect_identical_bits(read_sigmf(output), upfirdn(read_sigmf(input), h, 3, 2))
  expect_setequal(listed(), c("held.tmpl", paste0(c("in", "out"),
                                                  rep(c(".sigmf-meta", ".sigmf-data"), each = 2))))
})

test_that("a range's job that fails leaves no output and no temporary file", {
  skip_without_slurm()
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  # Sample 1500, in the second of three ranges, does not fit ri8.
  input <- file.path(folder, "in")
  write_sigmf(c(rep(1, 1500), 200, rep(1, 1499)), input, datatype = "ri16_le")
  before <- list.files(folder, all.files = TRUE, no.. = TRUE)
  on_slurm({
    expect_error(upfirdn_sigmf(input, file.path(folder, "out"), 1, datatype = "ri8",
                               block = 250, ranges = 3),
                 "A value for '.*out.sigmf-data', 200, does not fit its datatype ri8")
    expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), before)
    # Nor once the other ranges' jobs have ended.
    wait_for(function() nrow(queued_jobs()) == 0, "an empty queue")
    expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), before)
  })
})
