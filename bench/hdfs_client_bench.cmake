# The clients run against the fake cluster.
target_link_libraries(${name} PRIVATE fakehdfs_cluster quiet_benchmark_main)
