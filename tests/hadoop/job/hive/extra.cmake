# The dump-file reader reads a backup set written over the local file system.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE localfs_callbacks)
endforeach()
