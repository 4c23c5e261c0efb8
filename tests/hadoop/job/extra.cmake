# The job-side lookups and the catalog talk to the backup-server peer (host
# settings pointed at it by its suite fixture); the cluster lookup finds
# its active NameNode through the NameNode HTTP peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/namenode_peer_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/backupd_peer_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer kdc_fixture http_peer_fixture backup_server_peer)
  endif()
endforeach()
