#include "hadoop/servant/utils.h"

#include "host/util/env.h"

std::string get_hadoop_java_home()
{
  std::string home = get_env_r("JAVA_HOME");
  if (home.empty())
    home = get_env_r("JRE_HOME");
  return home;
}
