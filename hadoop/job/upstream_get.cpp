/*
 * Builds the query string of the job side's REST reads by appending encoded pairs straight onto
 * the request's own query buffer.
 */
#include "hadoop/job/upstream_get.h"

#include <iterator>
#include <string>

#include "lumo/http_helpers.h"

namespace hadoop {

void append_query(HTTP_Request& request, const char* name, const char* value)
{
  std::string& query = request.query_string_buffer();
  // Passing whether the buffer already holds text lets the builder put the '&' before this pair;
  // writing through back_inserter keeps the earlier pairs.
  HTTP_Query_String_Builder_T<std::back_insert_iterator<std::string>>(std::back_inserter(query), !query.empty())(
      name, value, true, true, nullptr);
}

}  // namespace hadoop
