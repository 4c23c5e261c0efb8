# The Kerberos suites run a real KDC, the SPNEGO-checking HTTP test peer and
# the NameNode HTTP peer with the SPNEGO plug-in.
foreach(t IN LISTS TEST_TARGETS)
  target_link_libraries(${t} PRIVATE kdc_fixture http_peer_fixture namenode_http_peer)
endforeach()
