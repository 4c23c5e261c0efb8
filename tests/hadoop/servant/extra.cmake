# The file-system handler's integration suite talks to the NameNode HTTP
# peer over a fake cluster.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer)
  endif()
endforeach()

# The backup callbacks read through the module's libhdfs table, filled from
# libfakehdfs by the HDFS client fixture.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
    target_link_libraries(${t} PRIVATE fakehdfs_cluster peer_support)
    add_dependencies(${t} fakehdfs)
  endif()
endforeach()
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE localfs_callbacks)
  endif()
endforeach()
