#ifndef HOST_PROGRAMS_AGENT_AGENT_JOB_COMMAND_H
#define HOST_PROGRAMS_AGENT_AGENT_JOB_COMMAND_H

// agent job DEFINITION.json [DEFINITION.json ...]
//
// Runs job definitions in this process, as the product's job engine does:
// the module (libhadoop.so, reached only through its exported factories)
// parses each definition's "source" and "options" documents and makes the
// job, and all jobs start together. Every event, alert, progress change and
// job log line is printed on standard output as one JSON object per line
// (secrets masked); "definition" names the definition id. SIGINT or SIGTERM
// asks every job to stop; a definition's script that runs then is ended
// with what it started (SIGTERM, SIGKILL 5 s later), so the stop is not left
// waiting on it.
//
// Exit status: 0 every job succeeded (or was skipped); otherwise the first
// definition's (in command-line order) that did not: 1 failure, 3 canceled,
// 4 paused; 2 bad usage, a definition refused (nothing runs then) or the
// module not loadable.
int agent_job_command(int argc, char* argv[]);

#endif
