# The backup-set suites run the writer and reader over the local file system.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE localfs_callbacks)
endforeach()
