# The writer and reader run over the local file system callbacks.
target_link_libraries(${name} PRIVATE localfs_callbacks quiet_benchmark_main)
