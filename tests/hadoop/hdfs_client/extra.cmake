# The HDFS client suites run against the fake cluster (fixture below). The
# loader's variants need a process each (the table is filled once, at load
# time): libhdfs_probe is that process, and libfakehdfs_noseek.so the
# library without hdfsSeek.
add_executable(libhdfs_probe ${TEST_DIR}/libhdfs_probe.cpp)
target_link_libraries(libhdfs_probe PRIVATE hadoop_module)
add_dependencies(libhdfs_probe fakehdfs fakehdfs_noseek)

foreach(t IN LISTS TEST_TARGETS)
  target_sources(${t} PRIVATE ${TEST_DIR}/fake_hdfs_fixture.cpp)
  target_link_libraries(${t} PRIVATE fakehdfs_cluster peer_support)
  target_compile_definitions(${t} PRIVATE
    LIBHDFS_PROBE_PATH="$<TARGET_FILE:libhdfs_probe>"
    FAKEHDFS_NOSEEK_PATH="$<TARGET_FILE:fakehdfs_noseek>")
  add_dependencies(${t} libhdfs_probe)
endforeach()

# The Kerberos suite runs a real KDC.
foreach(t IN LISTS TEST_TARGETS)
  if(t MATCHES "_integration$")
    target_link_libraries(${t} PRIVATE kdc_fixture)
  endif()
endforeach()
