"""Run Harrowvine-Seed's programs and read their results.

    import harrowvine as hv
    data = hv.import_data("genotypes.csv", "map.csv", "phenotypes.csv")
    run = hv.run(data, settings={"map_epistasis": 0})
    print(hv.summary(run))
    tables = hv.read_result(run)      # pandas DataFrames, or lists of dicts

The programs harrowvine-import, harrowvine-seed and harrowvine-tables are
found in the folder given as bin_dir=, else in the folder of the environment
variable HARROWVINE_BIN, else on the PATH.
"""

from .programs import HarrowvineError, available, find_program
from .runner import Input, Result, import_data, load, run, settings_lines
from .summary import summary
from .tables import read_result

__all__ = ["HarrowvineError", "Input", "Result", "available", "find_program", "import_data",
           "load", "read_result", "run", "settings_lines", "summary"]
__version__ = "1.0.0"
