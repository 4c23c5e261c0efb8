# The Hive client suites run the beeline and WebHCat peers over one Hive
# state (testing/hive), the HTTP peer for TLS and SPNEGO, and a real KDC
# for the MRS path's kinit.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE hive_peers kdc_fixture http_peer_fixture)
  endif()
endforeach()
