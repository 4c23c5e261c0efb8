# The file-system handler's integration suite talks to the NameNode HTTP
# peer over a fake cluster.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/servant/fs_cluster_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer)
  endif()
endforeach()

# The restore handler's suite also needs libhdfs (the fake) loaded, and
# makes its backup sets over the local file system.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/hdfs_client/fake_hdfs_fixture.cpp)
    target_link_libraries(${t} PRIVATE fakehdfs_cluster peer_support localfs_callbacks)
  endif()
endforeach()
