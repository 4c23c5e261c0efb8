/*
 * Resets the base record's headers, status, reason and body, so one record can be reused across
 * exchanges.
 */
#include "host/http/cgi_response.h"

void CGI_Response::clear()
{
  headers_.clear();
  status_ = 0;
  reason_.clear();
  body_.clear();
}
