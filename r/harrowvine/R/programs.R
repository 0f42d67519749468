# Finding and running the command-line programs.
#
# A program is looked up in the folder of options(harrowvine.bin = ), then in
# the folder of the environment variable HARROWVINE_BIN, then on the PATH.
# The first of the three that is set decides: a folder that is named but does
# not hold the program is an error, not a reason to look elsewhere, so a run
# never silently uses another build than the one asked for.

hv_program_folder <- function() {
  opt <- getOption("harrowvine.bin")
  if (!is.null(opt) && nzchar(opt)) {
    return(list(folder = path.expand(opt), source = "options(harrowvine.bin)"))
  }
  env <- Sys.getenv("HARROWVINE_BIN", "")
  if (nzchar(env)) {
    return(list(folder = path.expand(env), source = "HARROWVINE_BIN"))
  }
  NULL
}

# The path of one of the programs, or an error that says where it was sought.
hv_program <- function(name) {
  where <- hv_program_folder()
  if (!is.null(where)) {
    path <- file.path(where$folder, name)
    if (!file.exists(path) || dir.exists(path)) {
      stop(sprintf("%s was not found in the folder \"%s\" (set by %s)",
                   name, where$folder, where$source), call. = FALSE)
    }
    return(normalizePath(path))
  }
  path <- Sys.which(name)
  if (!nzchar(path)) {
    stop(sprintf(paste0("%s was not found on the PATH; set options(harrowvine.bin = FOLDER) ",
                        "or the environment variable HARROWVINE_BIN to the folder that holds it"),
                 name), call. = FALSE)
  }
  unname(path)
}

# The paths of the programs the package runs, or an error naming the first
# one that is missing.
hv_programs <- function(names = c("harrowvine-import", "harrowvine-seed", "harrowvine-tables")) {
  vapply(names, hv_program, character(1))
}

# Runs a program with an argument vector. system2() hands its command line to
# the shell, so the program and every argument are quoted one by one: a file
# name with blanks, quotes or shell characters arrives as one argument, as it
# was given. Standard output and standard error go to files of the caller.
# Returns the exit status.
hv_system <- function(program, args, stdout, stderr) {
  args <- as.character(args)
  if (anyNA(args)) stop("an argument of ", basename(program), " is NA", call. = FALSE)
  status <- suppressWarnings(system2(program, shQuote(args, type = "sh"),
                                     stdout = stdout, stderr = stderr))
  if (is.null(status)) status <- 0L
  as.integer(status)
}

# Runs a program and stops with its own message when it fails.
hv_call <- function(name, args, log_dir) {
  program <- hv_program(name)
  out <- file.path(log_dir, paste0(name, ".out"))
  err <- file.path(log_dir, paste0(name, ".err"))
  status <- hv_system(program, args, out, err)
  if (status != 0L) {
    # The programs write their message to standard error; the last lines of
    # standard output stand in when it is empty.
    read <- function(path) {
      lines <- if (file.exists(path)) readLines(path, warn = FALSE) else character(0)
      lines[nzchar(trimws(lines))]
    }
    message_lines <- read(err)
    if (!length(message_lines)) message_lines <- utils::tail(read(out), 3)
    stop(sprintf("%s failed (exit status %d):\n%s", name, status,
                 paste(message_lines, collapse = "\n")), call. = FALSE)
  }
  invisible(list(stdout = out, stderr = err))
}

hv_available <- function() {
  !is.null(tryCatch(hv_programs(), error = function(e) NULL))
}
