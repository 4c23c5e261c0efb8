/*
 * Loads a plug-in library and builds its job creator and four parser creators from exported
 * factory functions. Each factory returns an object and writes the function that deletes it
 * through its argument. open first releases whatever was loaded before, then makes the parser
 * creators in table order and the job creator last, stopping at the first failure. release undoes
 * all of it on reopen and on destruction.
 */
#include "host/job/job_module.h"

#include <ace/Log_Msg.h>

#include "host/job/job_definition.h"

namespace {

typedef Job_Module::Parser_Creator* (*Parser_Creator_Factory)(Object_Creator_Deleter*);

// Index of a parser creator: backup source, backup options, restore
// source, restore options.
int parser_index(int definition_type, bool source)
{
  // For example, JOB_DEFINITION_RESTORE with source false gives 3; any other definition type gives
  // -1, which parser_creator turns into null.
  switch (definition_type) {
    case JOB_DEFINITION_BACKUP: return source ? 0 : 1;
    case JOB_DEFINITION_RESTORE: return source ? 2 : 3;
    default: return -1;
  }
}

const char* const parser_factories[4] = {
  "_make_Hadoop_Backup_Job_Source_Parser_Creator",
  "_make_Hadoop_Backup_Job_Options_Parser_Creator",
  "_make_Hadoop_Restore_Job_Source_Parser_Creator",
  "_make_Hadoop_Restore_Job_Options_Parser_Creator",
};

}  // namespace

Job_Module::~Job_Module() { release(); }

bool Job_Module::make_parser_creator(const char* factory, Made<Parser_Creator>& out)
{
  auto make = reinterpret_cast<Parser_Creator_Factory>(dll_.symbol(factory));
  if (make == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "The job module has no factory '%s'.\n", factory), false);
  // The factory fills in gobble as well. Without both the object and its deleter the object could
  // not be used or freed, so either one missing is a failure.
  out.object = make(&out.gobble);
  if (out.object == nullptr || out.gobble == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "The job module's factory '%s' made nothing: %m.\n", factory), false);
  if (out.object->init(0, nullptr) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "The job module's parser creator of '%s' failed to start.\n", factory), false);
  return true;
}

bool Job_Module::open(const std::string& library)
{
  release();
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
  // later; RTLD_LOCAL keeps the module's symbols out of the lookups of libraries loaded after it.
  if (dll_.open(library.c_str(), RTLD_NOW | RTLD_LOCAL) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "Failed to load the job module '%s': %s.\n", library.c_str(), dll_.error()),
                     false);
  // On a failure the creators made so far stay held until the next open or the destructor releases
  // them.
  for (int i = 0; i < 4; ++i)
    if (!make_parser_creator(parser_factories[i], parsers_[i]))
      return false;
  auto make = reinterpret_cast<Job_Creator_Factory>(dll_.symbol("_make_Hadoop_Job_Creator"));
  if (make == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "The job module has no factory '_make_Hadoop_Job_Creator'.\n"), false);
  job_creator_.object = make(&job_creator_.gobble);
  if (job_creator_.object == nullptr || job_creator_.gobble == nullptr)
    ACE_ERROR_RETURN((LM_ERROR, "The job module's job creator factory made nothing: %m.\n"), false);
  if (job_creator_.object->init(0, nullptr) != 0)
    ACE_ERROR_RETURN((LM_ERROR, "The job module's job creator failed to start.\n"), false);
  // Set only after init succeeded, so release calls fini only on a started job creator.
  job_creator_initialised_ = true;
  return true;
}

Job_Module::Parser_Creator* Job_Module::parser_creator(int definition_type, bool source) const
{
  int const i = parser_index(definition_type, source);
  return i < 0 ? nullptr : parsers_[i].object;
}

void Job_Module::release()
{
  if (job_creator_.object != nullptr) {
    if (job_creator_initialised_)
      job_creator_.object->fini();
    if (job_creator_.gobble != nullptr)
      job_creator_.gobble(job_creator_.object);
  }
  job_creator_ = Made<Job_Creator>();
  job_creator_initialised_ = false;
  // The parser creators' deleters finish them.
  for (auto& p : parsers_) {
    if (p.object != nullptr && p.gobble != nullptr)
      p.gobble(p.object);
    p = Made<Parser_Creator>();
  }
  // Closed last: the objects and their deleters came from the library, so it stays loaded until
  // they have run.
  dll_.close();
}
