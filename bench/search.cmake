# Search: `label_propagation_timer` times label propagation runs on one
# network file (bench/bench_label_propagation.py sets them beside igraph's).
add_executable(label_propagation_timer EXCLUDE_FROM_ALL label_propagation_timer.cpp)
target_link_libraries(label_propagation_timer PRIVATE commpare_search commpare_model commpare_options)
add_dependencies(benchmarks label_propagation_timer)
# `resolution_partition_timer` times the multi-resolution optimiser likewise.
add_executable(resolution_partition_timer EXCLUDE_FROM_ALL resolution_partition_timer.cpp)
target_link_libraries(resolution_partition_timer PRIVATE commpare_search commpare_model commpare_options)
add_dependencies(benchmarks resolution_partition_timer)
