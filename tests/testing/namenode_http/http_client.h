#ifndef TESTS_TESTING_NAMENODE_HTTP_HTTP_CLIENT_H
#define TESTS_TESTING_NAMENODE_HTTP_HTTP_CLIENT_H

// A plain libcurl request for the peer suites: one call, bounded by a
// 30-second time-out, no retries.

#include "testing/fakehdfs/store/json.h"

#include <map>
#include <string>
#include <vector>

namespace fakehdfs_test {

struct Answer {
  long status = 0;  // 0: no answer
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  fakehdfs::Json json() const;
};

struct Request_Options {
  std::string body;
  std::vector<std::string> headers;  // "Name: value"
  std::string cainfo;                // CA file for HTTPS
};

Answer http(const std::string& method, const std::string& url, const Request_Options& o = {});

}  // namespace fakehdfs_test

#endif
