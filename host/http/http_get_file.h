#ifndef HOST_HTTP_HTTP_GET_FILE_H
#define HOST_HTTP_HTTP_GET_FILE_H

#include <string>

#include "host/http/http_request.h"
#include "host/http/http_session.h"

// Downloads the body of `request` on `session` into `local_path`. Missing
// directories of the path are created with mode 0750. The body goes to a
// temporary file beside the target (mode 0600: keytabs and configuration
// files are private), which replaces the target only after a complete 2xx
// answer; on any failure the target is left as it was and the temporary file
// is removed. True only for a complete successful transfer.
bool http_session_get_file(const ACE_Intrusive_Auto_Ptr<HTTP_Session>& session, const HTTP_Request& request,
                           const std::string& local_path);

#endif
