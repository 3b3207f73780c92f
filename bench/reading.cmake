# Network reading: `read_network_timer` reads one network file the way a run
# does (bench/bench_read.sh times it and its peak memory on a large graph).
add_executable(read_network_timer EXCLUDE_FROM_ALL read_network_timer.cpp)
target_link_libraries(read_network_timer PRIVATE commpare_model commpare_options)
add_dependencies(benchmarks read_network_timer)
