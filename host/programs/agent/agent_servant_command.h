#ifndef HOST_PROGRAMS_AGENT_AGENT_SERVANT_COMMAND_H
#define HOST_PROGRAMS_AGENT_AGENT_SERVANT_COMMAND_H

// agent servant METHOD PARAMS_FILE
//
// Sends one request to the "hadoop" servant with the JSON object in
// PARAMS_FILE ("-": standard input) as its params, and prints the reply's
// result as JSON on standard output (secrets masked). When the servant
// answers with an error, the error's data (its alerts, or null) is printed
// instead and the exit status is 1; the error's message is in the log on
// standard error. The servant's own log lines appear there too.

// Exit status: 0 success, 1 the request failed, 2 bad usage or params file.
int agent_servant_command(int argc, char* argv[]);

#endif
