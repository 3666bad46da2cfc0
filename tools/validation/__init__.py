"""hifus against measurements: the package behind tools/validate and bench/cc-agreement.

  base      the checkout's folders, the one error, the hifus package of the build in use, reaction names
  inputs    the measured excitation functions (validation/data), read by hifus.Measurement.parse
  compute   every reaction in one run of hifus-scan, read back by hifus.read
  compare   the computed against the measured: barriers, points, ratios per region and pooled
  report    the CSV tables, report.md and the figures
  fits      --fit: the workbench's fits of every system
  cc        coupled channels against the default model and the measurements (--cc, bench/cc-agreement)
  cli       the command line of tools/validate

A new table of the report: its rows in compare (or cc), its columns and text in report."""
