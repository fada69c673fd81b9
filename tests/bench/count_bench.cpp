// Counting benchmarks.
