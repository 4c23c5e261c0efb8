/*
 * The default init and fini do nothing and report success with 0.
 */
#include "host/job/job_creator.h"

int Job_Creator::init(int, ACE_TCHAR*[]) { return 0; }

int Job_Creator::fini() { return 0; }
