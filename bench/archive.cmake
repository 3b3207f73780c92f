# Archive benchmarks: `bench_archive` (Google Benchmark) offers candidates with
# large genomes to a full archive, next to the cost of one genome copy.
add_executable(bench_archive EXCLUDE_FROM_ALL archive_bench.cpp)
target_link_libraries(bench_archive PRIVATE commpare_archive commpare_options benchmark::benchmark)
add_dependencies(benchmarks bench_archive)
