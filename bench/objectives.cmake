# Objective benchmarks: `bench_objectives` (Google Benchmark, one evaluation per
# id on planted-partition graphs) and `objectives_timer`, which
# bench/bench_vs_igraph.py runs against igraph's modularity.
add_library(bench_objectives_graphs STATIC EXCLUDE_FROM_ALL objectives_planted_graph.cpp)
target_link_libraries(bench_objectives_graphs PUBLIC commpare_model commpare_options)
target_include_directories(bench_objectives_graphs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(bench_objectives EXCLUDE_FROM_ALL objectives_bench.cpp)
target_link_libraries(bench_objectives PRIVATE
  bench_objectives_graphs commpare_objectives commpare_options benchmark::benchmark)

add_executable(objectives_timer EXCLUDE_FROM_ALL objectives_timer.cpp)
target_link_libraries(objectives_timer PRIVATE
  bench_objectives_graphs commpare_objectives commpare_options)

add_dependencies(benchmarks bench_objectives objectives_timer)
