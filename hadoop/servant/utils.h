#ifndef HADOOP_SERVANT_UTILS_H
#define HADOOP_SERVANT_UTILS_H

// Small services of the servant handlers.

#include <string>

// JAVA_HOME, or JRE_HOME when JAVA_HOME is unset or empty; may be empty.
std::string get_hadoop_java_home();

#endif
