# The backup-server peer's own suite.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE backup_server_peer)
endforeach()
