// Built only by the build.wrong_way_include test, in the HDFS client's room:
// a client must never reach the servant handlers, so this must not compile.
#include "hadoop/servant/utils.h"
