// Trashing and emptying benchmarks.
