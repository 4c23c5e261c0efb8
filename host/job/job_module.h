#ifndef HOST_JOB_JOB_MODULE_H
#define HOST_JOB_JOB_MODULE_H

// A plug-in module as the job engine uses it: the library loaded, its job
// creator and its four definition parser creators made through the
// exported factories (and initialised), released through the deleters the
// factories gave. The library stays loaded while this object lives; jobs
// and records it made must be gone before it is destroyed.

#include <ace/DLL.h>

#include <string>

#include "host/job/job_creator.h"
#include "host/json/object_creator.h"
#include "host/json/yajl_handler.h"

class Job_Module {
public:
  typedef Object_Creator_T<YAJL_Handler> Parser_Creator;

  Job_Module() = default;
  ~Job_Module();

  Job_Module(const Job_Module&) = delete;
  Job_Module& operator=(const Job_Module&) = delete;

  // Loads `library` ("libhadoop.so") and makes the creators; false, logged,
  // when the library, a factory or a creator is missing or init fails.
  bool open(const std::string& library);

  Job_Creator* job_creator() const { return job_creator_.object; }
  // The parser creator of a definition type's source or options; null for
  // a type the module has none for.
  Parser_Creator* parser_creator(int definition_type, bool source) const;

private:
  template <typename T>
  struct Made {
    T* object = nullptr;
    void (*gobble)(void*) = nullptr;
  };

  bool make_parser_creator(const char* factory, Made<Parser_Creator>& out);
  void release();

  ACE_DLL dll_;
  Made<Job_Creator> job_creator_;
  bool job_creator_initialised_ = false;
  Made<Parser_Creator> parsers_[4];
};

#endif
