# The NameNode clients' integration suite talks to the NameNode HTTP peer
# over a fake cluster, over TLS and over SPNEGO with a real KDC.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/hadoop/common/namenode_peer_fixture.cpp)
    target_link_libraries(${t} PRIVATE namenode_http_peer kdc_fixture http_peer_fixture)
  endif()
endforeach()
