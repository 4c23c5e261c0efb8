#ifndef HOST_HTTP_HTTP_RESPONSE_H
#define HOST_HTTP_HTTP_RESPONSE_H

#include "host/http/cgi_response.h"
#include "host/http/http_base.h"

// What a REST client's raw exchange (`send`) fills: status, headers, body.
class HTTP_Response : public HTTP_Base<CGI_Response> {
};

#endif
