# The integration suites here run real and stand-in peers: the NameNode
# clients talk to the NameNode HTTP peer over a fake cluster (plain, TLS and
# SPNEGO), the Kerberos suite runs a real KDC and the SPNEGO-checking HTTP
# peer, the lookups talk to the backup-server peer (host settings pointed
# at it). One fixture source per peer.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/namenode_peer_fixture.cpp
      ${CMAKE_SOURCE_DIR}/tests/hadoop/common/backupd_peer_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer kdc_fixture http_peer_fixture backup_server_peer)
  endif()
endforeach()

# The existing-file policy's suite runs against the fake HDFS cluster (with
# the HDFS client suites' fixture) and, for whole restores, through the
# host's backup-set reader with the local callbacks.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_unit$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
    target_link_libraries(${t} PRIVATE fakehdfs_cluster localfs_callbacks)
  endif()
endforeach()
