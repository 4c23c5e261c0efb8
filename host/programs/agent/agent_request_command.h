#ifndef HOST_PROGRAMS_AGENT_AGENT_REQUEST_COMMAND_H
#define HOST_PROGRAMS_AGENT_AGENT_REQUEST_COMMAND_H

// agent request METHOD PARAMS_FILE
//
// Serves one management request in the agent process, as the operator's web
// service has it served: the handler that the agent's configuration
// (host/agent/agent_conf.h) binds to METHOD is made from its library and
// handed the request with the JSON in PARAMS_FILE ("-": standard input) as
// its params; "instance.probe" and "instance.logon" are the agent's own
// (agent_instance_requests.h). A result is printed as JSON on standard
// output (secrets masked); an error as {"code", "message", "data"}.

// Exit status: 0 a result, 1 an error or no reply, 2 bad usage or params file.
int agent_request_command(int argc, char* argv[]);

#endif
