# The integration suite talks to the backup-server peer through a shared
# fixture (one peer per suite, host settings pointed at it).
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/common/backupd_peer_fixture.cpp)
    target_link_libraries(${t} PRIVATE backup_server_peer)
  endif()
endforeach()
