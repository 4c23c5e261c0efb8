# Finds the Debian packages the project builds against and gathers them in
# one interface target, deps::all.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
pkg_check_modules(ACEXML REQUIRED IMPORTED_TARGET ACEXML_Parser)
pkg_check_modules(YAJL REQUIRED IMPORTED_TARGET yajl)
pkg_check_modules(KRB5 REQUIRED IMPORTED_TARGET mit-krb5 mit-krb5-gssapi)

# MIT krb5's pkg-config files give their include directory as "-isystem DIR".
# FindPkgConfig (CMake 3.25) turns that into an include directory only on the
# configure that runs pkg-config; a later configure rebuilds the imported
# target from the cache, where it is still a compile option. Every command
# would then change and a second configure would rebuild the whole tree.
# Moving such pairs into the include directories here makes every configure
# give the same commands.
function(hadoop_pkg_isystem_as_include_dirs target)
  get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT options)
    return()
  endif()
  if(NOT dirs)
    set(dirs "")
  endif()
  set(kept "")
  set(next_is_dir FALSE)
  foreach(option IN LISTS options)
    if(next_is_dir)
      list(APPEND dirs "${option}")
      set(next_is_dir FALSE)
    elseif(option STREQUAL "-isystem")
      set(next_is_dir TRUE)
    elseif(option MATCHES "^-isystem(.+)$")
      list(APPEND dirs "${CMAKE_MATCH_1}")
    else()
      list(APPEND kept "${option}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_OPTIONS "${kept}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
endfunction()
foreach(pkg IN ITEMS ACE ACEXML YAJL KRB5)
  hadoop_pkg_isystem_as_include_dirs(PkgConfig::${pkg})
endforeach()
find_package(Boost 1.79 REQUIRED COMPONENTS regex)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

find_path(ZOOKEEPER_INCLUDE_DIR zookeeper/zookeeper.h REQUIRED)
find_library(ZOOKEEPER_LIBRARY zookeeper_mt REQUIRED)
find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
find_library(XXHASH_LIBRARY xxhash REQUIRED)
find_path(ZSTD_INCLUDE_DIR zstd.h REQUIRED)
find_library(ZSTD_LIBRARY zstd REQUIRED)
find_path(LZO_INCLUDE_DIR lzo/lzo1x.h REQUIRED)
find_library(LZO_LIBRARY lzo2 REQUIRED)

add_library(deps_all INTERFACE)
add_library(deps::all ALIAS deps_all)
target_link_libraries(deps_all INTERFACE
  PkgConfig::ACE PkgConfig::ACEXML PkgConfig::YAJL PkgConfig::KRB5
  Boost::boost Boost::regex CURL::libcurl OpenSSL::SSL OpenSSL::Crypto
  ${ZOOKEEPER_LIBRARY} ${XXHASH_LIBRARY} ${ZSTD_LIBRARY} ${LZO_LIBRARY}
  Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(deps_all SYSTEM INTERFACE
  ${ZOOKEEPER_INCLUDE_DIR} ${XXHASH_INCLUDE_DIR} ${ZSTD_INCLUDE_DIR} ${LZO_INCLUDE_DIR})
# The ZooKeeper synchronous API exists only in the threaded build.
target_compile_definitions(deps_all INTERFACE THREADED)
# libxxhash's x86-64 run-time dispatch of XXH3 (host/mtf/format/xxh3.h).
include(CheckSymbolExists)
set(CMAKE_REQUIRED_INCLUDES ${XXHASH_INCLUDE_DIR})
set(CMAKE_REQUIRED_LIBRARIES ${XXHASH_LIBRARY})
check_symbol_exists(XXH3_64bits_dispatch xxh_x86dispatch.h HAVE_XXH3_DISPATCH)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
if(HAVE_XXH3_DISPATCH)
  target_compile_definitions(deps_all INTERFACE HAVE_XXH3_DISPATCH)
endif()
