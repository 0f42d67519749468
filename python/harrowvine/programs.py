"""Finding and running the command-line programs.

A program is taken from the folder given by the caller (``bin_dir=``), else
from the folder of the environment variable ``HARROWVINE_BIN``, else from the
``PATH``. The first of them that is set decides: a folder that is named but
does not hold the program is an error, so a run never silently uses another
build than the one asked for.
"""

import os
import shutil
import subprocess

PROGRAMS = ("harrowvine-import", "harrowvine-seed", "harrowvine-tables")


class HarrowvineError(RuntimeError):
    """A program is missing or failed, or its output does not read."""


def find_program(name, bin_dir=None):
    """The path of the program `name`, or a HarrowvineError saying where it was sought."""
    folder, source = bin_dir, "bin_dir"
    if not folder:
        folder, source = os.environ.get("HARROWVINE_BIN", ""), "HARROWVINE_BIN"
    if folder:
        path = os.path.join(os.path.expanduser(folder), name)
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            raise HarrowvineError(f'{name} was not found in the folder "{folder}" (set by {source})')
        return os.path.abspath(path)
    path = shutil.which(name)
    if path is None:
        raise HarrowvineError(
            f"{name} was not found on the PATH; pass bin_dir= or set the environment variable "
            "HARROWVINE_BIN to the folder that holds it")
    return path


def available(bin_dir=None):
    """Whether all three programs are found."""
    try:
        for name in PROGRAMS:
            find_program(name, bin_dir)
    except HarrowvineError:
        return False
    return True


def call(name, args, log_dir, bin_dir=None):
    """Runs a program with an argument list (no shell), its output into
    NAME.out and NAME.err of `log_dir`; a failure raises HarrowvineError with
    the program's own message."""
    program = find_program(name, bin_dir)
    args = [os.fspath(a) if isinstance(a, os.PathLike) else str(a) for a in args]
    out_path = os.path.join(log_dir, name + ".out")
    err_path = os.path.join(log_dir, name + ".err")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        status = subprocess.run([program] + args, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, check=False).returncode
    if status != 0:
        lines = _lines(err_path) or _lines(out_path)[-3:]
        raise HarrowvineError(f"{name} failed (exit status {status}):\n" + "\n".join(lines))
    return out_path, err_path


def _lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if line.strip()]
