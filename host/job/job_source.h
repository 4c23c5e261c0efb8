#ifndef HOST_JOB_JOB_SOURCE_H
#define HOST_JOB_JOB_SOURCE_H

// The base of a module's job source record: what a job protects. The host
// knows only its id and name; the module's parser fills the rest.

#include <ace/Refcounted_Auto_Ptr.h>
#include <ace/Thread_Mutex.h>
#include <yajl/yajl_gen.h>

#include <string>

class Job_Source {
public:
  Job_Source() = default;
  virtual ~Job_Source() = default;

  const std::string& id() const { return id_; }
  void id(const std::string& value) { id_ = value; }
  const std::string& name() const { return name_; }
  void name(const std::string& value) { name_ = value; }

  // Writes the record as one JSON map.
  virtual void generate(yajl_gen_t* gen) const = 0;

protected:
  std::string id_;
  std::string name_;
};

typedef ACE_Refcounted_Auto_Ptr<Job_Source, ACE_Thread_Mutex> Job_Source_var;

#endif
