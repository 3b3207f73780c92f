# Search: `label_propagation_timer` times label propagation runs on one
# network file (bench/bench_label_propagation.py sets them beside igraph's).
add_executable(label_propagation_timer EXCLUDE_FROM_ALL label_propagation_timer.cpp)
target_link_libraries(label_propagation_timer PRIVATE commpare_search commpare_model commpare_options)
add_dependencies(benchmarks label_propagation_timer)
# `leiden_timer` times the Leiden optimiser likewise.
add_executable(leiden_timer EXCLUDE_FROM_ALL leiden_timer.cpp)
target_link_libraries(leiden_timer PRIVATE commpare_search commpare_model commpare_options)
add_dependencies(benchmarks leiden_timer)
